#include "encoding/ean_upc.h"

#include <array>

#include "encoding/gs1.h"

namespace stripemark::encoding {
namespace {

// The symbol characters of set A (odd parity) as space, bar, space, bar widths, by digit; set B
// (even parity) is each read backwards, and set C (the right half) the same widths as A, bar
// first.
constexpr std::array<std::string_view, 10> kSetA = {
    "3211",  // 0
    "2221",  // 1
    "2122",  // 2
    "1411",  // 3
    "1132",  // 4
    "1231",  // 5
    "1114",  // 6
    "1312",  // 7
    "1213",  // 8
    "3112",  // 9
};

// EAN-13: the sets of the left half's six characters, by the first digit (which has no character
// of its own).
constexpr std::array<std::string_view, 10> kEan13Sets = {
    "AAAAAA",  // 0 (UPC-A)
    "AABABB",  // 1
    "AABBAB",  // 2
    "AABBBA",  // 3
    "ABAABB",  // 4
    "ABBAAB",  // 5
    "ABBBAA",  // 6
    "ABABAB",  // 7
    "ABABBA",  // 8
    "ABBABA",  // 9
};

// UPC-E of number system 0: the sets of its six characters, by the check digit (which has no
// character of its own); number system 1 takes A for B and B for A. The last five of each are
// also the sets of the five-digit add-on, by its own check value.
constexpr std::array<std::string_view, 10> kUpcESets = {
    "BBBAAA",  // 0
    "BBABAA",  // 1
    "BBAABA",  // 2
    "BBAAAB",  // 3
    "BABBAA",  // 4
    "BAABBA",  // 5
    "BAAABB",  // 6
    "BABABA",  // 7
    "BABAAB",  // 8
    "BAABAB",  // 9
};

// The two-digit add-on: the sets of its characters, by its value modulo 4.
constexpr std::array<std::string_view, 4> kAddOn2Sets = {
    "AA",  // 0
    "AB",  // 1
    "BA",  // 2
    "BB",  // 3
};

constexpr std::string_view kNormalGuard = "111";    // bar, space, bar
constexpr std::string_view kCentreGuard = "11111";  // space, bar, space, bar, space
constexpr std::string_view kUpcEGuard = "111111";   // space, bar, space, bar, space, bar
constexpr std::string_view kAddOnGuard = "112";     // bar, space, bar
constexpr std::string_view kAddOnDelimiter = "11";  // space, bar
constexpr int kCharacterModules = 7;

struct Layout {
  std::string_view name;
  size_t digits;  // with the check digit
  int quiet_left;
  int quiet_right;
  int addon_gap;  // 0: no add-on
};

constexpr Layout LayoutOf(EanUpc symbology) {
  switch (symbology) {
    case EanUpc::kEan13:
      return {"EAN-13", 13, 11, 7, 7};
    case EanUpc::kEan8:
      return {"EAN-8", 8, 7, 7, 0};
    case EanUpc::kUpcA:
      return {"UPC-A", 12, 9, 9, 9};
    default:
      return {"UPC-E", 8, 9, 7, 9};
  }
}

// Builds the elements of a symbol, keeping the flags of its extended bars.
class Elements {
 public:
  Elements(std::vector<uint8_t>& widths, std::vector<bool>* extended)
      : widths_(widths), extended_(extended) {}

  void Append(std::string_view widths, bool extended) {
    for (const char w : widths) {
      // Bars at even indices: only they are extended.
      const bool bar = widths_.size() % 2 == 0;
      widths_.push_back(static_cast<uint8_t>(w - '0'));
      if (extended_ != nullptr) extended_->push_back(extended && bar);
    }
  }
  void Character(char digit, char set, bool extended) {
    const std::string_view a = kSetA[static_cast<size_t>(digit - '0')];
    char widths[4];
    for (size_t i = 0; i < 4; ++i) widths[i] = set == 'B' ? a[3 - i] : a[i];
    Append({widths, 4}, extended);
  }

 private:
  std::vector<uint8_t>& widths_;
  std::vector<bool>* extended_;
};

// The digits of `value` checked, or the check digit appended: `digits` is the count with it.
std::string WithCheckDigit(std::string_view value, size_t digits) {
  if (value.size() == digits - 1) return std::string(value) + Gs1CheckDigit(value);
  const char expected = Gs1CheckDigit(value.substr(0, digits - 1));
  if (value.back() != expected) RefuseCheckDigit(value, value.back(), expected);
  return std::string(value);
}

void RequireDigits(std::string_view value, size_t offset, std::string_view whole) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') RefuseCharacter(whole, offset + i, "a digit");
  }
}

Glyph Cell(char c, int left, int right, TextLine line) {
  return {c, left, right, line};
}

// The number and the add-on after its ' ' or '+', each refused where it has a character other
// than a digit.
struct Parts {
  std::string_view main;
  std::string_view addon;
  bool has_addon = false;
};

Parts SplitAtAddOn(std::string_view data) {
  const size_t split = data.find_first_of(" +");
  Parts parts;
  parts.main = data.substr(0, split);
  parts.has_addon = split != std::string_view::npos;
  if (parts.has_addon) parts.addon = data.substr(split + 1);
  RequireDigits(parts.main, 0, data);
  if (parts.has_addon) RequireDigits(parts.addon, split + 1, data);
  return parts;
}

// UPC-E's 8 digits, from its own 7 or 8 or from the 11 or 12 of the UPC-A it suppresses.
std::string UpcEDigits(std::string_view main) {
  if (main.size() == 11 || main.size() == 12) return SuppressUpcA(main);
  if (main.size() != 7 && main.size() != 8) {
    RefuseLength("UPC-E",
                 "7 or 8 digits (number system 0 or 1 first), or the 11 or 12 of the UPC-A it "
                 "suppresses",
                 main);
  }
  // Some UPC-E stand for a UPC-A that another UPC-E carries by the rules of suppression; only
  // that one is printed.
  const std::string upc_a = ExpandUpcE(main);
  std::string digits = SuppressUpcA(upc_a);
  if (digits.compare(0, 7, main.substr(0, 7)) != 0) RefuseUnsuppressedUpcE(main, upc_a, digits);
  return digits;
}

// The main symbol's digits, check digit included.
std::string MainDigits(EanUpc symbology, const Layout& layout, std::string_view main) {
  if (symbology == EanUpc::kUpcE) return UpcEDigits(main);
  if (main.size() != layout.digits && main.size() != layout.digits - 1) {
    RefuseLength(
        layout.name,
        std::to_string(layout.digits - 1) + " or " + std::to_string(layout.digits) + " digits",
        main);
  }
  return WithCheckDigit(main, layout.digits);
}

// UPC-E's six characters, whose sets carry its number system and check digit, and its guard.
void AppendUpcECharacters(Elements& elements, const std::string& d) {
  const std::string_view sets = kUpcESets[static_cast<size_t>(d[7] - '0')];
  for (size_t i = 0; i < 6; ++i) {
    const char set = d[0] == '0' ? sets[i] : (sets[i] == 'A' ? 'B' : 'A');
    elements.Character(d[1 + i], set, false);
  }
  elements.Append(kUpcEGuard, true);
}

// The two halves of EAN-13, EAN-8 and UPC-A either side of the centre guard, and the right
// guard.
void AppendEanHalves(Elements& elements, EanUpc symbology, const std::string& d) {
  // EAN-13's first digit is carried by the sets of the left half; UPC-A is EAN-13 with a first
  // digit 0, and EAN-8 has all of its left half in set A.
  const std::string ean = symbology == EanUpc::kUpcA ? "0" + d : d;
  const size_t first = symbology == EanUpc::kEan8 ? 0 : 1;
  const size_t half = (ean.size() - first) / 2;
  const std::string_view sets =
      symbology == EanUpc::kEan8 ? "AAAA" : kEan13Sets[static_cast<size_t>(ean[0] - '0')];
  const bool upc_a = symbology == EanUpc::kUpcA;
  for (size_t i = 0; i < half; ++i) {
    elements.Character(ean[first + i], sets[i], upc_a && i == 0);
  }
  elements.Append(kCentreGuard, true);
  for (size_t i = 0; i < half; ++i) {
    // Set C: set A's widths from a bar.
    elements.Append(kSetA[static_cast<size_t>(ean[first + half + i] - '0')],
                    upc_a && i + 1 == half);
  }
  elements.Append(kNormalGuard, true);
}

// The main symbol's elements and their flags, from its left guard to its right guard.
void AppendMainElements(EanUpcSymbol& symbol) {
  // EAN-13's 59 elements are the most: guards of 3, 5 and 3, and twelve characters of 4.
  constexpr size_t kMostElements = 3 + 6 * 4 + 5 + 6 * 4 + 3;
  symbol.elements.reserve(kMostElements);
  symbol.extended.reserve(kMostElements);
  Elements elements(symbol.elements, &symbol.extended);
  elements.Append(kNormalGuard, true);
  if (symbol.symbology == EanUpc::kUpcE) {
    AppendUpcECharacters(elements, symbol.digits);
  } else {
    AppendEanHalves(elements, symbol.symbology, symbol.digits);
  }
}

// The modules of a run of elements.
int TotalWidth(const std::vector<uint8_t>& elements) {
  int modules = 0;
  for (const uint8_t w : elements) modules += w;
  return modules;
}

// Where the main symbol and the add-on end, in modules from the drawing's left edge.
struct Ends {
  int symbol = 0;  // just after the right guard's last bar
  int bars = 0;    // just after the last bar of all: the add-on's, or the right guard's
};

// The quiet zones, the add-on's place and the width of the drawing.
Ends PlaceInDrawing(EanUpcSymbol& symbol, const Layout& layout) {
  symbol.quiet_left = layout.quiet_left;
  symbol.symbol_left = layout.quiet_left;
  Ends ends;
  ends.symbol = symbol.symbol_left + TotalWidth(symbol.elements);
  ends.bars = ends.symbol;
  if (!symbol.addon.empty()) {
    symbol.addon_left = ends.symbol + layout.addon_gap;
    ends.bars = symbol.addon_left + TotalWidth(symbol.addon_elements);
    symbol.quiet_right = kAddOnQuietZone;
  } else {
    symbol.quiet_right = layout.quiet_right;
  }
  symbol.width = ends.bars + symbol.quiet_right;
  return ends;
}

// The main symbol's digits: each under its own character, and those without one outside the
// guards.
void PlaceMainDigits(EanUpcSymbol& symbol, const Ends& ends) {
  const std::string& d = symbol.digits;
  std::vector<Glyph>& text = symbol.text;
  const int left = symbol.symbol_left;
  const int end = ends.symbol;
  const int guard = static_cast<int>(kNormalGuard.size());
  const auto under = [&](char c, int character_left) {
    text.push_back(Cell(c, character_left, character_left + kCharacterModules, TextLine::kBelow));
  };
  const auto small_left = [&](char c) {
    text.push_back(Cell(c, left - 6, left - 1, TextLine::kBelowSmall));
  };
  const auto small_right = [&](char c) {
    text.push_back(Cell(c, end + 1, end + 6, TextLine::kBelowSmall));
  };
  const int right_half =
      left + guard + 6 * kCharacterModules + static_cast<int>(kCentreGuard.size());
  switch (symbol.symbology) {
    case EanUpc::kEan13:
      text.push_back(Cell(d[0], left - 8, left - 1, TextLine::kBelow));
      for (int i = 0; i < 6; ++i) under(d[1 + i], left + guard + i * kCharacterModules);
      for (int i = 0; i < 6; ++i) under(d[7 + i], right_half + i * kCharacterModules);
      break;
    case EanUpc::kEan8: {
      const int right8 =
          left + guard + 4 * kCharacterModules + static_cast<int>(kCentreGuard.size());
      for (int i = 0; i < 4; ++i) under(d[i], left + guard + i * kCharacterModules);
      for (int i = 0; i < 4; ++i) under(d[4 + i], right8 + i * kCharacterModules);
      break;
    }
    case EanUpc::kUpcA:
      small_left(d[0]);
      for (int i = 1; i < 6; ++i) under(d[i], left + guard + i * kCharacterModules);
      for (int i = 0; i < 5; ++i) under(d[6 + i], right_half + i * kCharacterModules);
      small_right(d[11]);
      break;
    case EanUpc::kUpcE:
      small_left(d[0]);
      for (int i = 0; i < 6; ++i) under(d[1 + i], left + guard + i * kCharacterModules);
      small_right(d[7]);
      break;
  }
}

// The light margin indicators: '<' left of EAN-8, '>' right of EAN-13 and EAN-8, above an
// add-on's quiet zone when there is one. UPC-A and UPC-E have none.
void PlaceMarginIndicators(EanUpcSymbol& symbol, const Ends& ends) {
  if (symbol.symbology == EanUpc::kUpcA || symbol.symbology == EanUpc::kUpcE) return;
  std::vector<Glyph>& text = symbol.text;
  if (symbol.symbology == EanUpc::kEan8) {
    text.insert(text.begin(), Cell('<', 1, symbol.symbol_left - 1, TextLine::kBelow));
  }
  if (!symbol.addon.empty()) {
    text.push_back(Cell('>', ends.bars + 1, symbol.width - 1, TextLine::kAbove));
  } else {
    text.push_back(Cell('>', ends.symbol + 1, symbol.width - 1, TextLine::kBelow));
  }
}

// The add-on's digits, above its bars. Its guard is 4 modules, each character 7 and each
// delimiter 2.
void PlaceAddOnDigits(EanUpcSymbol& symbol) {
  for (size_t i = 0; i < symbol.addon.size(); ++i) {
    const int at = symbol.addon_left + 4 + static_cast<int>(i) * (kCharacterModules + 2);
    symbol.text.push_back(Cell(symbol.addon[i], at, at + kCharacterModules, TextLine::kAbove));
  }
}

}  // namespace

std::string_view NameOf(EanUpc symbology) {
  return LayoutOf(symbology).name;
}

std::string ExpandUpcE(std::string_view upc_e) {
  RequireDigits(upc_e, 0, upc_e);
  if (upc_e.size() != 7 && upc_e.size() != 8) {
    RefuseLength("UPC-E", "7 or 8 digits, number system first", upc_e);
  }
  if (upc_e[0] != '0' && upc_e[0] != '1') RefuseNumberSystem(upc_e);
  const std::string_view d = upc_e.substr(1, 6);
  std::string maker, item;
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      maker = {d[0], d[1], d[5], '0', '0'};
      item = {'0', '0', d[2], d[3], d[4]};
      break;
    case '3':
      maker = {d[0], d[1], d[2], '0', '0'};
      item = {'0', '0', '0', d[3], d[4]};
      break;
    case '4':
      maker = {d[0], d[1], d[2], d[3], '0'};
      item = {'0', '0', '0', '0', d[4]};
      break;
    default:
      maker = std::string(d.substr(0, 5));
      item = {'0', '0', '0', '0', d[5]};
  }
  const std::string upc_a = upc_e[0] + maker + item;
  const char check = Gs1CheckDigit(upc_a);
  if (upc_e.size() == 8 && upc_e[7] != check) RefuseCheckDigit(upc_e, upc_e[7], check);
  return upc_a + check;
}

std::string SuppressUpcA(std::string_view upc_a) {
  RequireDigits(upc_a, 0, upc_a);
  if (upc_a.size() != 11 && upc_a.size() != 12) RefuseLength("UPC-A", "11 or 12 digits", upc_a);
  const std::string full = WithCheckDigit(upc_a, 12);
  if (full[0] != '0' && full[0] != '1') RefuseSuppression(full, "", "");
  const std::string_view maker = std::string_view(full).substr(1, 5);
  const std::string_view item = std::string_view(full).substr(6, 5);
  std::string six;
  if (maker.substr(3) == "00" && maker[2] <= '2' && item.substr(0, 2) == "00") {
    six = {maker[0], maker[1], item[2], item[3], item[4], maker[2]};
  } else if (maker.substr(3) == "00" && item.substr(0, 3) == "000") {
    six = {maker[0], maker[1], maker[2], item[3], item[4], '3'};
  } else if (maker[4] == '0' && item.substr(0, 4) == "0000") {
    six = {maker[0], maker[1], maker[2], maker[3], item[4], '4'};
  } else if (item.substr(0, 4) == "0000" && item[4] >= '5') {
    six = std::string(maker) + item[4];
  } else {
    RefuseSuppression(full, maker, item);
  }
  return full[0] + six + full[11];
}

std::vector<uint8_t> AddOnElements(std::string_view digits) {
  RequireDigits(digits, 0, digits);
  if (digits.size() != 2 && digits.size() != 5) {
    RefuseLength("an add-on", "2 or 5 digits", digits);
  }
  std::string_view sets;
  if (digits.size() == 2) {
    sets = kAddOn2Sets[static_cast<size_t>(((digits[0] - '0') * 10 + (digits[1] - '0')) % 4)];
  } else {
    int sum = 0;
    for (size_t i = 0; i < 5; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 9);
    sets = kUpcESets[static_cast<size_t>(sum % 10)].substr(1);
  }
  std::vector<uint8_t> widths;
  Elements elements(widths, nullptr);
  elements.Append(kAddOnGuard, false);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) elements.Append(kAddOnDelimiter, false);
    elements.Character(digits[i], sets[i], false);
  }
  return widths;
}

EanUpcSymbol EncodeEanUpc(EanUpc symbology, std::string_view data, bool margin_indicators) {
  const Layout layout = LayoutOf(symbology);
  const Parts parts = SplitAtAddOn(data);
  EanUpcSymbol symbol;
  symbol.symbology = symbology;
  symbol.digits = MainDigits(symbology, layout, parts.main);
  if (parts.has_addon) {
    if (layout.addon_gap == 0) RefuseAddOn(data, layout.name);
    symbol.addon_elements = AddOnElements(parts.addon);
    symbol.addon = std::string(parts.addon);
  }
  AppendMainElements(symbol);
  const Ends ends = PlaceInDrawing(symbol, layout);
  PlaceMainDigits(symbol, ends);
  PlaceAddOnDigits(symbol);
  if (margin_indicators) PlaceMarginIndicators(symbol, ends);
  return symbol;
}

}  // namespace stripemark::encoding
