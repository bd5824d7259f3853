// Stripemark's typed C++ interface: linear symbols (Code 128 and GS1-128, EAN-13, EAN-8, UPC-A
// and UPC-E with their add-ons, ITF-14 and Interleaved 2 of 5, Code 39) and matrix symbols (QR
// Code, Data Matrix), drawn with their text, turned, and encoded as BMP, PNG, SVG, PDF, EPS or ZPL
// bytes, or laid out on the pages of a PDF label sheet.
//
// Three tiers, from the shortest to the most detailed:
//   Draw / Save            data in, file bytes (or a file) out;
//   Encode / Render        the symbol's module widths, then its one-bit image;
//   ToBmp / ToPng / ToZpl  an image to file bytes; ToSvg / ToPdf / ToEps a symbol to vector file
//                          bytes; SheetWriter symbols to the pages of a label sheet.
//
// For Code 128, widths 1 and 2 give exactly the bars the PicBox control draws for the same symbol;
// wider modules follow the same rules with every bar `module_width` dots wide. The label is
// typeset (FreeType's advances and kerning) and centred under the bars, not placed digit by digit
// as the control places it. EAN and UPC symbols set their digits in OCR-B at the places GS1 gives
// them. The image holds the quiet zones on both sides and the whole label.
//
// Every function here is safe to call from many threads at once. Calls share two things of the
// process, each under a lock of its own: the fonts and the cache of glyphs rendered from them (a
// thread also keeps the glyphs it has used, one set a thread, and draws those without the lock),
// and the table of bitmap handles, which the PicBox control's surfaces enter in the same process.
// Everything else a call makes is its own. Failures throw stripemark::Error (<stripemark/error.h>):
// number() and code() the run-time error number, cause() what is wrong more finely, and what() the
// library's words for it, naming the option, the value and its range, the data and the place of
// its bad character, or the path and why it cannot be written.
//
// What the data becomes (EncodeOptions) and how it is drawn (RenderOptions) are apart: Encode
// takes the first, Render and the formats the second, Draw and Save both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stripemark/error.h"
#include "stripemark/export.h"
#include "stripemark/formats.h"
#include "stripemark/paper.h"
#include "stripemark/version.h"

namespace stripemark {

namespace library {
struct SymbolAccess;  // the library's own way in to a Symbol's fields
}  // namespace library

// The bearer bars of ITF symbols: a frame round the bars and their quiet zones, or bars above and
// below only.
enum class Bearer {
  kDefault,  // the symbology's own: a frame for ITF-14, none for Interleaved 2 of 5
  kNone,
  kFrame,
  kBars,
};

// A turn of the whole image, quiet zones and label included. k90 is a clockwise quarter turn
// (the left end of the symbol comes to the top), the way the control turns its vertical symbol.
enum class Rotation { k0, k90, k180, k270 };

// The symbologies, named as users know them. Append-only: a value keeps its number.
enum class Symbology {
  kCode128,     // Code 128 (with DataKind::kGs1, GS1-128)
  kEan13,       // EAN-13: 12 digits (the check digit computed) or 13 (checked)
  kEan8,        // EAN-8: 7 or 8 digits
  kUpcA,        // UPC-A: 11 or 12 digits
  kUpcE,        // UPC-E: 7 or 8 digits (number system 0 or 1 first), or the 11 or 12 of the UPC-A
                // it suppresses
  kItf14,       // ITF-14: 13 or 14 digits, drawn with bearer bars
  kItf,         // Interleaved 2 of 5: an even count of digits, 2 to 80
  kCode39,      // Code 39: digits, capitals, space and - . $ / + % (any ASCII with full_ascii)
  kQrCode,      // QR Code Model 2 (with DataKind::kGs1, GS1 QR)
  kDataMatrix,  // Data Matrix ECC 200 (with DataKind::kGs1, GS1 DataMatrix)
};
inline constexpr int kSymbologyCount = 10;
// The name users know: "Code 128", "EAN-13", "EAN-8", "UPC-A", "UPC-E", "ITF-14",
// "Interleaved 2 of 5", "Code 39", "QR Code", "Data Matrix"; "" for a value of none.
STRIPEMARK_EXPORT std::string_view NameOf(Symbology symbology) noexcept;
// True for the symbologies drawn as a matrix of modules (QR Code, Data Matrix).
STRIPEMARK_EXPORT bool IsMatrix(Symbology symbology) noexcept;

// The names front ends give the symbologies and their GS1 forms ("ean13", "gs1-qr"), one table for
// the command's --barcode, Python's barcode= and the studio's choice: the symbology, whether the
// data is GS1 element strings (DataKind::kGs1), what the data is, in a few words, and data it
// draws.
struct SymbologyName {
  std::string_view name;
  Symbology symbology;
  bool gs1;
  std::string_view takes;
  std::string_view example;
};
inline constexpr SymbologyName kSymbologyNames[] = {
    {"code128", Symbology::kCode128, false,
     "digits, any text or GS1 element strings, as the kind of data says", "0123456789"},
    {"gs1-128", Symbology::kCode128, true, "GS1 element strings, at most 48 characters",
     "(01)09501101530003(17)261231"},
    {"ean13", Symbology::kEan13, false,
     "12 digits (the check digit computed) or 13; an add-on of 2 or 5", "400638133393"},
    {"ean8", Symbology::kEan8, false, "7 digits (the check digit computed) or 8", "9638507"},
    {"upca", Symbology::kUpcA, false,
     "11 digits (the check digit computed) or 12; an add-on of 2 or 5", "03600029145"},
    {"upce", Symbology::kUpcE, false,
     "7 or 8 digits, number system 0 or 1 first, or the UPC-A it suppresses; an add-on", "0425261"},
    {"itf14", Symbology::kItf14, false, "13 digits (the check digit computed) or 14",
     "1540014128876"},
    {"itf", Symbology::kItf, false, "an even count of digits, 2 to 80", "12345678"},
    {"code39", Symbology::kCode39, false,
     "text of 0-9, A-Z, space and - . $ / + % (any ASCII with full ASCII)", "CODE 39"},
    {"qr", Symbology::kQrCode, false, "any text (UTF-8)", "https://example.com"},
    {"gs1-qr", Symbology::kQrCode, true, "GS1 element strings",
     "(01)09506000134352(17)261231(10)ABC"},
    {"datamatrix", Symbology::kDataMatrix, false, "any text (UTF-8)", "Data Matrix"},
    {"gs1-datamatrix", Symbology::kDataMatrix, true, "GS1 element strings",
     "(01)09506000134352(17)261231(10)ABC"},
};
// The entry of a name of kSymbologyNames (as written there, small letters), or nullptr.
STRIPEMARK_EXPORT const SymbologyName* SymbologyNamed(std::string_view name) noexcept;
// The name of a symbology in kSymbologyNames: its own, or with `gs1` its GS1 form's where it has
// one ("gs1-qr"); "" for a value of none.
STRIPEMARK_EXPORT std::string_view SymbologyNameOf(Symbology symbology, bool gs1 = false) noexcept;

// What the data is. Each symbology reads its data its own way, and the kind says which of its
// ways: the default kind, kDigits, always means "the symbology's own data", so that a symbology
// chosen with no kind takes what its users expect.
//   Code 128            kDigits digits only, kText text, kGs1 GS1 element strings (GS1-128).
//   EAN, UPC, ITF       digits, whatever the kind but kGs1, which they refuse (error 5,
//                       Cause::kNotForSymbology); EAN and UPC take their add-on after a space or
//                       '+': "4006381333931 12", "036000291452+52495".
//   Code 39             its characters as text (kDigits and kText alike); kGs1 refused.
//   QR Code, Data Matrix  UTF-8 text (kDigits and kText alike); kGs1 GS1 element strings
//                       (GS1 QR, GS1 DataMatrix).
enum class DataKind {
  kDigits,  // digits 0 to 9 only, such as order and parcel numbers: any other character is
            // refused (more likely a typing error than data); the symbology's own data for the
            // symbologies other than Code 128
  kText,    // any text Code 128 carries, as UTF-8: U+0000 to U+007F as themselves, U+0080 to
            // U+00FF (Latin-1) through FNC4, which many scanners read only when told to; for the
            // other symbologies, their own data as kDigits
  kGs1,     // GS1 element strings, each AI in parentheses: "(01)09501101530003(17)261231"; a '('
            // inside the data is written "\("
};

// What Encode does with an odd count of digits (DataKind::kDigits).
enum class OddDigits {
  kExact,        // encode the digits as given: pairs in code set C and one change of code set
  kLeadingZero,  // encode a "0" in front, as the PicBox control does (a scanner then reads it
                 // too); the label stays as given
  kRefuse,       // refuse with error 5 (Cause::kOddCountRefused)
};

// QR Code's error correction levels: about 7, 15, 25 and 30 % of the symbol restored.
enum class QrLevel { kL, kM, kQ, kH };
// The shapes a Data Matrix size is chosen from.
enum class DmShape { kSquare, kRectangle, kAny };
// A Data Matrix size, rows by columns; {0, 0} (kAutoDmSize) for the smallest that holds the data.
struct DmSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const DmSize&) const = default;
};
inline constexpr DmSize kAutoDmSize{};
// EncodeOptions::qr_version: 0 for the smallest version that holds the data, or 1 to 40.
inline constexpr int kAutoQrVersion = 0, kMinQrVersion = 1, kMaxQrVersion = 40;
// EncodeOptions::qr_mask: -1 for the mask of least penalty, or 0 to 7.
inline constexpr int kAutoQrMask = -1, kMinQrMask = 0, kMaxQrMask = 7;

// The most characters of data a symbol takes (GS1: kMaxGs1DataCharacters).
inline constexpr int kMaxDataCharacters = 1000;
// The most data characters of a GS1-128 symbol: AIs, their data and the separators.
inline constexpr int kMaxGs1DataCharacters = 48;

// Ranges of the RenderOptions values, inclusive; anything outside is refused by Validate with
// error 380 (Cause::kOutOfRange) before anything is drawn. The module width and the bar height are
// whole dots (pixels), once a size on paper is turned into dots at the resolution.
inline constexpr int kMinModuleWidth = 1, kMaxModuleWidth = 16;
inline constexpr int kMinBarHeight = 1, kMaxBarHeight = 4000;
inline constexpr int kMinFontSize = 1, kMaxFontSize = 72;
inline constexpr int kMinQuietZone = 0, kMaxQuietZone = 100;
// RenderOptions::quiet_zone for the symbology's own (QuietZoneOf).
inline constexpr int kAutoQuietZone = -1;
// RenderOptions::wide_ratio for the symbology's own: 2.5 for ITF, 3 for Code 39.
inline constexpr double kAutoWideRatio = 0.0;
inline constexpr double kMinItfRatio = 2.25, kMaxItfRatio = 3.0, kDefaultItfRatio = 2.5;
inline constexpr double kMinCode39Ratio = 2.0, kMaxCode39Ratio = 3.0, kDefaultCode39Ratio = 3.0;
// RenderOptions::bearer_width for the symbology's own: 5 modules for ITF-14 (GS1's 4.8 mm at its
// X dimension of 1.016 mm), 2 for Interleaved 2 of 5.
inline constexpr int kAutoBearerWidth = 0;
inline constexpr int kMinBearerWidth = 1, kMaxBearerWidth = 20;
inline constexpr int kMinItf14BearerWidth = 2;
inline constexpr int kMinDpi = 0, kMaxDpi = 100000;
// RenderOptions::font_size for the size that suits the module width (DefaultFontSize).
inline constexpr int kAutoFontSize = 0;
// The resolution font sizes are taken at when RenderOptions::dpi is 0.
inline constexpr int kScreenDpi = 96;
// The largest em of a label, in dots: the font size at the resolution may come to no more.
inline constexpr int kMaxLabelEm = 4096;
// The pixel budget of an image, width times height (256 Mi pixels, a byte each in a Bitmap): a
// Bitmap over it is refused with 380, a drawing over it with 6, before anything is allocated;
// ToBmp and ToPng take every image within it.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

// What the data becomes: its symbology, its kind, the odd-count policy and the options of one
// symbology (set for another, they are left unused).
// Its fields live behind a pointer, so that a field added in a later release keeps the layout a
// program was built with; set them with the chainable setters, read them with the getters of the
// same name: EncodeOptions().kind(DataKind::kText). The setters check nothing (Encode does).
class STRIPEMARK_EXPORT EncodeOptions {
 public:
  EncodeOptions();
  EncodeOptions(const EncodeOptions& other);
  EncodeOptions(EncodeOptions&& other) noexcept;
  EncodeOptions& operator=(const EncodeOptions& other);
  EncodeOptions& operator=(EncodeOptions&& other) noexcept;
  ~EncodeOptions();

  EncodeOptions& kind(DataKind kind) noexcept;  // default DataKind::kDigits
  DataKind kind() const noexcept;
  EncodeOptions& odd(OddDigits odd) noexcept;  // default OddDigits::kExact
  OddDigits odd() const noexcept;
  EncodeOptions& symbology(Symbology symbology) noexcept;  // default Symbology::kCode128
  Symbology symbology() const noexcept;

  // Code 39: the modulo 43 check character appended (default false).
  EncodeOptions& check_character(bool appended) noexcept;
  bool check_character() const noexcept;
  // Code 39: every ASCII character, those outside its 43 as a pair of them ("+A" for 'a');
  // without it (the default) the 43 alone, as they are.
  EncodeOptions& full_ascii(bool full) noexcept;
  bool full_ascii() const noexcept;
  // Code 39: the label shows the start and stop characters, "*CODE39*" (default true).
  EncodeOptions& stars_shown(bool shown) noexcept;
  bool stars_shown() const noexcept;

  // QR Code: the error correction level (default QrLevel::kM), the version (kAutoQrVersion, the
  // default, or kMinQrVersion to kMaxQrVersion) and the mask (kAutoQrMask, the default, or
  // kMinQrMask to kMaxQrMask).
  EncodeOptions& qr_level(QrLevel level) noexcept;
  QrLevel qr_level() const noexcept;
  EncodeOptions& qr_version(int version) noexcept;
  int qr_version() const noexcept;
  EncodeOptions& qr_mask(int mask) noexcept;
  int qr_mask() const noexcept;

  // Data Matrix: the shapes the smallest size is chosen from (default DmShape::kSquare), a size
  // asked (default kAutoDmSize), and whether the rectangular sizes of DMRE, which not every reader
  // takes, may be chosen (default false).
  EncodeOptions& dm_shape(DmShape shape) noexcept;
  DmShape dm_shape() const noexcept;
  EncodeOptions& dm_size(DmSize size) noexcept;
  DmSize dm_size() const noexcept;
  EncodeOptions& dmre(bool allowed) noexcept;
  bool dmre() const noexcept;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// How a symbol is drawn. Stable for the binary interface as EncodeOptions is:
// RenderOptions().module_width(3).bar_height(Length::Millimetres(15)) sets, options.module_width()
// reads. The setters check nothing: Validate, which every call that draws makes first, refuses a
// value outside its range with the option's name, the value and the range.
class STRIPEMARK_EXPORT RenderOptions {
 public:
  RenderOptions();
  RenderOptions(const RenderOptions& other);
  RenderOptions(RenderOptions&& other) noexcept;
  RenderOptions& operator=(const RenderOptions& other);
  RenderOptions& operator=(RenderOptions&& other) noexcept;
  ~RenderOptions();

  // The X dimension: the width of a module, in dots (pixels) or, with dpi set, as a size on
  // paper. Drawn with a whole number of dots, the nearest: kMinModuleWidth to kMaxModuleWidth.
  // Default 2.
  RenderOptions& module_width(Length width) noexcept;
  Length module_width() const noexcept;
  // The height of the bars, in dots or, with dpi set, on paper; the nearest whole number of dots,
  // kMinBarHeight to kMaxBarHeight. Default 50.
  RenderOptions& bar_height(Length height) noexcept;
  Length bar_height() const noexcept;
  // The human-readable text under the bars (Symbol::label()). Default true.
  RenderOptions& human_readable(bool shown) noexcept;
  bool human_readable() const noexcept;
  // Points on paper at dpi (at kScreenDpi when dpi is 0), kMinFontSize to kMaxFontSize, or
  // kAutoFontSize (the default) for the size that suits the module width.
  RenderOptions& font_size(int points) noexcept;
  int font_size() const noexcept;
  RenderOptions& bold(bool bold) noexcept;  // the text in bold; default false
  bool bold() const noexcept;
  // Modules of white on each side, kMinQuietZone to kMaxQuietZone, or kAutoQuietZone (the
  // default) for the symbology's own (QuietZoneOf): 10 for Code 128, its minimum (scanners may
  // refuse fewer). EAN, UPC, ITF and Code 39 refuse fewer than their own least (EAN-13 11, EAN-8
  // 7, UPC-A and UPC-E 9, ITF and Code 39 10); EAN and UPC then take the number on both sides.
  RenderOptions& quiet_zone(int modules) noexcept;
  int quiet_zone() const noexcept;
  // ITF and Code 39: the wide elements' width in narrow ones, kMinItfRatio to kMaxItfRatio or
  // kMinCode39Ratio to kMaxCode39Ratio, or kAutoWideRatio (the default) for the symbology's own.
  // Drawn in whole dots, the nearest ratio within the range (WideNarrowOf says which).
  RenderOptions& wide_ratio(double ratio) noexcept;
  double wide_ratio() const noexcept;
  // ITF: the bearer bars (default Bearer::kDefault) and their width in modules, kMinBearerWidth
  // to kMaxBearerWidth (ITF-14 from kMinItf14BearerWidth), or kAutoBearerWidth (the default).
  RenderOptions& bearer(Bearer bearer) noexcept;
  Bearer bearer() const noexcept;
  RenderOptions& bearer_width(int modules) noexcept;
  int bearer_width() const noexcept;
  // EAN: the light margin indicators, '>' right of EAN-13 (and of an add-on), '<' and '>' either
  // side of EAN-8, in the quiet zones (default false; UPC has none).
  RenderOptions& margin_indicators(bool shown) noexcept;
  bool margin_indicators() const noexcept;
  RenderOptions& rotation(Rotation rotation) noexcept;  // default Rotation::k0
  Rotation rotation() const noexcept;
  // The resolution in dots per inch, kMinDpi to kMaxDpi: written into the file, and the scale of
  // sizes on paper and of the font; 0 (the default) writes none, and sizes are then dots only.
  RenderOptions& dpi(int dpi) noexcept;
  int dpi() const noexcept;
  // The bars and the text; opaque. Default kBlack.
  RenderOptions& foreground(Colour colour) noexcept;
  Colour foreground() const noexcept;
  // kTransparent (or any colour not opaque) for none. Default kWhite.
  RenderOptions& background(Colour colour) noexcept;
  Colour background() const noexcept;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// The sizes RenderOptions draw with: whole dots (pixels) and the label's points.
struct DrawnSizes {
  int module_width = 0;  // dots
  int bar_height = 0;    // dots
  int font_size = 0;     // points on paper at the resolution; never kAutoFontSize
  int dpi = 0;           // the resolution sizes were taken at: RenderOptions::dpi, or kScreenDpi
};

// The font size that suits a module of `module_dots` dots at `dpi` (kScreenDpi when 0): an em of
// 8 modules (digits about 5.8 modules tall) to the nearest point, at least 6 points and at most
// kMaxFontSize: 12 points for two-pixel modules at 96 dpi, 8 points for 0.33 mm modules.
STRIPEMARK_EXPORT int DefaultFontSize(int module_dots, int dpi);

// The em of a label of `points` at `dpi` (kScreenDpi when 0), in dots, to the nearest.
STRIPEMARK_EXPORT int LabelEm(int points, int dpi);
// The label's points `options` draw with: font_size, or for kAutoFontSize the DefaultFontSize of
// the module width at the resolution (of one dot when the module width is not a size there).
STRIPEMARK_EXPORT int FontSizeOf(const RenderOptions& options);

// The one check of RenderOptions, made by every call that draws before anything is drawn: throws
// Error 380 (Cause::kOutOfRange, option() naming it) when a value lies outside its range, a size
// on paper has no resolution or rounds to no dot, the label's em exceeds kMaxLabelEm, or the
// foreground is not opaque. Its words: "module_width=0 is outside 1 to 16".
STRIPEMARK_EXPORT void Validate(const RenderOptions& options);
// The same, and the ranges that are the symbology's own: the quiet zone's least, the wide ratio's
// range (ITF, Code 39), the bearer bars' width (ITF-14 from kMinItf14BearerWidth). Its words name
// the symbology: "quiet_zone=5 is outside 11 to 100 for EAN-13".
STRIPEMARK_EXPORT void Validate(const RenderOptions& options, Symbology symbology);
// The quiet zone a symbology draws by default, in modules, on its left (the larger side): Code 128
// 10, EAN-13 11, EAN-8 7, UPC-A and UPC-E 9, ITF and Code 39 10, QR Code 4, Data Matrix 1.
STRIPEMARK_EXPORT int QuietZoneOf(Symbology symbology) noexcept;
// The warning a quiet zone deserves that is drawn though narrower than the symbology asks for
// (QR Code below its 4 modules; Data Matrix refuses fewer than its 1, as Validate says):
// "quiet_zone=2 is below the 4 modules QR Code asks for: some readers will not find the symbol", or
// "" when it deserves none.
STRIPEMARK_EXPORT std::string QuietZoneWarning(Symbology symbology, const RenderOptions& options);
// The sizes `options` draw with, after Validate.
STRIPEMARK_EXPORT DrawnSizes SizesOf(const RenderOptions& options);

// Where a character of the human-readable text of EAN and UPC stands, vertically.
enum class TextLine {
  kBelow,       // under the bars, between the guard bars that reach down beside it
  kBelowSmall,  // UPC-A's and UPC-E's first and last digits, outside the guards, smaller
  kAbove,       // an add-on's digits, above its bars
};
// One character of EAN and UPC's human-readable text (a digit, or a light margin indicator '<' or
// '>'), centred in the cell [left, right) of whole modules counted from the symbol's first bar
// (negative left of it, in the quiet zone).
struct TextPlace {
  char character = '0';
  int left = 0;
  int right = 0;
  TextLine line = TextLine::kBelow;
  bool operator==(const TextPlace&) const = default;
};

// An encoded symbol: its symbology, what it carries, the text of its label and, for a linear
// symbol, the widths of its elements from the first bar to the last; no quiet zones. Its fields
// live behind a pointer, as the options' do.
class STRIPEMARK_EXPORT Symbol {
 public:
  // A Code 128 symbol built by hand from its module widths and the text of its label (UTF-8).
  // Error 5 when the widths are not a whole Code 128 symbol (start character, characters of the
  // table, the right check character, the stop pattern), when they carry FNC2 or FNC3
  // (Cause::kNotASymbol), or when the label is not UTF-8 (Cause::kNotUtf8). What it carries is
  // read from the widths.
  Symbol(std::string modules, std::string label);
  Symbol(const Symbol& other);
  Symbol(Symbol&& other) noexcept;
  Symbol& operator=(const Symbol& other);
  Symbol& operator=(Symbol&& other) noexcept;
  ~Symbol();

  Symbology symbology() const noexcept;
  // What a scanner reads, as UTF-8: the digits (with the leading zero of
  // OddDigits::kLeadingZero; EAN and UPC with the check digit, and the add-on after a space;
  // UPC-E its 8 digits), the text (Code 39 with its check character), or for GS1 the AIs and
  // their data with U+001D (GS) for each separator (a scanner's symbology identifier, "]C1", not
  // included).
  const std::string& data() const noexcept;
  // The text of the label: the digits as given, the text with each character that cannot be
  // printed in a visible form (<NUL> to <US> and <DEL> for the control characters of ASCII, <80>
  // to <9F> for those of Latin-1), or the GS1 human-readable form "(01)09501101530003(17)261231";
  // EAN and UPC their digits (placed as text_places() says), Code 39 its text between '*' when
  // the stars are shown.
  const std::string& label() const noexcept;
  // The elements, bars at even indices (0, 2, ...), spaces at odd ones: for Code 128, EAN and
  // UPC their widths in modules, '1' to '4' (EAN and UPC from the left guard to the right one,
  // the add-on apart); for ITF and Code 39 'n' for a narrow element and 'w' for a wide one;
  // empty for a matrix symbol.
  const std::string& modules() const noexcept;
  // True for a GS1 symbol: GS1-128 (FNC1 right after the start character), GS1 QR, GS1
  // DataMatrix.
  bool gs1() const noexcept;
  // True when a leading zero was encoded in front of an odd count of digits.
  bool padded() const noexcept;
  // The symbol's width in modules, without quiet zones: EAN and UPC to the add-on's last bar; ITF
  // and Code 39 at their default ratio (rounded up); a matrix symbol's columns.
  int module_count() const noexcept;

  // EAN and UPC: one character an element of modules(), '1' for a bar that reaches
  // kGuardExtension modules below the others (the guard bars, UPC-A's first and last
  // characters), '0' for the others; empty for the other symbologies.
  const std::string& extended() const noexcept;
  // EAN and UPC: the add-on's digits ("" without one), its elements' widths in modules (bars
  // first), and the modules from the main symbol's last bar to the add-on's first.
  const std::string& addon() const noexcept;
  const std::string& addon_modules() const noexcept;
  int addon_gap() const noexcept;
  // EAN and UPC: their human-readable characters, left to right, with the places of the light
  // margin indicators ('<', '>'), which are drawn when RenderOptions::margin_indicators asks;
  // empty for the others, whose label is centred under the bars.
  const std::vector<TextPlace>& text_places() const noexcept;
  // The symbology's own quiet zones, in modules, left and right (EAN and UPC: the right one past
  // the add-on when there is one).
  int quiet_zone_left() const noexcept;
  int quiet_zone_right() const noexcept;

  // A matrix symbol's modules, without its quiet zone: its columns and rows (0 for a linear
  // symbol), and whether the module at column x, row y is dark (false outside).
  int matrix_width() const noexcept;
  int matrix_height() const noexcept;
  bool dark(int x, int y) const noexcept;

 private:
  friend Symbol Encode(std::string_view data, const EncodeOptions& options);
  friend struct library::SymbolAccess;
  struct Data;
  explicit Symbol(std::unique_ptr<Data> d) noexcept;
  std::unique_ptr<Data> d_;
};

// How far EAN and UPC's extended bars reach below the others, in modules.
inline constexpr int kGuardExtension = 5;

// A one-bit image, one byte a pixel, rows top first: 0 is black, 255 white (so it reads as an
// 8-bit grey image). Its fields stay open and inline: an image is its size, its resolution, its
// two colours and its pixels, whatever symbology drew it, and its pixel access is on every hot
// path (a two-dimensional symbol is drawn into the same image).
class STRIPEMARK_EXPORT Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height);  // all white

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  // True is black. (x, y) must lie inside the image.
  bool pixel(int x, int y) const noexcept { return data_[Index(x, y)] == kBlack; }
  void set_pixel(int x, int y, bool black) noexcept {
    data_[Index(x, y)] = black ? kBlack : kWhite;
  }
  std::span<const std::uint8_t> row(int y) const noexcept {
    return {data_.data() + Index(0, y), static_cast<std::size_t>(width_)};
  }
  std::span<std::uint8_t> row(int y) noexcept {
    return {data_.data() + Index(0, y), static_cast<std::size_t>(width_)};
  }
  std::span<const std::uint8_t> data() const noexcept { return data_; }
  std::span<std::uint8_t> data() noexcept { return data_; }
  // The resolution to write into files, 0 for none.
  int dpi() const noexcept { return dpi_; }
  void set_dpi(int dpi) noexcept { dpi_ = dpi; }
  // The colours the files give black and white pixels.
  Colour foreground() const noexcept { return foreground_; }
  Colour background() const noexcept { return background_; }
  void set_colours(Colour foreground, Colour background) noexcept {
    foreground_ = foreground;
    background_ = background;
  }

  static constexpr std::uint8_t kBlack = 0;
  static constexpr std::uint8_t kWhite = 255;

 private:
  std::size_t Index(int x, int y) const noexcept {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  int dpi_ = 0;
  Colour foreground_ = stripemark::kBlack;
  Colour background_ = stripemark::kWhite;
  std::vector<std::uint8_t> data_;
};

// High tier.
// The file bytes of the symbol of `data` (encoded as `encoding` says), drawn and turned as
// `rendering` says.
STRIPEMARK_EXPORT std::vector<std::uint8_t> Draw(std::string_view data,
                                                 const EncodeOptions& encoding = {},
                                                 const RenderOptions& rendering = {},
                                                 Format format = Format::kBmp);
// The same into `out`, whose capacity is reused (for batches).
STRIPEMARK_EXPORT void Draw(std::string_view data, const EncodeOptions& encoding,
                            const RenderOptions& rendering, Format format,
                            std::vector<std::uint8_t>& out);
// Draws and writes a file whose format follows the extension (kFormats: .bmp, .png, .svg, .pdf,
// .eps, .zpl, any case). The file is written whole: it takes the place of what was at the path
// only once every byte is written, so a failed save leaves whatever was there. The path is the
// operating system's bytes (path.native()), used as they are: a name need not be UTF-8. A symbolic
// link that another user planted in a shared folder (sticky and writable by all, such as /tmp) is
// not followed: 70. A failure to write is an Error of 53 to 76 whose path() is the path and whose
// words say why: "cannot write 'nope/x.png': the folder 'nope' does not exist".
STRIPEMARK_EXPORT void Save(std::string_view data, const std::filesystem::path& path,
                            const EncodeOptions& encoding = {},
                            const RenderOptions& rendering = {});
// Writes file bytes already made (Draw's, ToPng's, ...) as the whole file at `path`, with every
// promise and every error of Save; the format is the caller's (the extension is not read).
STRIPEMARK_EXPORT void SaveBytes(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes);
// The format of a path's extension; Error 5 (Cause::kUnknownExtension) for any other extension:
// "'label.gif': its extension is none of .bmp, .png, .svg, .pdf, .eps and .zpl (any case)".
STRIPEMARK_EXPORT Format FormatOf(const std::filesystem::path& path);

// A folder held open to save many files into it, as a batch does: the folder is looked up once,
// and each file saved into it is made relative to the open folder. For many threads at once.
class STRIPEMARK_EXPORT OutputFolder {
 public:
  // Opens the folder (empty for the working folder): Error 76 (Cause::kFolderMissing) when it does
  // not exist, with the other errors of Save.
  explicit OutputFolder(const std::filesystem::path& folder);
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  ~OutputFolder();

  // Saves `bytes` as the whole file `name` in the folder, as SaveBytes does; the errors name the
  // path `shown` (by default the folder's path and the name).
  void SaveBytes(std::string_view name, std::span<const std::uint8_t> bytes,
                 std::string_view shown = {}) const;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// Middle tier.
// Pure: the symbol of `data` in the symbology and of the kind given; Code 128 in the fewest symbol
// characters it allows, at least one character and at most kMaxDataCharacters. Its refusals name
// the value, what is wrong and, for a character, its place: "'12a4': character 3, 'a', is not a
// digit 0 to 9" (13, Cause::kNotADigit), "EAN-13 takes 12 or 13 digits; '123' has 3" (5,
// Cause::kWrongLength), "'4006381333932': the check digit is 2, expected 1" (5,
// Cause::kWrongCheckDigit). An option outside its range is error 380 naming it, whatever the
// symbology; options of another symbology than the one chosen are not used.
STRIPEMARK_EXPORT Symbol Encode(std::string_view data, const EncodeOptions& options = {});
// GS1 Digital Link: the web address of GS1 element strings, "(01)09506000134352(10)ABC(17)261231"
// under `domain` giving "https://id.gs1.org/01/09506000134352/10/ABC?17=261231" (the primary key
// and its qualifiers in the path, the other element strings in the query), to be drawn as text in
// QR Code or Data Matrix. `domain` is an http:// or https:// address with a host. Error 5
// (Cause::kNotCarried) naming the AI and the reason for element strings a Digital Link does not
// take, or naming the domain.
inline constexpr std::string_view kGs1Resolver = "https://id.gs1.org";
STRIPEMARK_EXPORT std::string DigitalLinkOf(std::string_view element_strings,
                                            std::string_view domain = kGs1Resolver);
// The symbol's image: quiet zones, bars, label, turned as options.rotation() says.
STRIPEMARK_EXPORT Bitmap Render(const Symbol& symbol, const RenderOptions& options = {});

// The widths ITF and Code 39 draw their narrow and wide elements with, in whole dots, and the
// ratio that makes (which may differ from RenderOptions::wide_ratio, the nearest within the
// symbology's range); for the other symbologies both are the module width and the ratio 1.
struct WideNarrow {
  int narrow = 0;
  int wide = 0;
  double ratio = 0.0;
};
STRIPEMARK_EXPORT WideNarrow WideNarrowOf(const Symbol& symbol, const RenderOptions& options = {});

// Low tier.
// A one-bit BMP: with dpi 0 and black on white exactly the bytes the control's export writes for
// the same pixels; with dpi set, the pixels-per-metre fields filled. The palette holds the
// bitmap's two colours (a transparent background as its colour, BMP having no transparency).
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToBmp(const Bitmap& bitmap);
// A one-bit PNG, with a pHYs chunk when dpi is set: greyscale for black on white, else a palette
// of the bitmap's two colours, the background transparent (tRNS) when it is not opaque; any
// height within the pixel budget (more than libpng's default of a million rows), written a row at
// a time.
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToPng(const Bitmap& bitmap);
// An SVG document: the background (none when transparent), one rect per bar, the label as one
// centred text (escaped as XML), a viewBox in pixels (the size in millimetres when dpi is set).
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToSvg(const Symbol& symbol,
                                                  const RenderOptions& options = {});

// The vector formats draw the image's geometry on paper: every pixel of Render's image is a dot
// of kPointsPerInch / dpi points (dpi 0 counts as 96, the label's own resolution), so bars and
// spaces lie exactly where the image's dots are, and the label is set in the same face (the one
// fontconfig gives for "sans-serif"), embedded.
inline constexpr double kPointsPerInch = 72.0;
// The size on paper, in points, of the symbol drawn and turned as `options` say: the page of
// ToPdf and the bounding box of ToEps.
struct PaperSize {
  double width = 0.0;
  double height = 0.0;
};
STRIPEMARK_EXPORT PaperSize PaperSizeOf(const Symbol& symbol, const RenderOptions& options = {});
// A PDF document of one page of the symbol's size: bars as filled rectangles, the label in an
// embedded subset of the face, no creation date (the same symbol gives the same bytes).
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToPdf(const Symbol& symbol,
                                                  const RenderOptions& options = {});
// An Encapsulated PostScript file of the same drawing, its bounding box the symbol's size.
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToEps(const Symbol& symbol,
                                                  const RenderOptions& options = {});
// A ZPL II label for a thermal printer: the image as one graphic field (^GF, ASCII hexadecimal
// with ZPL's run-length compression) of exactly its dots, black printed, at the label's home; the
// label's width (^PW) and length (^LL) in dots, and the printer's resolution the dots are meant
// for (the image's dpi, or 203 dpi, 8 dots per millimetre, when it has none) stated in a comment.
// Error 6 for an image of more than kMaxZplFieldBytes bytes of graphic field (ZPL's own limit).
inline constexpr int kMaxZplFieldBytes = 99999;
STRIPEMARK_EXPORT std::vector<std::uint8_t> ToZpl(const Bitmap& bitmap);

// A label sheet: PDF pages of the page size, each a grid of `columns` x `rows` cells of the label's
// size, `margin_x` from the page's left and right edges and `margin_y` from its top and bottom,
// `gap_x` and `gap_y` between neighbouring cells. Lengths on paper are exact; lengths in dots
// count at the options' resolution (kScreenDpi when none). A label size of 0 takes the whole share
// of its cell: (page - 2 margins - gaps) / columns (or rows). Refused with error 380: a page,
// grid or label size outside its range, and a grid that does not fit within its page's margins.
// An open aggregate: a sheet is the page, its grid and its spacing, nothing a symbology changes;
// a new kind of sheet would be a type of its own.
struct Sheet {
  Length page_width = Length::Millimetres(210);  // A4
  Length page_height = Length::Millimetres(297);
  int columns = 1;
  int rows = 1;
  Length label_width = 0;
  Length label_height = 0;
  Length margin_x = 0;
  Length margin_y = 0;
  Length gap_x = 0;
  Length gap_y = 0;
};
// A sheet whose right and bottom margins are not its left and top ones, as makers lay out label
// stock (the first label nearer the left edge than the last one is to the right): `sheet`'s
// margin_x and margin_y are its left and top margins. A type of its own, so that Sheet keeps its
// layout for the programs built with it.
struct UnevenSheet {
  Sheet sheet;
  Length margin_right = 0;
  Length margin_bottom = 0;
};
inline constexpr int kMaxSheetColumns = 100, kMaxSheetRows = 100;
inline constexpr double kMaxPageSide = 14400.0;  // points: 200 inches, PDF's largest page
// Where a sheet's cells go, as its writer lays them out, in points.
struct SheetGrid {
  double page_width = 0.0;
  double page_height = 0.0;
  double margin_x = 0.0;
  double margin_y = 0.0;
  double gap_x = 0.0;
  double gap_y = 0.0;
  double cell_width = 0.0;  // the label's size, or its share of the page
  double cell_height = 0.0;
  double needed_width = 0.0;  // the margins, cells and gaps across
  double needed_height = 0.0;
  bool fits = false;  // the sizes are in range and the grid fits the page
};
// The grid of `sheet`, its lengths in dots taken at `dpi` (kScreenDpi when 0).
STRIPEMARK_EXPORT SheetGrid GridOf(const Sheet& sheet, int dpi = 0);
STRIPEMARK_EXPORT SheetGrid GridOf(const UnevenSheet& sheet, int dpi = 0);
// Points of a length, its dots taken at `dpi` (kScreenDpi when 0).
STRIPEMARK_EXPORT double PointsOf(const Length& length, int dpi = 0);

// Writes symbols to a label sheet as they come: left to right, then top to bottom, each centred in
// its cell, a new page when one is full. A finished page is written out at once, so the memory
// stays the same however many labels the sheet takes. Not for use from several threads at once.
class STRIPEMARK_EXPORT SheetWriter {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;
  // Writes the document's bytes to `sink` as they are made; what the sink throws stops the sheet
  // and comes out of the call that wrote them (Add or Finish).
  SheetWriter(const Sheet& sheet, const RenderOptions& options, Sink sink);
  // Writes the document as the file at `path` at Finish, whole, as Save does; until then, and when
  // the sheet is never finished, whatever is at the path stays as it was.
  SheetWriter(const Sheet& sheet, const RenderOptions& options, const std::filesystem::path& path);
  // The same for a sheet of uneven margins.
  SheetWriter(const UnevenSheet& sheet, const RenderOptions& options, Sink sink);
  SheetWriter(const UnevenSheet& sheet, const RenderOptions& options,
              const std::filesystem::path& path);
  SheetWriter(SheetWriter&&) noexcept;
  SheetWriter& operator=(SheetWriter&&) noexcept;
  ~SheetWriter();

  // Draws a symbol in the next cell. Error 380 (Cause::kTooLarge), drawing nothing, when the
  // symbol drawn as the options say (PaperSizeOf) is larger than its cell.
  void Add(const Symbol& symbol);
  // Ends the last page and the document (a sheet without labels has one empty page). Nothing may
  // be added afterwards (error 5, Cause::kFinished).
  void Finish();
  long labels() const noexcept;
  long pages() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stripemark
