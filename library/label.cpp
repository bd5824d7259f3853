// Labels: the layout read from TOML and checked once, and each row's label drawn from it on whole
// dots.
#include "stripemark/label.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/gs1.h"
#include "library/formats.h"
#include "library/guard.h"
#include "library/label_elements.h"
#include "library/label_font.h"
#include "platform/error.h"
#include "platform/font.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

namespace stripemark {
namespace library {
namespace {

// Words of a refusal of the layout or of a row: "NAME:LINE: element N (TYPE): reason".
[[noreturn]] void FailLayout(const std::string& where, const std::string& why,
                             int number = platform::err::kInvalidCall) {
  throw Error(static_cast<ErrorCode>(number), Cause::kBadLayout, where + ": " + why);
}
[[noreturn]] void FailRow(const std::string& where, const std::string& why) {
  throw Error(ErrorCode::kInvalidCall, Cause::kBadRow, where + ": " + why);
}

std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// ---- Fields -------------------------------------------------------------------------------------

// A part of a GS1 key's digits: literal digits, a column, or the counter zero-padded.
struct KeyPart {
  enum class Kind { kDigits, kColumn, kCounter };
  Kind kind = Kind::kDigits;
  std::string text;  // the digits or the column's name
  int width = 0;     // kCounter: the digits to pad to
};

struct Piece {
  enum class Kind { kText, kColumn, kCounter, kToday, kSscc, kGtin };
  Kind kind = Kind::kText;
  std::string text;  // kText: the text; kColumn: the name; kToday: the strftime format
  int width = 0;     // kCounter: the digits to pad to
  std::vector<KeyPart> parts;
};

// A text with fields, read once.
struct Template {
  std::vector<Piece> pieces;
  bool fixed = true;  // no field at all
};

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The most digits a counter is padded to.
constexpr int kMaxCounterDigits = 40;

// The width of a counter's format: "" for none, "06" for 6; nothing when it is not one.
std::optional<int> CounterWidth(std::string_view format) {
  if (format.empty()) return 0;
  if (!AllDigits(format) || format.size() > 3) return std::nullopt;
  const int width = std::stoi(std::string(format));
  if (width > kMaxCounterDigits) return std::nullopt;
  return width;
}

// Reads `text`'s fields; `fail` is called with the reason for a field that is not one.
template <typename Fail>
Template ReadTemplate(std::string_view text, Fail&& fail) {
  Template read;
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    read.pieces.push_back({Piece::Kind::kText, literal, 0, {}});
    literal.clear();
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '}') {
      if (at + 1 < text.size() && text[at + 1] == '}') {
        literal += '}';
        ++at;
        continue;
      }
      fail("a '}' without its '{' (write \"}}\" for a brace itself)");
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '{') {
      literal += '{';
      ++at;
      continue;
    }
    const std::size_t end = text.find('}', at);
    if (end == std::string_view::npos)
      fail("a '{' without its '}' (write \"{{\" for a brace itself)");
    const std::string_view field = text.substr(at + 1, end - at - 1);
    at = end;
    flush();
    read.fixed = false;
    const std::size_t colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    const std::string_view format =
        colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
    Piece piece;
    if (name.empty()) fail("the field {" + std::string(field) + "} names nothing");
    if (name == "n") {
      const std::optional<int> width = CounterWidth(format);
      if (!width)
        fail("{" + std::string(field) + "}: a counter's format is digits, as {n:06}, at most " +
             std::to_string(kMaxCounterDigits));
      piece.kind = Piece::Kind::kCounter;
      piece.width = *width;
    } else if (name == "today") {
      piece.kind = Piece::Kind::kToday;
      piece.text = colon == std::string_view::npos ? "%Y-%m-%d" : std::string(format);
    } else if (name == "sscc" || name == "gtin") {
      piece.kind = name == "sscc" ? Piece::Kind::kSscc : Piece::Kind::kGtin;
      if (format.empty()) {
        fail("{" + std::string(name) +
             "} takes its parts, as {sscc:0,prefix,serial}: columns, counters (n, n:09) or digits");
      }
      std::size_t from = 0;
      while (true) {
        const std::size_t comma = format.find(',', from);
        std::string_view part = format.substr(from, comma - from);
        KeyPart key;
        if (AllDigits(part)) {
          key.kind = KeyPart::Kind::kDigits;
          key.text = std::string(part);
        } else if (part == "n" || part.substr(0, 2) == "n:") {
          const std::optional<int> width = CounterWidth(part.size() > 2 ? part.substr(2) : "");
          if (!width) fail("{" + std::string(field) + "}: a counter's format is digits, as n:09");
          key.kind = KeyPart::Kind::kCounter;
          key.width = *width;
        } else if (part.empty()) {
          fail("{" + std::string(field) + "} has an empty part");
        } else {
          key.kind = KeyPart::Kind::kColumn;
          key.text = std::string(part);
        }
        piece.parts.push_back(std::move(key));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
      }
    } else {
      if (colon != std::string_view::npos) {
        fail("{" + std::string(field) + "}: only n, today, sscc and gtin take a format");
      }
      piece.kind = Piece::Kind::kColumn;
      piece.text = std::string(name);
    }
    read.pieces.push_back(std::move(piece));
  }
  flush();
  return read;
}

// The columns a template names.
void AddColumns(const Template& read, std::vector<std::string>& columns) {
  auto add = [&](const std::string& name) {
    if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
  };
  for (const Piece& piece : read.pieces) {
    if (piece.kind == Piece::Kind::kColumn) add(piece.text);
    for (const KeyPart& part : piece.parts) {
      if (part.kind == KeyPart::Kind::kColumn) add(part.text);
    }
  }
}

std::string_view ValueOf(const LabelData& data, const std::string& column) {
  for (std::size_t i = 0; i < data.columns.size(); ++i) {
    if (data.columns[i] == column) {
      return i < data.values.size() ? std::string_view(data.values[i]) : std::string_view();
    }
  }
  return {};
}

std::string Counter(long long value, int width) {
  const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return value < 0 ? "-" + digits : digits;
}

// The text of a template for one row; `where` names the element for a refusal.
std::string Expand(const Template& read, const LabelData& data, const std::string& where) {
  std::string out;
  for (const Piece& piece : read.pieces) {
    switch (piece.kind) {
      case Piece::Kind::kText:
        out += piece.text;
        break;
      case Piece::Kind::kColumn:
        out += ValueOf(data, piece.text);
        break;
      case Piece::Kind::kCounter:
        out += Counter(data.counter, piece.width);
        break;
      case Piece::Kind::kToday: {
        char text[256];
        const std::size_t length =
            std::strftime(text, sizeof text, piece.text.c_str(), &data.today);
        out.append(text, length);
        break;
      }
      case Piece::Kind::kSscc:
      case Piece::Kind::kGtin: {
        std::string digits;
        for (const KeyPart& part : piece.parts) {
          switch (part.kind) {
            case KeyPart::Kind::kDigits:
              digits += part.text;
              break;
            case KeyPart::Kind::kColumn: {
              const std::string_view value = ValueOf(data, part.text);
              if (!AllDigits(value)) {
                FailRow(where, "the column '" + part.text + "' of a GS1 key holds " + Shown(value) +
                                   ", not digits");
              }
              digits += value;
              break;
            }
            case KeyPart::Kind::kCounter:
              if (data.counter < 0) FailRow(where, "a GS1 key's counter is negative");
              digits += Counter(data.counter, part.width);
              break;
          }
        }
        const bool sscc = piece.kind == Piece::Kind::kSscc;
        const std::size_t n = digits.size();
        if (sscc ? n != 17 : (n != 7 && n != 11 && n != 12 && n != 13)) {
          FailRow(where, std::string(sscc ? "an SSCC" : "a GTIN") + " takes " +
                             (sscc ? "17 digits" : "7, 11, 12 or 13 digits") +
                             " before its check digit; its parts give " + std::to_string(n) + " (" +
                             digits + ")");
        }
        out += digits;
        out += encoding::Gs1CheckDigit(digits);
        break;
      }
    }
  }
  return out;
}

// ---- Sheltering text from toml++ ---------------------------------------------------------------

// toml++ 3.3's test for non-ASCII whitespace reaches a point it declares unreachable (undefined
// behaviour) for the characters U+00A1 to U+0499 and U+FB26 to U+FEFE, and the parser makes that
// test wherever whitespace may stand: after a bare value, after a backslash in a multi-line
// string, and so on ("Zürich" after a line-ending backslash). So before it reads a layout, each
// of those characters is written as a marker and a character of the Private Use Area that the test
// takes safely, the marker itself as two markers; every text read back is written back.
constexpr char32_t kShelterMarker = 0xE800;
constexpr char32_t kShelterBase = 0xE000;
constexpr char32_t kLowFrom = 0xA1, kLowTo = 0x499, kHighFrom = 0xFB26, kHighTo = 0xFEFE;
constexpr char32_t kLowCount = kLowTo - kLowFrom + 1;

std::string Sheltered(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = platform::NextUtf8CodePoint(text, at);
    if (!c) {
      out += text[at++];  // not UTF-8: toml++ says so
      continue;
    }
    if (*c == kShelterMarker) {
      platform::AppendUtf8(out, kShelterMarker);
      platform::AppendUtf8(out, kShelterMarker);
    } else if (*c >= kLowFrom && *c <= kLowTo) {
      platform::AppendUtf8(out, kShelterMarker);
      platform::AppendUtf8(out, kShelterBase + (*c - kLowFrom));
    } else if (*c >= kHighFrom && *c <= kHighTo) {
      platform::AppendUtf8(out, kShelterMarker);
      platform::AppendUtf8(out, kShelterBase + kLowCount + (*c - kHighFrom));
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string Unsheltered(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = platform::NextUtf8CodePoint(text, at);
    if (!c) {
      out += text[at++];
      continue;
    }
    std::size_t next = at;
    const std::optional<char32_t> sheltered = *c == kShelterMarker && at < text.size()
                                                  ? platform::NextUtf8CodePoint(text, next)
                                                  : std::nullopt;
    if (!sheltered) {
      out.append(text.substr(start, at - start));
      continue;
    }
    at = next;
    if (*sheltered == kShelterMarker) {
      platform::AppendUtf8(out, kShelterMarker);
    } else if (*sheltered - kShelterBase < kLowCount) {
      platform::AppendUtf8(out, kLowFrom + (*sheltered - kShelterBase));
    } else {
      platform::AppendUtf8(out, kHighFrom + (*sheltered - kShelterBase - kLowCount));
    }
  }
  return out;
}

// ---- Reading the layout -------------------------------------------------------------------------

enum class Align { kLeft, kCentre, kRight };

struct Box {
  int64_t x = 0, y = 0, width = 0, height = 0;
};

struct TextElement {
  Template text;
  FontFace font;
  double points = 10.0;
  Align align = Align::kLeft;
  bool wrap = false;
  bool shrink = false;
  Rotation rotation = Rotation::k0;
  bool named_font = false;  // the layout names its font (else the default sans-serif)
  int64_t x = 0, y = 0;
  int64_t width = 0;   // 0: as wide as the text
  int64_t height = 0;  // 0: as tall as its lines
};

struct BarcodeElement {
  Template data;
  EncodeOptions encoding;
  RenderOptions rendering;
  int64_t x = 0, y = 0;
  int64_t box_width = 0, box_height = 0;  // both 0: placed by its top left; else centred in them
};

struct FillElement {  // lines and boxes: rectangles filled black
  std::vector<Box> rectangles;
};

struct ImageElement {
  int64_t x = 0, y = 0;
  Bitmap image;
};

struct Element {
  std::string where;  // "NAME:LINE: element N (TYPE)"
  // The same with the columns its fields take, for the refusal of a row: "..., of the column 'x'"
  std::string row_where;
  // What it is, and that one's settings (the others stay empty).
  enum class Kind { kText, kBarcode, kFill, kImage };
  Kind kind = Kind::kFill;
  TextElement text;
  BarcodeElement barcode;
  FillElement fill;
  ImageElement image;
};

// What a layout file says, and how to say where.
class Reader {
 public:
  Reader(std::string name, std::filesystem::path folder)
      : name_(std::move(name)), folder_(std::move(folder)) {}

  std::string At(const toml::node& node) const {
    return name_ + ":" + std::to_string(node.source().begin.line);
  }
  std::string At(const toml::node& node, const std::string& element) const {
    return At(node) + ": " + element;
  }
  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }

  double unit_dots = 0.0;  // dots of a plain number
  int dpi = 0;
  int64_t width = 0, height = 0;  // the label's, in dots

 private:
  std::string name_;
  std::filesystem::path folder_;
};

// The keys a table may hold; anything else is refused at its line.
void CheckKeys(const Reader& reader, const toml::table& table, const std::string& what,
               std::initializer_list<std::string_view> keys) {
  for (const auto& [key, value] : table) {
    if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
    std::string list;
    std::size_t i = 0;
    for (const std::string_view one : keys) {
      list += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + std::string(one);
      ++i;
    }
    FailLayout(reader.At(value, what),
               "the key " + Shown(Unsheltered(key.str())) + " is none of " + list);
  }
}

// Dots of a unit's name at `dpi`, or nothing for a name that is not a unit.
std::optional<double> UnitDots(std::string_view unit, int dpi) {
  if (unit == "mm") return dpi / 25.4;
  if (unit == "in") return static_cast<double>(dpi);
  if (unit == "pt") return dpi / 72.0;
  if (unit == "dots" || unit == "dot") return 1.0;
  return std::nullopt;
}

// A length of `dots`, refused when it is longer than the largest label.
double Bounded(double dots, const std::string& where, std::string_view key,
               const std::string& shown) {
  if (!(dots <= kMaxLabelSide)) {
    FailLayout(where, std::string(key) + " = " + shown + " is longer than a label may be (" +
                          std::to_string(kMaxLabelSide) + " dots)");
  }
  return dots;
}

// A length in dots, not rounded: a number in the layout's unit, or text as "12.5 mm".
double LengthDots(const Reader& reader, const toml::node& node, const std::string& where,
                  std::string_view key) {
  if (const auto number = node.value<double>();
      number && (node.is_integer() || node.is_floating_point())) {
    if (!std::isfinite(*number) || *number < 0) {
      FailLayout(where,
                 std::string(key) + " = " + Number(*number) + " is not a length of 0 or more");
    }
    return Bounded(*number * reader.unit_dots, where, key, Number(*number));
  }
  if (!node.is_string()) {
    FailLayout(where, std::string(key) + " is a length: a number or text such as \"12.5 mm\"");
  }
  const std::string text = Unsheltered(**node.as_string());
  std::size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  std::size_t unit_at = end;
  while (unit_at < text.size() && text[unit_at] == ' ') ++unit_at;
  const std::string digits = text.substr(0, end);
  const std::string unit = text.substr(unit_at);
  const std::optional<double> per = UnitDots(unit, reader.dpi);
  if (digits.empty() || std::count(digits.begin(), digits.end(), '.') > 1 || digits == ".") {
    FailLayout(where, std::string(key) + " = " + Shown(text) + " is not a length: a number and " +
                          "a unit, as \"12.5 mm\"");
  }
  if (!per) {
    FailLayout(where, std::string(key) + " = " + Shown(text) + ": " + Shown(unit) +
                          " is not a unit (mm, in, pt or dots)");
  }
  return Bounded(std::strtod(digits.c_str(), nullptr) * *per, where, key, Shown(text));
}

int64_t Dots(double dots) {
  return static_cast<int64_t>(std::llround(dots));
}

const toml::node* Get(const toml::table& table, std::string_view key) {
  return table.get(key);
}

int64_t LengthKey(const Reader& reader, const toml::table& table, std::string_view key,
                  const std::string& where, std::optional<double> fallback = std::nullopt) {
  const toml::node* node = Get(table, key);
  if (node == nullptr) {
    if (!fallback) FailLayout(where, "it needs the key '" + std::string(key) + "'");
    return Dots(*fallback);
  }
  return Dots(LengthDots(reader, *node, reader.At(*node, where.substr(where.find(": ") + 2)), key));
}

bool BoolKey(const Reader& reader, const toml::table& table, std::string_view key,
             const std::string& element, bool fallback) {
  const toml::node* node = Get(table, key);
  if (node == nullptr) return fallback;
  if (!node->is_boolean()) {
    FailLayout(reader.At(*node, element), std::string(key) + " is true or false");
  }
  return **node->as_boolean();
}

std::string StringKey(const Reader& reader, const toml::table& table, std::string_view key,
                      const std::string& element, std::optional<std::string> fallback) {
  const toml::node* node = Get(table, key);
  if (node == nullptr) {
    if (!fallback)
      FailLayout(reader.At(table, element), "it needs the key '" + std::string(key) + "'");
    return *fallback;
  }
  if (!node->is_string()) FailLayout(reader.At(*node, element), std::string(key) + " is text");
  return Unsheltered(**node->as_string());
}

double NumberKey(const Reader& reader, const toml::table& table, std::string_view key,
                 const std::string& element, double fallback, double low, double high) {
  const toml::node* node = Get(table, key);
  if (node == nullptr) return fallback;
  const std::optional<double> value = node->value<double>();
  if (!value || !(node->is_integer() || node->is_floating_point()) || *value < low ||
      *value > high) {
    FailLayout(reader.At(*node, element),
               std::string(key) + " is a number from " + Number(low) + " to " + Number(high));
  }
  return *value;
}

Rotation RotationKey(const Reader& reader, const toml::table& table, const std::string& element) {
  const toml::node* node = Get(table, "rotation");
  if (node == nullptr) return Rotation::k0;
  const std::optional<int64_t> turn = node->is_integer() ? node->value<int64_t>() : std::nullopt;
  if (turn == 0) return Rotation::k0;
  if (turn == 90) return Rotation::k90;
  if (turn == 180) return Rotation::k180;
  if (turn == 270) return Rotation::k270;
  FailLayout(reader.At(*node, element), "rotation is 0, 90, 180 or 270 (degrees clockwise)");
}

Template TemplateKey(const Reader& reader, const toml::table& table, std::string_view key,
                     const std::string& element) {
  const std::string text = StringKey(reader, table, key, element, std::nullopt);
  const toml::node& node = *Get(table, key);
  return ReadTemplate(
      text, [&](const std::string& why) -> void { FailLayout(reader.At(node, element), why); });
}

// The box a quarter turn puts an unturned box of w x h at (x, y) into.
Box TurnedBox(int64_t x, int64_t y, int64_t w, int64_t h, Rotation rotation) {
  const bool quarter = rotation == Rotation::k90 || rotation == Rotation::k270;
  return {x, y, quarter ? h : w, quarter ? w : h};
}

bool Inside(const Box& box, int64_t width, int64_t height) {
  return box.x >= 0 && box.y >= 0 && box.width >= 0 && box.height >= 0 &&
         box.x + box.width <= width && box.y + box.height <= height;
}

std::string Place(const Box& box) {
  return "dots " + std::to_string(box.x) + " to " + std::to_string(box.x + box.width) +
         " across and " + std::to_string(box.y) + " to " + std::to_string(box.y + box.height) +
         " down";
}

void CheckInside(const std::string& where, const Box& box, int64_t width, int64_t height,
                 bool row) {
  if (Inside(box, width, height)) return;
  const std::string why = "it takes " + Place(box) + ", off the label of " + std::to_string(width) +
                          " x " + std::to_string(height) + " dots";
  if (row) FailRow(where, why);
  FailLayout(where, why);
}

BarcodeElement ReadBarcode(const Reader& reader, const toml::table& table,
                           const std::string& element, const std::string& where) {
  CheckKeys(
      reader, table, element,
      {"type", "x", "y", "data", "symbology", "kind", "odd", "x_dim", "height", "human_readable",
       "font_size", "bold", "quiet_zone", "rotation", "box_width", "box_height"});
  BarcodeElement barcode;
  barcode.x = LengthKey(reader, table, "x", where);
  barcode.y = LengthKey(reader, table, "y", where);
  barcode.data = TemplateKey(reader, table, "data", element);
  const std::string symbology = StringKey(reader, table, "symbology", element, "code128");
  // The names the command's --barcode takes; code128 alone lets `kind` choose its data.
  const SymbologyName* found = SymbologyNamed(symbology);
  if (found == nullptr) {
    std::string names;
    for (const SymbologyName& one : kSymbologyNames) {
      names += names.empty() ? "" : &one == std::end(kSymbologyNames) - 1 ? " and " : ", ";
      names += one.name;
    }
    FailLayout(reader.At(*Get(table, "symbology"), element),
               "symbology = " + Shown(symbology) + " is none of " + names);
  }
  const bool code128 = found->symbology == Symbology::kCode128 && !found->gs1;
  DataKind kind = found->gs1 ? DataKind::kGs1 : code128 ? DataKind::kText : DataKind::kDigits;
  if (const toml::node* node = Get(table, "kind")) {
    const std::string text = StringKey(reader, table, "kind", element, std::nullopt);
    if (!code128 || (text != "digits" && text != "text" && text != "gs1")) {
      FailLayout(reader.At(*node, element),
                 !code128 ? "kind is for code128 (" + symbology + " reads its own data)"
                          : "kind = " + Shown(text) + " is none of digits, text and gs1");
    }
    kind = text == "digits" ? DataKind::kDigits : text == "gs1" ? DataKind::kGs1 : DataKind::kText;
  }
  barcode.encoding.symbology(found->symbology).kind(kind);
  const std::string odd = StringKey(reader, table, "odd", element, "exact");
  if (odd != "exact" && odd != "pad" && odd != "refuse") {
    FailLayout(reader.At(*Get(table, "odd"), element),
               "odd = " + Shown(odd) + " is none of exact, pad and refuse");
  }
  barcode.encoding.odd(odd == "pad"      ? OddDigits::kLeadingZero
                       : odd == "refuse" ? OddDigits::kRefuse
                                         : OddDigits::kExact);
  // The module: whole dots, within a hundredth of a dot a dot (a printer's own rounding).
  const toml::node* x_dim = Get(table, "x_dim");
  const double module =
      x_dim == nullptr ? 2.0 : LengthDots(reader, *x_dim, reader.At(*x_dim, element), "x_dim");
  const double whole = std::round(module);
  if (whole < kMinModuleWidth || whole > kMaxModuleWidth ||
      std::abs(module - whole) > 0.01 * whole) {
    FailLayout(reader.At(x_dim != nullptr ? *x_dim : table, element),
               "x_dim is " + Number(module) + " dots at " + std::to_string(reader.dpi) +
                   " dpi: a module must be a whole number of dots, " +
                   std::to_string(kMinModuleWidth) + " to " + std::to_string(kMaxModuleWidth));
  }
  barcode.rendering.module_width(static_cast<int>(whole)).dpi(reader.dpi);
  const int64_t bar_height = LengthKey(reader, table, "height", where, 15.0 * reader.dpi / 25.4);
  if (bar_height < kMinBarHeight || bar_height > kMaxBarHeight) {
    FailLayout(reader.At(*Get(table, "height"), element),
               "height is " + std::to_string(bar_height) + " dots: bars are " +
                   std::to_string(kMinBarHeight) + " to " + std::to_string(kMaxBarHeight));
  }
  barcode.rendering.bar_height(static_cast<int>(bar_height));
  barcode.rendering.human_readable(BoolKey(reader, table, "human_readable", element, true));
  barcode.rendering.bold(BoolKey(reader, table, "bold", element, false));
  barcode.rendering.font_size(static_cast<int>(
      NumberKey(reader, table, "font_size", element, kAutoFontSize, kAutoFontSize, kMaxFontSize)));
  barcode.rendering.quiet_zone(static_cast<int>(NumberKey(
      reader, table, "quiet_zone", element, kAutoQuietZone, kMinQuietZone, kMaxQuietZone)));
  barcode.rendering.rotation(RotationKey(reader, table, element));
  AsLibraryErrors([&] { Validate(barcode.rendering, found->symbology); });
  const bool boxed = Get(table, "box_width") != nullptr || Get(table, "box_height") != nullptr;
  if (boxed) {
    barcode.box_width = LengthKey(reader, table, "box_width", where);
    barcode.box_height = LengthKey(reader, table, "box_height", where);
  }
  return barcode;
}

TextElement ReadText(const Reader& reader, const toml::table& table, const std::string& element,
                     const std::string& where) {
  CheckKeys(reader, table, element,
            {"type", "x", "y", "text", "font", "size", "bold", "align", "width", "height", "wrap",
             "shrink", "rotation"});
  TextElement text;
  text.x = LengthKey(reader, table, "x", where);
  text.y = LengthKey(reader, table, "y", where);
  text.text = TemplateKey(reader, table, "text", element);
  text.points = NumberKey(reader, table, "size", element, 10.0, kMinLabelPoints, kMaxLabelPoints);
  const bool bold = BoolKey(reader, table, "bold", element, false);
  const std::string font = StringKey(reader, table, "font", element, "");
  text.named_font = !font.empty();
  try {
    text.font = FaceNamed(font, bold);
  } catch (const Error& error) {
    const toml::node* node = Get(table, "font");
    FailLayout(reader.At(node != nullptr ? *node : table, element),
               "no font " + Shown(font.empty() ? "sans-serif" : font) + " can be found (" +
                   error.what() + ")",
               platform::err::kFileNotFound);
  }
  const std::string align = StringKey(reader, table, "align", element, "left");
  if (align == "left") {
    text.align = Align::kLeft;
  } else if (align == "centre" || align == "center") {
    text.align = Align::kCentre;
  } else if (align == "right") {
    text.align = Align::kRight;
  } else {
    FailLayout(reader.At(*Get(table, "align"), element),
               "align = " + Shown(align) + " is none of left, centre and right");
  }
  text.width = LengthKey(reader, table, "width", where, 0.0);
  text.height = LengthKey(reader, table, "height", where, 0.0);
  text.wrap = BoolKey(reader, table, "wrap", element, false);
  text.shrink = BoolKey(reader, table, "shrink", element, false);
  text.rotation = RotationKey(reader, table, element);
  if ((text.wrap || text.shrink || text.align != Align::kLeft) && text.width == 0) {
    FailLayout(reader.At(table, element), "wrap, shrink and align need the box's width");
  }
  return text;
}

// Thickness: at least one dot.
int64_t Thickness(const Reader& reader, const toml::table& table, const std::string& where) {
  return std::max<int64_t>(1,
                           LengthKey(reader, table, "thickness", where, 0.25 * reader.dpi / 25.4));
}

FillElement ReadLine(const Reader& reader, const toml::table& table, const std::string& element,
                     const std::string& where) {
  CheckKeys(reader, table, element, {"type", "x", "y", "x2", "y2", "thickness"});
  const int64_t x = LengthKey(reader, table, "x", where);
  const int64_t y = LengthKey(reader, table, "y", where);
  const int64_t x2 = Get(table, "x2") != nullptr ? LengthKey(reader, table, "x2", where) : x;
  const int64_t y2 = Get(table, "y2") != nullptr ? LengthKey(reader, table, "y2", where) : y;
  const int64_t thickness = Thickness(reader, table, where);
  if (x != x2 && y != y2) FailLayout(where, "a line runs across (y2 = y) or down (x2 = x)");
  // Across, the thickness lies below the line; down, right of it.
  if (y == y2) return {{{std::min(x, x2), y, std::max<int64_t>(1, std::abs(x2 - x)), thickness}}};
  return {{{x, std::min(y, y2), thickness, std::abs(y2 - y)}}};
}

FillElement ReadBox(const Reader& reader, const toml::table& table, const std::string& element,
                    const std::string& where) {
  CheckKeys(reader, table, element, {"type", "x", "y", "width", "height", "thickness", "fill"});
  const Box box{LengthKey(reader, table, "x", where), LengthKey(reader, table, "y", where),
                LengthKey(reader, table, "width", where),
                LengthKey(reader, table, "height", where)};
  if (box.width == 0 || box.height == 0) FailLayout(where, "a box is at least a dot wide and tall");
  if (BoolKey(reader, table, "fill", element, false)) return {{box}};
  const int64_t t = std::min({Thickness(reader, table, where), box.width, box.height});
  // The border inside the box: top, bottom, left and right.
  return {{{box.x, box.y, box.width, t},
           {box.x, box.y + box.height - t, box.width, t},
           {box.x, box.y, t, box.height},
           {box.x + box.width - t, box.y, t, box.height}}};
}

// A PNG file as grey, one byte a pixel, composed onto white; the error's words on failure.
struct Grey {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
std::optional<Grey> ReadPng(const std::filesystem::path& path, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    why = image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_GRAY;
  if (int64_t{image.width} * image.height > kMaxImagePixels) {
    png_image_free(&image);
    why = "it is larger than an image may be";
    return std::nullopt;
  }
  Grey grey;
  grey.width = static_cast<int>(image.width);
  grey.height = static_cast<int>(image.height);
  grey.pixels.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(image)));
  png_color white{255, 255, 255};
  if (png_image_finish_read(&image, &white, grey.pixels.data(), 0, nullptr) == 0) {
    why = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return grey;
}

// The grey picture scaled to w x h dots, each dot the mean of the pixels it covers.
std::vector<std::uint8_t> Scaled(const Grey& grey, int64_t w, int64_t h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h));
  for (int64_t y = 0; y < h; ++y) {
    const int64_t y0 = y * grey.height / h;
    const int64_t y1 = std::max(y0 + 1, (y + 1) * grey.height / h);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t x0 = x * grey.width / w;
      const int64_t x1 = std::max(x0 + 1, (x + 1) * grey.width / w);
      int64_t sum = 0;
      for (int64_t v = y0; v < y1; ++v) {
        for (int64_t u = x0; u < x1; ++u) {
          sum += grey.pixels[static_cast<std::size_t>(v * grey.width + u)];
        }
      }
      out[static_cast<std::size_t>(y * w + x)] =
          static_cast<std::uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
    }
  }
  return out;
}

// The scaled picture thresholded: darker than `threshold` is black.
Bitmap Thresholded(const std::vector<std::uint8_t>& scaled, int64_t w, int64_t h, int threshold) {
  Bitmap out(static_cast<int>(w), static_cast<int>(h));
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      out.set_pixel(static_cast<int>(x), static_cast<int>(y),
                    scaled[static_cast<std::size_t>(y * w + x)] < threshold);
    }
  }
  return out;
}

// The scaled picture dithered by Floyd and Steinberg's error diffusion: each dot black or white,
// whichever is nearer its grey and the error its neighbours passed it, and its own error passed on
// (7/16 ahead, 3/16, 5/16 and 1/16 to the row below), the rows taken in turn from left and from
// right. An area's share of black dots is its darkness.
Bitmap Dithered(const std::vector<std::uint8_t>& scaled, int64_t w, int64_t h) {
  Bitmap out(static_cast<int>(w), static_cast<int>(h));
  // The errors passed to this row and to the next, in sixteenths, a dot of margin on each side.
  std::vector<int> here(static_cast<std::size_t>(w + 2)), below(here.size());
  for (int64_t y = 0; y < h; ++y) {
    const bool forward = y % 2 == 0;
    const int64_t ahead = forward ? 1 : -1;
    std::fill(below.begin(), below.end(), 0);
    for (int64_t n = 0; n < w; ++n) {
      const int64_t x = forward ? n : w - 1 - n;
      const auto at = static_cast<std::size_t>(x + 1);
      const int value = scaled[static_cast<std::size_t>(y * w + x)] * 16 + here[at];
      const bool black = value < 128 * 16;
      out.set_pixel(static_cast<int>(x), static_cast<int>(y), black);
      const int error = value - (black ? 0 : 255 * 16);
      here[static_cast<std::size_t>(static_cast<int64_t>(at) + ahead)] += error * 7 / 16;
      below[static_cast<std::size_t>(static_cast<int64_t>(at) - ahead)] += error * 3 / 16;
      below[at] += error * 5 / 16;
      below[static_cast<std::size_t>(static_cast<int64_t>(at) + ahead)] += error / 16;
    }
    here.swap(below);
  }
  return out;
}

ImageElement ReadImage(const Reader& reader, const toml::table& table, const std::string& element,
                       const std::string& where) {
  CheckKeys(reader, table, element,
            {"type", "x", "y", "width", "height", "path", "threshold", "dither"});
  ImageElement image;
  image.x = LengthKey(reader, table, "x", where);
  image.y = LengthKey(reader, table, "y", where);
  const std::string file = StringKey(reader, table, "path", element, std::nullopt);
  const std::filesystem::path path = std::filesystem::path(file).is_absolute()
                                         ? std::filesystem::path(file)
                                         : reader.folder() / file;
  std::string why;
  const std::optional<Grey> grey = ReadPng(path, why);
  if (!grey) {
    FailLayout(reader.At(*Get(table, "path"), element),
               "cannot read the image " + Shown(path.string()) + ": " + why,
               platform::err::kFileNotFound);
  }
  const bool has_width = Get(table, "width") != nullptr;
  const bool has_height = Get(table, "height") != nullptr;
  if (!has_width && !has_height) FailLayout(where, "an image needs its width, its height or both");
  int64_t w = has_width ? LengthKey(reader, table, "width", where) : 0;
  int64_t h = has_height ? LengthKey(reader, table, "height", where) : 0;
  // One side alone keeps the picture's proportions.
  if (!has_width)
    w = std::max<int64_t>(1, std::llround(static_cast<double>(h) * grey->width / grey->height));
  if (!has_height)
    h = std::max<int64_t>(1, std::llround(static_cast<double>(w) * grey->height / grey->width));
  if (w <= 0 || h <= 0) FailLayout(where, "an image is at least a dot wide and tall");
  // Off the label before it is scaled, so that no picture larger than the label is made.
  CheckInside(where, {image.x, image.y, w, h}, reader.width, reader.height, false);
  const bool dither = BoolKey(reader, table, "dither", element, false);
  if (dither && Get(table, "threshold") != nullptr) {
    FailLayout(reader.At(*Get(table, "threshold"), element),
               "an image is dithered or thresholded, not both: leave out threshold or dither");
  }
  const int threshold =
      static_cast<int>(NumberKey(reader, table, "threshold", element, 128, 1, 255));
  const std::vector<std::uint8_t> scaled = Scaled(*grey, w, h);
  image.image = dither ? Dithered(scaled, w, h) : Thresholded(scaled, w, h, threshold);
  return image;
}

}  // namespace

struct LabelLayout {
  int width = 0;
  int height = 0;
  int dpi = 0;
  std::vector<Element> elements;
  std::vector<std::string> columns;
  // Where each column is first named, for Check.
  std::vector<std::string> column_where;
};

namespace {

LabelLayout ReadLayout(std::string_view text, const std::string& name,
                       const std::filesystem::path& folder) {
  toml::table root;
  try {
    root = toml::parse(Sheltered(text), name);
  } catch (const toml::parse_error& error) {
    FailLayout(name + ":" + std::to_string(error.source().begin.line),
               "not TOML: " + Unsheltered(error.description()));
  }
  Reader reader(name, folder);
  LabelLayout layout;
  for (const auto& [key, value] : root) {
    if (key.str() != "label" && key.str() != "element") {
      FailLayout(reader.At(value), "the table " + Shown(Unsheltered(key.str())) +
                                       " is none of [label] and [[element]]");
    }
  }
  const toml::table* label = root["label"].as_table();
  if (label == nullptr) FailLayout(name + ":1", "the layout needs its [label] table");
  CheckKeys(reader, *label, "[label]", {"width", "height", "dpi", "units"});
  const std::string units = StringKey(reader, *label, "units", "[label]", "mm");
  reader.dpi = static_cast<int>(
      NumberKey(reader, *label, "dpi", "[label]", 203, kMinLabelDpi, kMaxLabelDpi));
  if (const toml::node* dpi = Get(*label, "dpi"); dpi != nullptr && !dpi->is_integer()) {
    FailLayout(reader.At(*dpi, "[label]"), "dpi is a whole number");
  }
  const std::optional<double> unit = UnitDots(units, reader.dpi);
  if (!unit) {
    FailLayout(reader.At(*Get(*label, "units"), "[label]"),
               "units = " + Shown(units) + " is not a unit (mm, in, pt or dots)");
  }
  reader.unit_dots = *unit;
  layout.dpi = reader.dpi;
  const std::string label_where = reader.At(*label, "[label]");
  const int64_t width = LengthKey(reader, *label, "width", label_where);
  const int64_t height = LengthKey(reader, *label, "height", label_where);
  if (width < 1 || height < 1 || width > kMaxLabelSide || height > kMaxLabelSide) {
    FailLayout(label_where, "the label is " + std::to_string(width) + " x " +
                                std::to_string(height) + " dots: each side is 1 to " +
                                std::to_string(kMaxLabelSide));
  }
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  reader.width = width;
  reader.height = height;

  const toml::node_view<toml::node> elements = root["element"];
  if (elements && !elements.is_array_of_tables()) {
    FailLayout(reader.At(*elements.node()), "elements are [[element]] tables");
  }
  if (const toml::array* list = elements.as_array()) {
    int number = 0;
    for (const toml::node& node : *list) {
      const toml::table& table = *node.as_table();
      ++number;
      const std::string type =
          StringKey(reader, table, "type", "element " + std::to_string(number), std::nullopt);
      const std::string element = "element " + std::to_string(number) + " (" + type + ")";
      const std::string where = reader.At(table, element);
      Element read;
      read.where = where;
      if (type == "text") {
        TextElement text = ReadText(reader, table, element, where);
        if (text.width > 0 && text.height > 0) {
          CheckInside(where, TurnedBox(text.x, text.y, text.width, text.height, text.rotation),
                      width, height, false);
        }
        AddColumns(text.text, layout.columns);
        read.kind = Element::Kind::kText;
        read.text = std::move(text);
      } else if (type == "barcode") {
        BarcodeElement barcode = ReadBarcode(reader, table, element, where);
        if (barcode.box_width > 0 || barcode.box_height > 0) {
          CheckInside(where, {barcode.x, barcode.y, barcode.box_width, barcode.box_height}, width,
                      height, false);
        }
        AddColumns(barcode.data, layout.columns);
        read.kind = Element::Kind::kBarcode;
        read.barcode = std::move(barcode);
      } else if (type == "line" || type == "box") {
        FillElement fill = type == "line" ? ReadLine(reader, table, element, where)
                                          : ReadBox(reader, table, element, where);
        for (const Box& box : fill.rectangles) CheckInside(where, box, width, height, false);
        read.kind = Element::Kind::kFill;
        read.fill = std::move(fill);
      } else if (type == "image") {
        ImageElement image = ReadImage(reader, table, element, where);
        CheckInside(where, {image.x, image.y, image.image.width(), image.image.height()}, width,
                    height, false);
        read.kind = Element::Kind::kImage;
        read.image = std::move(image);
      } else {
        FailLayout(reader.At(*Get(table, "type"), "element " + std::to_string(number)),
                   "type = " + Shown(type) + " is none of text, barcode, line, box and image");
      }
      while (layout.column_where.size() < layout.columns.size())
        layout.column_where.push_back(where);
      std::vector<std::string> own;
      if (read.kind == Element::Kind::kText) AddColumns(read.text.text, own);
      if (read.kind == Element::Kind::kBarcode) AddColumns(read.barcode.data, own);
      read.row_where = where;
      for (std::size_t i = 0; i < own.size(); ++i) {
        const char* joint = i == 0 ? (own.size() == 1 ? ", of the column " : ", of the columns ")
                            : i + 1 == own.size() ? " and "
                                                  : ", ";
        read.row_where += joint + Shown(own[i]);
      }
      layout.elements.push_back(std::move(read));
    }
  }
  return layout;
}

// ---- Drawing ------------------------------------------------------------------------------------

// A w x h box of the label seen unturned, its turn landing with its top left at (x, y).
platform::BytePlane Plane(Bitmap& label, int64_t x, int64_t y, int64_t w, int64_t h,
                          Rotation rotation) {
  const ptrdiff_t stride = label.width();
  std::uint8_t* at = label.data().data() + y * stride + x;
  const auto w32 = static_cast<int32_t>(w), h32 = static_cast<int32_t>(h);
  switch (rotation) {
    case Rotation::k0:
      return {at, w32, h32, 1, stride};
    case Rotation::k90:
      return {at + (h - 1), w32, h32, stride, -1};
    case Rotation::k180:
      return {at + (h - 1) * stride + (w - 1), w32, h32, -1, -stride};
    case Rotation::k270:
      return {at + (w - 1) * stride, w32, h32, -stride, 1};
  }
  return {at, w32, h32, 1, stride};
}

void Fill(Bitmap& label, const Box& box) {
  for (int64_t y = box.y; y < box.y + box.height; ++y) {
    std::uint8_t* row = label.row(static_cast<int>(y)).data();
    std::memset(row + box.x, Bitmap::kBlack, static_cast<std::size_t>(box.width));
  }
}

// Black pixels of `image` onto the label at (x, y).
void Stamp(Bitmap& label, const Bitmap& image, int64_t x, int64_t y) {
  for (int v = 0; v < image.height(); ++v) {
    const auto from = image.row(v);
    std::uint8_t* to = label.row(static_cast<int>(y + v)).data() + x;
    // Black is 0 and white all ones: black on either side stays black.
    static_assert(Bitmap::kBlack == 0 && Bitmap::kWhite == 0xFF);
    const auto width = static_cast<std::size_t>(image.width());
    std::size_t u = 0;
    for (; u + 8 <= width; u += 8) {
      std::uint64_t under, over;
      std::memcpy(&under, to + u, sizeof under);
      std::memcpy(&over, from.data() + u, sizeof over);
      under &= over;
      std::memcpy(to + u, &under, sizeof under);
    }
    for (; u < width; ++u) to[u] &= from[u];
  }
}

struct Line {
  std::u16string text;
  platform::TextInk ink;
};

// The lines of `text` at `points`: split at line ends, and with `wrap` at spaces too, so that no
// line's ink is wider than `width` where a space allows (a word wider than the box stays whole).
std::vector<Line> SetLines(const std::u16string& text, const TextElement& element, float points) {
  std::vector<Line> lines;
  auto measure = [&](const std::u16string& line) {
    return MeasureFace(line, points, element.font);
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(u'\n', start);
    const std::u16string paragraph = text.substr(start, end - start);
    if (!element.wrap) {
      lines.push_back({paragraph, measure(paragraph)});
    } else {
      std::u16string line;
      std::size_t at = 0;
      while (at <= paragraph.size()) {
        std::size_t space = paragraph.find(u' ', at);
        if (space == std::u16string::npos) space = paragraph.size();
        const std::u16string word = paragraph.substr(at, space - at);
        const std::u16string longer = line.empty() ? word : line + u' ' + word;
        const platform::TextInk ink = measure(longer);
        if (!line.empty() && ink.right - ink.left > element.width) {
          lines.push_back({line, measure(line)});
          line = word;
        } else {
          line = longer;
        }
        at = space + 1;
      }
      lines.push_back({line, measure(line)});
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

int64_t InkWidth(const platform::TextInk& ink) {
  return int64_t{ink.right} - ink.left;
}

// A text element's lines for one row, at the size that fits its box, and the box they fill.
struct SetText {
  std::vector<Line> lines;
  double points = 0.0;
  int64_t line_height = 0;
  int64_t width = 0, height = 0;  // the box, unturned
};

SetText FitText(const TextElement& element, const LabelData& data, const std::string& where,
                int dpi) {
  const std::string utf8 = Expand(element.text, data, where);
  const std::u16string text = platform::FromUtf8(utf8);
  // Points at the label's resolution, as the fonts take them at 96 pixels per inch.
  const double scale = dpi / 96.0;
  double points = element.points;
  std::vector<Line> lines;
  int64_t line_height = 0;
  int64_t widest = 0;
  while (true) {
    const auto size = static_cast<float>(points * scale);
    lines = SetLines(text, element, size);
    line_height = MeasureFace(u"Ag", size, element.font).extent.height;
    widest = 0;
    for (const Line& line : lines) widest = std::max(widest, InkWidth(line.ink));
    const bool fits =
        (element.width == 0 || widest <= element.width) &&
        (element.height == 0 || line_height * static_cast<int64_t>(lines.size()) <= element.height);
    if (fits) break;
    if (!element.shrink || points <= kMinLabelPoints) {
      FailRow(where, Shown(utf8) + " at " + Number(points) + " pt does not fit its box of " +
                         std::to_string(element.width) + " x " +
                         (element.height > 0 ? std::to_string(element.height) : "any") + " dots" +
                         (element.shrink ? "" : " (shrink = true makes it smaller)"));
    }
    points = std::max(kMinLabelPoints, points * 0.95);
  }
  const int64_t w = element.width > 0 ? element.width : std::max<int64_t>(1, widest);
  const int64_t h = element.height > 0
                        ? element.height
                        : std::max<int64_t>(1, line_height * static_cast<int64_t>(lines.size()));
  return {std::move(lines), points, line_height, w, h};
}

void DrawTextElement(Bitmap& label, const TextElement& element, const LabelData& data,
                     const std::string& where, int dpi) {
  const SetText set = FitText(element, data, where, dpi);
  const std::vector<Line>& lines = set.lines;
  const int64_t w = set.width, h = set.height, line_height = set.line_height;
  const double scale = dpi / 96.0;
  CheckInside(where, TurnedBox(element.x, element.y, w, h, element.rotation), label.width(),
              label.height(), true);
  const platform::BytePlane plane = Plane(label, element.x, element.y, w, h, element.rotation);
  const auto size = static_cast<float>(set.points * scale);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const int64_t ink = InkWidth(line.ink);
    // The ink's left edge: at the box's left, centred in it, or ending at its right.
    int64_t left = 0;
    if (element.align == Align::kCentre) left = (w - ink) / 2;
    if (element.align == Align::kRight) left = w - ink;
    DrawFace(plane, left - line.ink.left, line_height * static_cast<int64_t>(i), line.text, size,
             element.font, Bitmap::kBlack);
  }
}

// A barcode element's symbol for one row, its image and where the image's top left lands.
struct PlacedBarcode {
  Symbol symbol;
  Bitmap image;
  int64_t x = 0, y = 0;
};

PlacedBarcode PlaceBarcode(const BarcodeElement& element, const LabelData& data,
                           const std::string& where, int64_t label_width, int64_t label_height) {
  const std::string text = Expand(element.data, data, where);
  std::optional<Symbol> symbol;
  Bitmap image;
  try {
    symbol = Encode(text, element.encoding);
    image = Render(*symbol, element.rendering);
  } catch (const Error& error) {
    throw error.Reworded(where + ": " + error.what());
  }
  int64_t x = element.x, y = element.y;
  if (element.box_width > 0 || element.box_height > 0) {
    if (image.width() > element.box_width || image.height() > element.box_height) {
      FailRow(where, "the symbol of " + Shown(text) + " is " + std::to_string(image.width()) +
                         " x " + std::to_string(image.height()) + " dots, larger than its box of " +
                         std::to_string(element.box_width) + " x " +
                         std::to_string(element.box_height));
    }
    x += (element.box_width - image.width()) / 2;
    y += (element.box_height - image.height()) / 2;
  }
  CheckInside(where, {x, y, image.width(), image.height()}, label_width, label_height, true);
  return {std::move(*symbol), std::move(image), x, y};
}

void DrawBarcode(Bitmap& label, const BarcodeElement& element, const LabelData& data,
                 const std::string& where) {
  const PlacedBarcode placed = PlaceBarcode(element, data, where, label.width(), label.height());
  Stamp(label, placed.image, placed.x, placed.y);
}

void DrawElement(Bitmap& label, const Element& element, const LabelData& data, int dpi) {
  switch (element.kind) {
    case Element::Kind::kText:
      DrawTextElement(label, element.text, data, element.row_where, dpi);
      break;
    case Element::Kind::kBarcode:
      DrawBarcode(label, element.barcode, data, element.row_where);
      break;
    case Element::Kind::kFill:
      for (const Box& box : element.fill.rectangles) Fill(label, box);
      break;
    case Element::Kind::kImage:
      Stamp(label, element.image.image, element.image.x, element.image.y);
      break;
  }
}

// True for an element every row draws alike.
bool AlikeForEveryRow(const Element& element) {
  switch (element.kind) {
    case Element::Kind::kText:
      return element.text.text.fixed;
    case Element::Kind::kBarcode:
      return element.barcode.data.fixed;
    case Element::Kind::kFill:
    case Element::Kind::kImage:
      return true;
  }
  return false;
}

}  // namespace
}  // namespace library

void AppendLabelZpl(const Bitmap& label, int copies, std::vector<std::uint8_t>& out) {
  library::AppendZplLabel(label, copies, out);
}

struct Label::Data {
  library::LabelLayout layout;
  // What every row draws alike (lines, boxes, images, and texts and barcodes of no field), drawn
  // once; each row's label starts as a copy of it and draws the other elements, in their order
  // (every element only adds black, so the order of the two parts does not matter).
  Bitmap background;
  // The dots [first, last) of each row of the background between its first and its last black
  // one (none: equal), all a label copies of it onto white.
  std::vector<std::pair<int, int>> inked;
  std::vector<std::size_t> each_row;  // the elements drawn for each row
};

std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return today;
}

Label Label::FromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error(ErrorCode::kFileNotFound, Cause::kBadLayout,
                "cannot read the layout " + Shown(path.string()));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str(), path.string(), path.parent_path());
}

Label Label::FromText(std::string_view text, std::string_view name,
                      const std::filesystem::path& folder) {
  return library::AsLibraryErrors([&] {
    auto data = std::make_shared<Data>();
    data->layout = library::ReadLayout(text, std::string(name), folder);
    const library::LabelLayout& layout = data->layout;
    data->background = Bitmap(layout.width, layout.height);
    data->background.set_dpi(layout.dpi);
    for (std::size_t i = 0; i < layout.elements.size(); ++i) {
      const library::Element& element = layout.elements[i];
      if (library::AlikeForEveryRow(element)) {
        // One that cannot be drawn is left to each row, to be refused there with its row.
        try {
          library::DrawElement(data->background, element, LabelData{}, layout.dpi);
          continue;
        } catch (const Error&) {
        }
      }
      data->each_row.push_back(i);
    }
    const Bitmap& background = data->background;
    data->inked.resize(static_cast<std::size_t>(background.height()));
    for (int y = 0; y < background.height(); ++y) {
      const auto row = background.row(y);
      const auto black = [](std::uint8_t dot) { return dot != Bitmap::kWhite; };
      const auto first = std::find_if(row.begin(), row.end(), black);
      if (first == row.end()) continue;
      const auto last = std::find_if(row.rbegin(), row.rend(), black).base();
      data->inked[static_cast<std::size_t>(y)] = {static_cast<int>(first - row.begin()),
                                                  static_cast<int>(last - row.begin())};
    }
    return Label(std::move(data));
  });
}

Label::Label(std::shared_ptr<const Data> data) noexcept : d_(std::move(data)) {}
Label::Label(const Label& other) = default;
Label::Label(Label&& other) noexcept = default;
Label& Label::operator=(const Label& other) = default;
Label& Label::operator=(Label&& other) noexcept = default;
Label::~Label() = default;

int Label::width() const noexcept {
  return d_->layout.width;
}
int Label::height() const noexcept {
  return d_->layout.height;
}
int Label::dpi() const noexcept {
  return d_->layout.dpi;
}
const std::vector<std::string>& Label::columns() const noexcept {
  return d_->layout.columns;
}

void Label::Check(std::span<const std::string> header) const {
  const library::LabelLayout& layout = d_->layout;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (std::find(header.begin(), header.end(), layout.columns[i]) != header.end()) continue;
    std::string names;
    for (std::size_t j = 0; j < header.size(); ++j) names += (j > 0 ? ", " : "") + Shown(header[j]);
    library::FailLayout(layout.column_where[i], "the field {" + layout.columns[i] +
                                                    "} names no column of the CSV (" +
                                                    (names.empty() ? "none" : names) + ")");
  }
}

Bitmap Label::Draw(const LabelData& data) const {
  const library::LabelLayout& layout = d_->layout;
  return library::AsLibraryErrors([&] {
    // White, then the background's ink: most of its rows are white.
    Bitmap label(layout.width, layout.height);
    label.set_dpi(layout.dpi);
    for (int y = 0; y < layout.height; ++y) {
      const auto [first, last] = d_->inked[static_cast<std::size_t>(y)];
      if (first < last) {
        std::memcpy(label.row(y).data() + first, d_->background.row(y).data() + first,
                    static_cast<std::size_t>(last - first));
      }
    }
    for (const std::size_t i : d_->each_row) {
      library::DrawElement(label, layout.elements[i], data, layout.dpi);
    }
    return label;
  });
}

// ---- The elements one by one, for the printer's own commands (library/label_zpl.cpp) ---------

namespace library {

std::vector<RowElement> LabelAccess::Elements(const Label& label, const LabelData& data) {
  const LabelLayout& layout = label.d_->layout;
  std::vector<RowElement> out;
  out.reserve(layout.elements.size());
  for (const Element& element : layout.elements) {
    RowElement row;
    switch (element.kind) {
      case Element::Kind::kText: {
        const TextElement& text = element.text;
        const SetText set = FitText(text, data, element.row_where, layout.dpi);
        CheckInside(element.row_where,
                    TurnedBox(text.x, text.y, set.width, set.height, text.rotation), layout.width,
                    layout.height, true);
        RowText fitted;
        for (const Line& line : set.lines) fitted.lines.push_back(platform::ToUtf8(line.text));
        fitted.points = set.points;
        fitted.line_height = set.line_height;
        fitted.box = {text.x, text.y, set.width, set.height};
        fitted.align = text.align == Align::kCentre  ? RowText::Align::kCentre
                       : text.align == Align::kRight ? RowText::Align::kRight
                                                     : RowText::Align::kLeft;
        fitted.rotation = text.rotation;
        fitted.named_font = text.named_font;
        fitted.boxed = text.width > 0;
        row.kind = RowElement::Kind::kText;
        row.text.push_back(std::move(fitted));
        break;
      }
      case Element::Kind::kBarcode: {
        PlacedBarcode placed =
            PlaceBarcode(element.barcode, data, element.row_where, layout.width, layout.height);
        row.kind = RowElement::Kind::kBarcode;
        row.barcode.push_back({std::move(placed.symbol), element.barcode.encoding,
                               element.barcode.rendering, std::move(placed.image), placed.x,
                               placed.y});
        break;
      }
      case Element::Kind::kFill:
        row.kind = RowElement::Kind::kFill;
        for (const Box& box : element.fill.rectangles) {
          row.rectangles.push_back({box.x, box.y, box.width, box.height});
        }
        break;
      case Element::Kind::kImage:
        row.kind = RowElement::Kind::kImage;
        row.image = &element.image.image;
        row.x = element.image.x;
        row.y = element.image.y;
        break;
    }
    out.push_back(std::move(row));
  }
  return out;
}

void LabelAccess::DrawElement(const Label& label, std::size_t index, const LabelData& data,
                              Bitmap& onto) {
  const LabelLayout& layout = label.d_->layout;
  library::DrawElement(onto, layout.elements.at(index), data, layout.dpi);
}

}  // namespace library
}  // namespace stripemark
