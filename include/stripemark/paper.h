// Sizes and colours on paper: a length in dots or in millimetres, inches or mils, drawn with a
// whole number of dots at the printer's resolution, and the two colours of a symbol. Included by
// <stripemark/stripemark.h>.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stripemark/export.h"

namespace stripemark {

enum class Unit { kDots, kMillimetres, kInches, kMils };

// A bool or a char: types a plain number of dots must not come from.
template <typename T>
concept BoolOrChar = std::same_as<T, bool> || std::same_as<T, char>;

// A length: a number of dots (the pixels of the image, the dots of a printer), or a size on paper
// that a resolution turns into dots. A plain int is a number of dots.
class STRIPEMARK_EXPORT Length {
 public:
  constexpr Length() noexcept = default;
  constexpr Length(int dots) noexcept : value_(dots) {}  // NOLINT: a plain number is dots
  // A fraction of a dot is no plain number of dots: say Length::Dots(2.5), or give a unit.
  template <std::floating_point F>
  Length(F) = delete;
  // Neither is a number of dots: Length(true) and Length('a') do not compile (a long still is).
  template <BoolOrChar T>
  Length(T) = delete;
  constexpr Length(double value, Unit unit) noexcept : value_(value), unit_(unit) {}

  static constexpr Length Dots(double dots) noexcept { return {dots, Unit::kDots}; }
  static constexpr Length Millimetres(double mm) noexcept { return {mm, Unit::kMillimetres}; }
  static constexpr Length Inches(double in) noexcept { return {in, Unit::kInches}; }
  static constexpr Length Mils(double mils) noexcept { return {mils, Unit::kMils}; }

  constexpr double value() const noexcept { return value_; }
  constexpr Unit unit() const noexcept { return unit_; }
  // True for a size on paper, which needs a resolution.
  constexpr bool on_paper() const noexcept { return unit_ != Unit::kDots; }
  // The length in dots at `dpi` dots per inch, not rounded; a size on paper at dpi 0 gives 0.
  double dots(int dpi) const noexcept;
  // The length in millimetres at `dpi` (needed only for dots; 0 for dots at dpi 0).
  double millimetres(int dpi) const noexcept;
  // The same length in another unit, at `dpi` (needed only between dots and sizes on paper; 0
  // without it).
  Length In(Unit unit, int dpi) const noexcept;

  friend constexpr bool operator==(const Length&, const Length&) = default;

 private:
  double value_ = 0.0;
  Unit unit_ = Unit::kDots;
};

// Parses a length: a decimal number (digits with an optional fraction: "0.33", "15", "2.") and a
// unit, "mm", "in", "mil" (or "mils") or "dots" (or "dot"), with or without a space between; a
// number alone is a whole number of dots. Nothing, with the reason in *why when given, for
// anything else ("3 furlongs", "-1mm", "", "1e3mm", "0x10", "0.33").
STRIPEMARK_EXPORT std::optional<Length> ParseLength(std::string_view text,
                                                    std::string* why = nullptr);

// The length as text: "0.33 mm", "0.013 in", "13 mil", "3 dots".
STRIPEMARK_EXPORT std::string ToString(const Length& length);

// The whole number of dots a length is drawn with at `dpi`: the nearest, halves away from zero.
// Nothing, with the reason in *why when given, for a size on paper without a resolution (dpi 0),
// a negative or not finite length, or one that comes to no dot ("0.01 mm at 203 dpi is 0.08
// dots, which rounds to no dot").
STRIPEMARK_EXPORT std::optional<int> ToDots(const Length& length, int dpi,
                                            std::string* why = nullptr);

// A colour: red, green and blue, 0 to 255 each (sRGB), opaque or transparent.
struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool opaque = true;  // false: no colour where the format has transparency, white elsewhere

  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0, true};
inline constexpr Colour kWhite{255, 255, 255, true};
// A transparent background, white in formats without transparency (BMP).
inline constexpr Colour kTransparent{255, 255, 255, false};

// Parses a colour: six hexadecimal digits RRGGBB, with or without a leading '#' ("1F3A5C",
// "#ffffff"), or "transparent". Nothing, with the reason in *why when given, for anything else.
STRIPEMARK_EXPORT std::optional<Colour> ParseColour(std::string_view text,
                                                    std::string* why = nullptr);

// "RRGGBB" (upper-case digits), or "transparent".
STRIPEMARK_EXPORT std::string ToString(Colour colour);

// Whether a scanner may read bars of one colour on a background of another. Scanners see the
// symbol in red light (lasers and most imagers) or in white light (cameras); the contrast is
// taken in both, the worse counting, from the colours' reflectances (linear light, 0 to 1). A
// transparent background counts as white paper.
enum class Contrast {
  kGood,       // dark bars on a light background, a difference of at least 40% (ISO 15416's
               // lowest passing symbol contrast) and bars at most half as bright as the background
  kLightBars,  // the bars are as light as the background or lighter: the symbol reads inverted
               // or not at all
  kLow,        // too little difference: scanners may not read the symbol
};

STRIPEMARK_EXPORT Contrast ContrastOf(Colour bars, Colour background);

// The text of a contrast that is not good, for a warning, naming the light the pair fails in
// (red first), the two reflectances and, for kLow, the symbol contrast and the rule: "bars of
// BCBCBC on FFFFFF have too little contrast in red light (lasers and most imagers): the bars
// reflect 50.3% and the background 100.0%, a symbol contrast of 49.7% (at least 40%, with the bars
// at most half as bright as the background): scanners may not read the symbol"; empty for kGood.
STRIPEMARK_EXPORT std::string DescribeContrast(Colour bars, Colour background);

// Label stock by name: the products of the label-sheet database that Debian's glabels-data
// package installs (its XML templates, read when asked, never cached), such as "Avery L7160".
inline constexpr char kLabelStockFolder[] = "/usr/share/libglabels-3.0/templates";

struct UnevenSheet;

// A product of the database as its template describes it: lengths as given there (points,
// millimetres or inches), a product named as equivalent to another taking that one's description
// and layout. `usable` is false, with the reason in `why`, for labels that are not rectangles
// ("round"), for labels on more than one grid, and for a template that cannot be read.
struct LabelStock {
  std::string brand;        // "Avery"
  std::string part;         // "L7160"
  std::string description;  // "Mailing labels"
  std::string shape;        // "rectangle", "round", "ellipse" or "cd"
  Length page_width, page_height;
  Length label_width, label_height;
  int columns = 0, rows = 0;
  Length x0, y0;  // the first label's top left corner from the page's
  Length dx, dy;  // from one label's corner to the next one's, across and down
  bool usable = false;
  std::string why;

  std::string name() const { return brand + " " + part; }  // "Avery L7160"
};

// Every product of the templates in `folder` (its files named *-templates.xml, with the page sizes
// of paper-sizes.xml), in the order of the files' names and of the products within them. Error 53
// (Cause::kNoLabelStock) when the folder is not there or holds no templates.
STRIPEMARK_EXPORT std::vector<LabelStock> LabelStocks(
    const std::filesystem::path& folder = kLabelStockFolder);

// The product named "BRAND PART" (any case, spaces as any run of spaces). Error 53
// (Cause::kNoLabelStock) as LabelStocks; error 5 with Cause::kUnknownStock, naming the
// nearest products, for a name that is none; error 5 with Cause::kUnusableStock, with the
// reason, for one that is not usable.
STRIPEMARK_EXPORT LabelStock
FindLabelStock(std::string_view name, const std::filesystem::path& folder = kLabelStockFolder);

// The sheet of a usable product: its page, grid and label size, the first label at the left and
// top margins, the steps' rest as the gaps and the page's rest as the right and bottom margins.
// Templates round their lengths: labels up to 1 mm longer than their step, or past the page's edge,
// are taken that much shorter (their corners where the template puts them); beyond, error 5 with
// Cause::kUnusableStock, as for a product that is not usable.
STRIPEMARK_EXPORT UnevenSheet SheetOf(const LabelStock& stock);

}  // namespace stripemark
