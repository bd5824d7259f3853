// The middle tier's first half: data to a Symbol, hand-built symbols checked, and the options'
// ranges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/code128.h"
#include "encoding/code39.h"
#include "encoding/data_matrix.h"
#include "encoding/digital_link.h"
#include "encoding/ean_upc.h"
#include "encoding/gs1.h"
#include "encoding/itf.h"
#include "encoding/linear.h"
#include "encoding/qr_code.h"
#include "library/guard.h"
#include "library/layout.h"
#include "library/messages.h"
#include "library/symbol_data.h"
#include "library/text.h"
#include "platform/error.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {

void Fail(int number, Cause cause) {
  const platform::RuntimeError error(number);
  throw Error(static_cast<ErrorCode>(number), cause, error.what());
}

void Fail(int number, Cause cause, const std::string& what) {
  throw Error(static_cast<ErrorCode>(number), cause, what);
}

Cause CauseOf(int number) {
  switch (number) {
    case platform::err::kOutOfMemory:
      return Cause::kOutOfMemory;
    case platform::err::kFileNotFound:
      return Cause::kNoFont;
    case platform::err::kOverflow:
      return Cause::kTooLarge;
    default:
      return Cause::kUnspecified;
  }
}

int ModuleCount(const std::string& modules) {
  int count = 0;
  for (const char width : modules) count += width - '0';
  return count;
}

}  // namespace library

namespace {

static_assert(kMaxGs1DataCharacters == encoding::kMaxGs1DataCharacters);

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// What a scanner reads of the units: GS for FNC1 (the first, of GS1, left out), UTF-8 for the
// rest.
std::string DataOf(std::span<const encoding::Unit> units) {
  std::string data;
  data.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == encoding::kFnc1) {
      if (i > 0) data += '\x1d';
    } else if (units[i] < 0x80) {
      data += static_cast<char>(units[i]);
    } else {
      platform::AppendUtf8(data, units[i]);
    }
  }
  return data;
}

[[noreturn]] void TooLong(std::string_view data, size_t count, const char* what) {
  library::Fail(platform::err::kOverflow, Cause::kTooLong,
                library::Shown(data) + " has " + std::to_string(count) + " " + what +
                    ", more than the " + std::to_string(kMaxDataCharacters) + " a symbol takes");
}

// The digits as units, after refusing no digits, a character that is not a digit and more
// digits than a symbol takes.
std::vector<encoding::Unit> DigitsOf(std::string_view data) {
  if (data.empty()) {
    library::Fail(platform::err::kInvalidCall, Cause::kNoData,
                  "'' holds no digits: a symbol needs at least one");
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (!encoding::IsDigit(static_cast<unsigned char>(data[i]))) {
      // Every character before it is a digit, one byte each.
      library::Fail(platform::err::kTypeMismatch, Cause::kNotADigit,
                    library::Shown(data) + ": character " + std::to_string(i + 1) + ", " +
                        library::Shown(platform::Utf8CharacterAt(data, i)) +
                        ", is not a digit 0 to 9");
    }
  }
  if (data.size() > kMaxDataCharacters) TooLong(data, data.size(), "digits");
  return std::vector<encoding::Unit>(data.begin(), data.end());
}

// The characters of UTF-8 text as units, after refusing no text, bytes that are not UTF-8, a
// character Code 128 does not carry and more characters than a symbol takes.
std::vector<encoding::Unit> TextOf(std::string_view data) {
  if (data.empty()) {
    library::Fail(platform::err::kInvalidCall, Cause::kNoData,
                  "'' holds no text: a symbol needs at least one character");
  }
  std::vector<encoding::Unit> units;
  units.reserve(data.size());
  for (size_t i = 0; i < data.size();) {
    const size_t at = i;
    const std::string position = std::to_string(units.size() + 1);
    const std::optional<char32_t> c = platform::NextUtf8CodePoint(data, i);
    if (!c) {
      library::Fail(platform::err::kInvalidCall, Cause::kNotUtf8,
                    library::Shown(data) + ": character " + position + ", " +
                        library::Shown(data.substr(at, 1)) + ", is not UTF-8");
    }
    if (*c > 0xFF) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*c));
      library::Fail(platform::err::kInvalidCall, Cause::kNotCarried,
                    library::Shown(data) + ": character " + position + ", " +
                        library::Shown(data.substr(at, i - at)) + " (" + name +
                        "), is not a character Code 128 carries (U+0000 to U+00FF)");
    }
    units.push_back(static_cast<encoding::Unit>(*c));
  }
  if (units.size() > kMaxDataCharacters) TooLong(data, units.size(), "characters");
  return units;
}

}  // namespace

int DefaultFontSize(int module_dots, int dpi) {
  // An em of 8 modules: the module in points is module_dots * 72 / dpi.
  constexpr int kSmallest = 6;
  const double points = module_dots * 576.0 / (dpi > 0 ? dpi : kScreenDpi);
  return static_cast<int>(std::clamp<double>(std::round(points), kSmallest, kMaxFontSize));
}

int LabelEm(int points, int dpi) {
  return static_cast<int>(
      std::lround(points * static_cast<double>(dpi > 0 ? dpi : kScreenDpi) / 72.0));
}

int FontSizeOf(const RenderOptions& options) {
  if (options.font_size() != kAutoFontSize) return options.font_size();
  return DefaultFontSize(ToDots(options.module_width(), options.dpi()).value_or(1), options.dpi());
}

namespace {

// A length as the messages show it: a whole number of dots as the number alone ("0"), anything
// else with its unit ("0.33 mm", "2.5 dots").
std::string ShownLength(const Length& length) {
  const double value = length.value();
  if (!length.on_paper() && std::isfinite(value) && value == std::floor(value) &&
      std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return ToString(length);
}

// The dots of a size option at `dpi`, or its Error 380 in words: "module_width=0 is outside 1 to
// 16", "module_width=1 in at 600 dpi is 600 dots, outside 1 to 16", "module_width=0.33 mm: 0.33
// mm is a size on paper: it needs a resolution (dpi)".
int DotsOf(std::string_view name, const Length& length, int dpi, int low, int high) {
  const std::string shown = ShownLength(length);
  const std::string named = std::string(name) + "=" + shown;
  if (!length.on_paper() && std::isfinite(length.value()) &&
      (length.value() < low || length.value() > high)) {
    library::FailOption(name, shown, library::OutOfRange(name, shown, low, high));
  }
  std::string why;
  const std::optional<int> dots = ToDots(length, dpi, &why);
  if (!dots) {
    if (length.on_paper() && dpi <= 0) why += " (dpi)";
    library::FailOption(name, shown, named + ": " + why);
  }
  if (!InRange(*dots, low, high)) {
    library::FailOption(name, shown,
                        named + " at " + std::to_string(dpi) + " dpi is " + std::to_string(*dots) +
                            " dots, outside " + std::to_string(low) + " to " +
                            std::to_string(high));
  }
  return *dots;
}

void CheckRange(std::string_view name, int value, int low, int high) {
  if (!InRange(value, low, high)) library::FailOutOfRange(name, value, low, high);
}

// A number as the messages show it: "2.5", "3", "0.1".
std::string ShownNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Refuses a wide ratio outside [low, high] (or not a number), naming the symbology when given.
void CheckRatio(double ratio, double low, double high, std::string_view symbology) {
  if (ratio >= low && ratio <= high) return;
  const std::string shown = ShownNumber(ratio);
  library::FailOption("wide_ratio", shown,
                      "wide_ratio=" + shown + " is outside " + ShownNumber(low) + " to " +
                          ShownNumber(high) +
                          (symbology.empty() ? "" : " for " + std::string(symbology)));
}

}  // namespace

void Validate(const RenderOptions& options) {
  // The resolution first: the sizes are taken at it.
  CheckRange("dpi", options.dpi(), kMinDpi, kMaxDpi);
  const int module = DotsOf("module_width", options.module_width(), options.dpi(), kMinModuleWidth,
                            kMaxModuleWidth);
  DotsOf("bar_height", options.bar_height(), options.dpi(), kMinBarHeight, kMaxBarHeight);
  // kAutoFontSize, 0, just below kMinFontSize: the range the caller may give is 0 to the most.
  static_assert(kAutoFontSize == kMinFontSize - 1);
  CheckRange("font_size", options.font_size(), kAutoFontSize, kMaxFontSize);
  if (options.quiet_zone() != kAutoQuietZone) {
    CheckRange("quiet_zone", options.quiet_zone(), kMinQuietZone, kMaxQuietZone);
  }
  if (options.wide_ratio() != kAutoWideRatio) {
    CheckRatio(options.wide_ratio(), kMinCode39Ratio, kMaxItfRatio, "");
  }
  const int bearer = static_cast<int>(options.bearer());
  if (!InRange(bearer, static_cast<int>(Bearer::kDefault), static_cast<int>(Bearer::kBars))) {
    library::FailOutOfRange("bearer", bearer, static_cast<int>(Bearer::kDefault),
                            static_cast<int>(Bearer::kBars));
  }
  if (options.bearer_width() != kAutoBearerWidth) {
    CheckRange("bearer_width", options.bearer_width(), kMinBearerWidth, kMaxBearerWidth);
  }
  const int turn = static_cast<int>(options.rotation());
  if (!InRange(turn, static_cast<int>(Rotation::k0), static_cast<int>(Rotation::k270))) {
    const std::string shown = std::to_string(static_cast<long long>(turn) * 90);
    library::FailOption("rotation", shown, "rotation=" + shown + " is not 0, 90, 180 or 270");
  }
  if (!options.foreground().opaque) {
    library::FailOption("foreground", "", "foreground: the bars cannot be transparent");
  }
  if (options.human_readable()) {
    const int dpi = options.dpi() > 0 ? options.dpi() : kScreenDpi;
    const int points = options.font_size() != kAutoFontSize
                           ? options.font_size()
                           : DefaultFontSize(module, options.dpi());
    const int em = LabelEm(points, dpi);
    if (em > kMaxLabelEm) {
      const std::string shown = std::to_string(points);
      library::FailOption("font_size", shown,
                          "font_size=" + shown + " at dpi=" + std::to_string(dpi) +
                              " is an em of " + std::to_string(em) + " dots, more than the " +
                              std::to_string(kMaxLabelEm) + " a label may take");
    }
  }
}

void Validate(const RenderOptions& options, Symbology symbology) {
  Validate(options);
  const std::string name(NameOf(symbology));
  const int quiet = options.quiet_zone();
  // The linear symbologies of their own zones refuse fewer modules than theirs, Data Matrix none
  // (QR Code draws fewer, and QuietZoneWarning says what they risk).
  const bool linear_of_own_zones = symbology != Symbology::kCode128 && !IsMatrix(symbology);
  const bool refused = linear_of_own_zones || symbology == Symbology::kDataMatrix;
  if (quiet != kAutoQuietZone && refused && quiet < QuietZoneOf(symbology)) {
    const std::string shown = std::to_string(quiet);
    library::FailOption(
        "quiet_zone", shown,
        library::OutOfRange("quiet_zone", shown, QuietZoneOf(symbology), kMaxQuietZone) + " for " +
            name);
  }
  const double ratio = options.wide_ratio();
  if (ratio != kAutoWideRatio) {
    if (symbology == Symbology::kItf14 || symbology == Symbology::kItf) {
      CheckRatio(ratio, kMinItfRatio, kMaxItfRatio, name);
    } else if (symbology == Symbology::kCode39) {
      CheckRatio(ratio, kMinCode39Ratio, kMaxCode39Ratio, name);
    }
  }
  const int bearer = options.bearer_width();
  if (symbology == Symbology::kItf14 && bearer != kAutoBearerWidth &&
      bearer < kMinItf14BearerWidth) {
    const std::string shown = std::to_string(bearer);
    library::FailOption(
        "bearer_width", shown,
        library::OutOfRange("bearer_width", shown, kMinItf14BearerWidth, kMaxBearerWidth) +
            " for " + name);
  }
}

std::string QuietZoneWarning(Symbology symbology, const RenderOptions& options) {
  const int quiet = options.quiet_zone();
  if (symbology != Symbology::kQrCode || quiet == kAutoQuietZone ||
      quiet >= encoding::kQrQuietZone) {
    return "";
  }
  return "quiet_zone=" + std::to_string(quiet) + " is below the " +
         std::to_string(encoding::kQrQuietZone) +
         " modules QR Code asks for: some readers will not find the symbol";
}

DrawnSizes SizesOf(const RenderOptions& options) {
  Validate(options);
  return library::ValidatedSizes(options);
}

DrawnSizes library::ValidatedSizes(const RenderOptions& options) {
  DrawnSizes sizes;
  sizes.module_width = *ToDots(options.module_width(), options.dpi());
  sizes.bar_height = *ToDots(options.bar_height(), options.dpi());
  sizes.dpi = options.dpi() > 0 ? options.dpi() : kScreenDpi;
  sizes.font_size = FontSizeOf(options);
  return sizes;
}

Symbol::Symbol(std::string modules, std::string label) {
  const auto symbol = encoding::SymbolOfModules(modules);
  const auto units = symbol ? encoding::ReadSymbol(*symbol) : std::nullopt;
  if (!units) {
    library::Fail(platform::err::kInvalidCall, Cause::kNotASymbol,
                  "the module widths are not a Code 128 symbol (a start character, characters of "
                  "the table, the right check character and the stop pattern)");
  }
  for (const encoding::Unit unit : *units) {
    if (unit == encoding::kFnc2 || unit == encoding::kFnc3) {
      library::Fail(platform::err::kInvalidCall, Cause::kNotASymbol,
                    "the symbol carries FNC2 or FNC3, which a Symbol does not hold");
    }
  }
  if (const std::optional<size_t> bad = platform::FirstInvalidUtf8(label)) {
    library::Fail(platform::err::kInvalidCall, Cause::kNotUtf8,
                  "the label " + library::Shown(label) + " is not UTF-8 from byte " +
                      std::to_string(*bad + 1));
  }
  d_ = std::make_unique<Data>();
  d_->data = DataOf(*units);
  d_->label = std::move(label);
  d_->modules = std::move(modules);
  d_->gs1 = !units->empty() && units->front() == encoding::kFnc1;
  d_->module_count = library::ModuleCount(d_->modules);
  d_->quiet_left = d_->quiet_right = QuietZoneOf(Symbology::kCode128);
}

namespace {

// The Code 128 symbol of `data`, of the kind and odd-count policy given.
std::unique_ptr<library::SymbolData> Code128Of(std::string_view data, DataKind kind,
                                               OddDigits odd) {
  std::vector<encoding::Unit> units;
  std::vector<uint8_t> symbol;
  std::string label;
  bool padded = false;
  switch (kind) {
    case DataKind::kDigits: {
      units = DigitsOf(data);
      const bool odd_count = units.size() % 2 != 0;
      if (odd_count && odd == OddDigits::kRefuse) {
        library::Fail(platform::err::kInvalidCall, Cause::kOddCountRefused,
                      library::Shown(data) + " has an odd number of digits");
      }
      padded = odd_count && odd == OddDigits::kLeadingZero;
      if (padded) units.insert(units.begin(), '0');
      symbol =
          odd_count && !padded ? encoding::ShortestSymbol(units) : encoding::CodeSetCSymbol(units);
      label.assign(data);
      break;
    }
    case DataKind::kText:
      units = TextOf(data);
      symbol = encoding::ShortestSymbol(units);
      label = library::VisibleText(units);
      break;
    case DataKind::kGs1: {
      if (const std::optional<size_t> bad = platform::FirstInvalidUtf8(data)) {
        library::Fail(platform::err::kInvalidCall, Cause::kNotUtf8,
                      library::Shown(data) + " is not UTF-8 from byte " + std::to_string(*bad + 1));
      }
      encoding::Gs1Data read = encoding::ReadGs1(data);
      if (!read.error.empty()) {
        library::Fail(platform::err::kInvalidCall, Cause::kGs1Rule, read.error);
      }
      units = std::move(read.units);
      symbol = encoding::ShortestSymbol(units);
      label = std::move(read.label);
      break;
    }
  }
  auto d = std::make_unique<library::SymbolData>();
  d->data = DataOf(units);
  d->label = std::move(label);
  d->modules = encoding::ModulesOf(symbol);
  d->gs1 = kind == DataKind::kGs1;
  d->padded = padded;
  d->module_count = library::ModuleCount(d->modules);
  d->quiet_left = d->quiet_right = QuietZoneOf(Symbology::kCode128);
  return d;
}

// An encoder's refusal of `data` as the library's Error: its words, a number and a cause of its
// own. A character refused by a symbology of digits is a type mismatch when it is not a digit (as
// Code 128's digits have it), else a digit it does not take there (UPC-E's number system).
[[noreturn]] void FailEncoding(const encoding::EncodeError& error, Symbology symbology,
                               std::string_view data) {
  const bool digits =
      symbology != Symbology::kCode39 && std::any_of(data.begin(), data.end(), [](char c) {
        return !encoding::IsDigit(static_cast<unsigned char>(c)) && c != ' ' && c != '+';
      });
  switch (error.fault()) {
    case encoding::EncodeFault::kLength:
      if (symbology == Symbology::kCode39) {
        library::Fail(platform::err::kOverflow, Cause::kTooLong, error.what());
      }
      library::Fail(platform::err::kInvalidCall, Cause::kWrongLength, error.what());
    case encoding::EncodeFault::kCharacter:
      if (digits) library::Fail(platform::err::kTypeMismatch, Cause::kNotADigit, error.what());
      library::Fail(platform::err::kInvalidCall, Cause::kNotCarried, error.what());
    case encoding::EncodeFault::kCheckDigit:
      library::Fail(platform::err::kInvalidCall, Cause::kWrongCheckDigit, error.what());
    case encoding::EncodeFault::kNotSuppressed:
      library::Fail(platform::err::kInvalidCall, Cause::kNotSuppressible, error.what());
    case encoding::EncodeFault::kOutOfRange:
      break;
  }
  library::Fail(platform::err::kInvalidPropertyValue, Cause::kOutOfRange, error.what());
}

encoding::EanUpc EanUpcOf(Symbology symbology) {
  switch (symbology) {
    case Symbology::kEan8:
      return encoding::EanUpc::kEan8;
    case Symbology::kUpcA:
      return encoding::EanUpc::kUpcA;
    case Symbology::kUpcE:
      return encoding::EanUpc::kUpcE;
    default:
      return encoding::EanUpc::kEan13;
  }
}

std::string WidthsOf(const std::vector<uint8_t>& elements) {
  std::string widths;
  widths.reserve(elements.size());
  for (const uint8_t width : elements) widths += static_cast<char>('0' + width);
  return widths;
}

TextLine LineOf(encoding::TextLine line) {
  switch (line) {
    case encoding::TextLine::kBelowSmall:
      return TextLine::kBelowSmall;
    case encoding::TextLine::kAbove:
      return TextLine::kAbove;
    case encoding::TextLine::kBelow:
      break;
  }
  return TextLine::kBelow;
}

std::unique_ptr<library::SymbolData> EanUpcOf(std::string_view data, Symbology symbology) {
  const encoding::EanUpc which = EanUpcOf(symbology);
  const encoding::EanUpcSymbol plain = encoding::EncodeEanUpc(which, data, true);
  auto d = std::make_unique<library::SymbolData>();
  d->symbology = symbology;
  d->data = plain.digits + (plain.addon.empty() ? "" : " " + plain.addon);
  d->label = plain.digits + (plain.addon.empty() ? "" : " " + plain.addon);
  d->modules = WidthsOf(plain.elements);
  for (const bool extended : plain.extended) d->extended += extended ? '1' : '0';
  d->addon = plain.addon;
  d->addon_modules = WidthsOf(plain.addon_elements);
  const int main_modules = library::ModuleCount(d->modules);
  d->module_count = main_modules;
  if (!plain.addon.empty()) {
    d->addon_gap = plain.addon_left - (plain.symbol_left + main_modules);
    d->module_count += d->addon_gap + library::ModuleCount(d->addon_modules);
  }
  for (const encoding::Glyph& glyph : plain.text) {
    d->text_places.push_back({glyph.character, glyph.left - plain.symbol_left,
                              glyph.right - plain.symbol_left, LineOf(glyph.line)});
  }
  d->quiet_left = plain.quiet_left;
  d->quiet_right = plain.quiet_right;
  return d;
}

// The width in narrow modules of 'n' and 'w' elements at the ratio, rounded up.
int NarrowModules(const std::string& elements, double ratio) {
  double count = 0;
  for (const char element : elements) count += element == 'w' ? ratio : 1.0;
  return static_cast<int>(std::ceil(count));
}

std::unique_ptr<library::SymbolData> ItfOf(std::string_view data, Symbology symbology) {
  const encoding::ItfSymbol itf = encoding::EncodeItf(
      symbology == Symbology::kItf14 ? encoding::Itf::kItf14 : encoding::Itf::kInterleaved, data);
  auto d = std::make_unique<library::SymbolData>();
  d->symbology = symbology;
  d->data = itf.digits;
  d->label = itf.digits;
  d->modules = itf.elements;
  d->module_count = NarrowModules(d->modules, kDefaultItfRatio);
  d->quiet_left = d->quiet_right = itf.quiet_zone;
  return d;
}

std::unique_ptr<library::SymbolData> Code39Of(std::string_view data, const EncodeOptions& options) {
  const encoding::Code39Symbol code39 =
      encoding::EncodeCode39(data, {.full_ascii = options.full_ascii(),
                                    .check_character = options.check_character(),
                                    .stars_shown = options.stars_shown()});
  auto d = std::make_unique<library::SymbolData>();
  d->symbology = Symbology::kCode39;
  d->data = code39.data + (code39.check != 0 ? std::string(1, code39.check) : "");
  d->label = code39.text;
  d->modules = code39.elements;
  d->module_count = NarrowModules(d->modules, kDefaultCode39Ratio);
  d->quiet_left = d->quiet_right = code39.quiet_zone;
  return d;
}

// A QR Code or Data Matrix symbol of `data` (UTF-8 text, or GS1 element strings for kGs1).
std::unique_ptr<library::SymbolData> MatrixOf(std::string_view data, const EncodeOptions& options) {
  const Symbology symbology = options.symbology();
  if (const std::optional<size_t> bad = platform::FirstInvalidUtf8(data)) {
    library::Fail(platform::err::kInvalidCall, Cause::kNotUtf8,
                  library::Shown(data) + " is not UTF-8 from byte " + std::to_string(*bad + 1));
  }
  const bool gs1 = options.kind() == DataKind::kGs1;
  auto d = std::make_unique<library::SymbolData>();
  d->symbology = symbology;
  d->gs1 = gs1;
  if (gs1) {
    encoding::Gs1Data read = encoding::ReadGs1(data, encoding::kNoGs1CharacterLimit);
    if (!read.error.empty())
      library::Fail(platform::err::kInvalidCall, Cause::kGs1Rule, read.error);
    d->data = DataOf(read.units);
    d->label = std::move(read.label);
  } else {
    d->data.assign(data);  // the text is not shown under the symbol: no label
  }
  const DmSize size = options.dm_size();
  if (symbology == Symbology::kDataMatrix && size != kAutoDmSize) {
    const auto sizes = encoding::DmSizes();
    if (std::none_of(sizes.begin(), sizes.end(), [&](const encoding::DmSize& s) {
          return s.rows == size.rows && s.columns == size.columns;
        })) {
      const std::string shown = std::to_string(size.rows) + "x" + std::to_string(size.columns);
      library::FailOption("dm_size", shown,
                          "dm_size=" + shown +
                              " is not a Data Matrix size: 10x10 to 144x144 square, 8x18, 8x32, "
                              "12x26, 12x36, 16x36 and 16x48, and DMRE's 8x48 to 26x64");
    }
  }
  encoding::BitMatrix matrix(1, 1);
  try {
    if (symbology == Symbology::kQrCode) {
      encoding::QrOptions qr;
      qr.level = static_cast<encoding::QrLevel>(options.qr_level());
      qr.version = options.qr_version();
      qr.mask = options.qr_mask();
      qr.gs1 = gs1;
      matrix = encoding::EncodeQr(data, qr).modules;
    } else {
      encoding::DmOptions dm;
      dm.shape = static_cast<encoding::DmShape>(options.dm_shape());
      dm.rows = size.rows;
      dm.columns = size.columns;
      dm.dmre = options.dmre();
      dm.gs1 = gs1;
      matrix = encoding::EncodeDataMatrix(data, dm).modules;
    }
  } catch (const encoding::SymbolError& error) {
    // The text and the options were checked above: what is left is data that does not fit.
    library::Fail(platform::err::kOverflow, Cause::kDoesNotFit,
                  std::string(NameOf(symbology)) + ": " + error.what());
  }
  d->matrix_width = matrix.width();
  d->matrix_height = matrix.height();
  d->matrix.reserve(static_cast<size_t>(matrix.width()) * static_cast<size_t>(matrix.height()));
  for (int y = 0; y < matrix.height(); ++y) {
    d->matrix.insert(d->matrix.end(), matrix.row(y), matrix.row(y) + matrix.width());
  }
  d->module_count = matrix.width();
  d->quiet_left = d->quiet_right = QuietZoneOf(symbology);
  return d;
}

static_assert(static_cast<int>(QrLevel::kH) == static_cast<int>(encoding::QrLevel::kH) &&
              static_cast<int>(DmShape::kAny) == static_cast<int>(encoding::DmShape::kAny));
static_assert(kMaxQrVersion == encoding::kQrMaxVersion && kMaxQrMask + 1 == encoding::kQrMasks);

template <typename Enum>
void CheckEnum(std::string_view name, Enum value, Enum lowest, Enum highest) {
  if (!InRange(static_cast<int>(value), static_cast<int>(lowest), static_cast<int>(highest))) {
    library::FailOutOfRange(name, static_cast<int>(value), static_cast<int>(lowest),
                            static_cast<int>(highest));
  }
}

// The ranges of every option, whatever the symbology.
void CheckOptions(const EncodeOptions& options) {
  CheckEnum("kind", options.kind(), DataKind::kDigits, DataKind::kGs1);
  CheckEnum("odd", options.odd(), OddDigits::kExact, OddDigits::kRefuse);
  CheckEnum("symbology", options.symbology(), Symbology::kCode128, Symbology::kDataMatrix);
  CheckEnum("qr_level", options.qr_level(), QrLevel::kL, QrLevel::kH);
  CheckEnum("dm_shape", options.dm_shape(), DmShape::kSquare, DmShape::kAny);
  if (options.qr_version() != kAutoQrVersion) {
    CheckRange("qr_version", options.qr_version(), kMinQrVersion, kMaxQrVersion);
  }
  if (options.qr_mask() != kAutoQrMask) {
    CheckRange("qr_mask", options.qr_mask(), kMinQrMask, kMaxQrMask);
  }
  const DmSize size = options.dm_size();
  if (size != kAutoDmSize && (size.rows <= 0 || size.columns <= 0)) {
    const std::string shown = std::to_string(size.rows) + "x" + std::to_string(size.columns);
    library::FailOption("dm_size", shown,
                        "dm_size=" + shown + " is no Data Matrix size (rows x columns, or 0x0)");
  }
}

}  // namespace

Symbol Encode(std::string_view data, const EncodeOptions& options) {
  CheckOptions(options);
  const Symbology symbology = options.symbology();
  if (symbology == Symbology::kCode128) {
    return library::SymbolAccess::Make(Code128Of(data, options.kind(), options.odd()));
  }
  if (options.kind() == DataKind::kGs1 && symbology != Symbology::kQrCode &&
      symbology != Symbology::kDataMatrix) {
    library::Fail(platform::err::kInvalidCall, Cause::kNotForSymbology,
                  std::string(NameOf(symbology)) +
                      " takes no GS1 element strings (GS1 data goes in Code 128, QR Code or Data "
                      "Matrix)");
  }
  if (data.empty()) {
    library::Fail(
        platform::err::kInvalidCall, Cause::kNoData,
        "'' holds no data: " + std::string(NameOf(symbology)) + " needs at least one " +
            (symbology == Symbology::kCode39 || IsMatrix(symbology) ? "character" : "digit"));
  }
  try {
    switch (symbology) {
      case Symbology::kEan13:
      case Symbology::kEan8:
      case Symbology::kUpcA:
      case Symbology::kUpcE:
        return library::SymbolAccess::Make(EanUpcOf(data, symbology));
      case Symbology::kItf14:
      case Symbology::kItf:
        return library::SymbolAccess::Make(ItfOf(data, symbology));
      case Symbology::kCode39:
        return library::SymbolAccess::Make(Code39Of(data, options));
      case Symbology::kQrCode:
      case Symbology::kDataMatrix:
        return library::SymbolAccess::Make(MatrixOf(data, options));
      case Symbology::kCode128:
        break;
    }
  } catch (const encoding::EncodeError& error) {
    FailEncoding(error, symbology, data);
  }
  library::Fail(platform::err::kInvalidCall, Cause::kNotForSymbology,
                std::string(NameOf(symbology)) + " is not drawn yet");
}

std::string DigitalLinkOf(std::string_view element_strings, std::string_view domain) {
  static_assert(kGs1Resolver == encoding::kGs1Resolver);
  encoding::DigitalLink link =
      library::AsLibraryErrors([&] { return encoding::ToDigitalLink(element_strings, domain); });
  if (link.fault != encoding::DigitalLinkFault::kNone) {
    library::Fail(platform::err::kInvalidCall, Cause::kNotCarried, link.error);
  }
  return std::move(link.uri);
}

const SymbologyName* SymbologyNamed(std::string_view name) noexcept {
  for (const SymbologyName& entry : kSymbologyNames) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::string_view SymbologyNameOf(Symbology symbology, bool gs1) noexcept {
  std::string_view own;
  for (const SymbologyName& entry : kSymbologyNames) {
    if (entry.symbology != symbology) continue;
    if (entry.gs1 == gs1) return entry.name;
    if (!entry.gs1) own = entry.name;
  }
  return own;
}

std::string_view NameOf(Symbology symbology) noexcept {
  switch (symbology) {
    case Symbology::kCode128:
      return "Code 128";
    case Symbology::kEan13:
      return "EAN-13";
    case Symbology::kEan8:
      return "EAN-8";
    case Symbology::kUpcA:
      return "UPC-A";
    case Symbology::kUpcE:
      return "UPC-E";
    case Symbology::kItf14:
      return "ITF-14";
    case Symbology::kItf:
      return "Interleaved 2 of 5";
    case Symbology::kCode39:
      return "Code 39";
    case Symbology::kQrCode:
      return "QR Code";
    case Symbology::kDataMatrix:
      return "Data Matrix";
  }
  return "";
}

bool IsMatrix(Symbology symbology) noexcept {
  return symbology == Symbology::kQrCode || symbology == Symbology::kDataMatrix;
}

static_assert(kMinItfRatio == encoding::kItfRatioLowest &&
              kMaxItfRatio == encoding::kItfRatioHighest &&
              kDefaultItfRatio == encoding::kItfRatioDefault);
static_assert(kMinCode39Ratio == encoding::kCode39RatioLowest &&
              kMaxCode39Ratio == encoding::kCode39RatioHighest &&
              kDefaultCode39Ratio == encoding::kCode39RatioDefault);
static_assert(kMinBearerWidth == encoding::kBearerLowest &&
              kMaxBearerWidth == encoding::kBearerHighest &&
              kMinItf14BearerWidth == encoding::kItf14BearerMinimum);
static_assert(kGuardExtension == encoding::kGuardExtension);

int QuietZoneOf(Symbology symbology) noexcept {
  switch (symbology) {
    case Symbology::kCode128:
      return 10;
    case Symbology::kEan13:
      return 11;
    case Symbology::kEan8:
      return 7;
    case Symbology::kUpcA:
    case Symbology::kUpcE:
      return 9;
    case Symbology::kItf14:
    case Symbology::kItf:
      return encoding::kItfQuietZone;
    case Symbology::kCode39:
      return encoding::kCode39QuietZone;
    case Symbology::kQrCode:
      return encoding::kQrQuietZone;
    case Symbology::kDataMatrix:
      return encoding::kDataMatrixQuietZone;
  }
  return 10;
}

}  // namespace stripemark
