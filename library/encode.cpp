// The middle tier's first half: data to a Symbol, hand-built symbols checked, and the options'
// ranges.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/code128.h"
#include "encoding/gs1.h"
#include "library/guard.h"
#include "library/text.h"
#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {

void Fail(int number) {
  const platform::RuntimeError error(number);
  throw Error(number, error.what());
}

void Fail(int number, const std::string& what) {
  throw Error(number, what);
}

}  // namespace library

namespace {

using encoding::Unit;

static_assert(kMaxGs1DataCharacters == encoding::kMaxGs1DataCharacters);

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// What a scanner reads of the units: GS for FNC1 (the first, of GS1, left out), UTF-8 for the
// rest.
std::string DataOf(std::span<const Unit> units) {
  std::string data;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == encoding::kFnc1) {
      if (i > 0) data += '\x1d';
    } else {
      library::AppendUtf8(units[i], data);
    }
  }
  return data;
}

// The code points of `text`, after refusing text that is not UTF-8 or is empty.
std::vector<char32_t> CodePoints(std::string_view text) {
  if (text.empty())
    library::Fail(platform::err::kInvalidCall,
                  "'' holds no data: a symbol needs at least one character");
  std::vector<char32_t> points;
  size_t bad = 0;
  if (!library::DecodeUtf8(text, points, bad)) {
    library::Fail(platform::err::kInvalidCall, library::Quoted(text) + " is not UTF-8: byte " +
                                                   std::to_string(bad + 1) + " does not fit");
  }
  if (points.size() > kMaxDataCharacters) {
    library::Fail(platform::err::kOverflow,
                  library::Quoted(text) + " has " + std::to_string(points.size()) +
                      " characters, more than the " + std::to_string(kMaxDataCharacters) +
                      " a symbol takes");
  }
  return points;
}

std::string ShownCharacter(char32_t c) {
  std::string utf8;
  library::AppendUtf8(c, utf8);
  return library::Quoted(utf8);
}

}  // namespace

void Validate(const Options& options) {
  const bool valid = InRange(options.module_width, kMinModuleWidth, kMaxModuleWidth) &&
                     InRange(options.bar_height, kMinBarHeight, kMaxBarHeight) &&
                     InRange(options.font_size, kMinFontSize, kMaxFontSize) &&
                     InRange(options.quiet_zone, kMinQuietZone, kMaxQuietZone) &&
                     InRange(options.dpi, kMinDpi, kMaxDpi) &&
                     InRange(static_cast<int>(options.rotation), static_cast<int>(Rotation::k0),
                             static_cast<int>(Rotation::k270)) &&
                     InRange(static_cast<int>(options.kind), static_cast<int>(DataKind::kDigits),
                             static_cast<int>(DataKind::kGs1)) &&
                     InRange(static_cast<int>(options.odd), static_cast<int>(OddDigits::kExact),
                             static_cast<int>(OddDigits::kRefuse));
  if (!valid) library::Fail(platform::err::kInvalidPropertyValue);
}

int Symbol::module_count() const noexcept {
  int count = 0;
  for (const char width : modules_) count += width - '0';
  return count;
}

Symbol::Symbol(std::string modules, std::string label) {
  const auto symbol = encoding::SymbolOfModules(modules);
  const auto units = symbol ? encoding::ReadSymbol(*symbol) : std::nullopt;
  if (!units) {
    library::Fail(platform::err::kInvalidCall,
                  "the module widths are not a Code 128 symbol (a start character, characters of "
                  "the table, the right check character and the stop pattern)");
  }
  for (const Unit unit : *units) {
    if (unit == encoding::kFnc2 || unit == encoding::kFnc3) {
      library::Fail(platform::err::kInvalidCall,
                    "the symbol carries FNC2 or FNC3, which a Symbol does not hold");
    }
  }
  std::vector<char32_t> ignored;
  size_t bad = 0;
  if (!library::DecodeUtf8(label, ignored, bad)) {
    library::Fail(platform::err::kInvalidCall, "the label " + library::Quoted(label) +
                                                   " is not UTF-8: byte " +
                                                   std::to_string(bad + 1) + " does not fit");
  }
  data_ = DataOf(*units);
  label_ = std::move(label);
  modules_ = std::move(modules);
  gs1_ = !units->empty() && units->front() == encoding::kFnc1;
}

Symbol Encode(std::string_view data, DataKind kind, OddDigits odd) {
  if (!InRange(static_cast<int>(kind), static_cast<int>(DataKind::kDigits),
               static_cast<int>(DataKind::kGs1)) ||
      !InRange(static_cast<int>(odd), static_cast<int>(OddDigits::kExact),
               static_cast<int>(OddDigits::kRefuse))) {
    library::Fail(platform::err::kInvalidPropertyValue);
  }
  // Digits as they mostly come need no decoding; anything else is read as UTF-8 and checked.
  const bool plain_digits =
      kind == DataKind::kDigits && !data.empty() && data.size() <= kMaxDataCharacters &&
      std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
  const std::vector<char32_t> points =
      plain_digits ? std::vector<char32_t>(data.begin(), data.end()) : CodePoints(data);
  std::vector<Unit> units;
  units.reserve(points.size() + 1);
  std::vector<uint8_t> symbol;
  std::string label;
  bool padded = false;
  switch (kind) {
    case DataKind::kDigits: {
      for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] < U'0' || points[i] > U'9') {
          library::Fail(platform::err::kTypeMismatch, library::Quoted(data) + " has " +
                                                          ShownCharacter(points[i]) +
                                                          " at character " + std::to_string(i + 1) +
                                                          ", which is not a digit 0 to 9");
        }
      }
      const bool odd_count = points.size() % 2 != 0;
      if (odd_count && odd == OddDigits::kRefuse) {
        library::Fail(platform::err::kInvalidCall,
                      library::Quoted(data) + " has an odd number of digits (" +
                          std::to_string(points.size()) + "), which the odd-count policy refuses");
      }
      padded = odd_count && odd == OddDigits::kLeadingZero;
      if (padded) units.push_back('0');
      units.insert(units.end(), points.begin(), points.end());
      symbol =
          odd_count && !padded ? encoding::ShortestSymbol(units) : encoding::CodeSetCSymbol(units);
      label.assign(data);
      break;
    }
    case DataKind::kText:
      for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] > 0xFF) {
          library::Fail(platform::err::kInvalidCall,
                        library::Quoted(data) + " has " + ShownCharacter(points[i]) + " (" +
                            library::CodePointName(points[i]) + ") at character " +
                            std::to_string(i + 1) +
                            ", which Code 128 cannot carry: it carries U+0000 to U+00FF");
        }
      }
      units.assign(points.begin(), points.end());
      symbol = encoding::ShortestSymbol(units);
      label = library::VisibleText(units);
      break;
    case DataKind::kGs1: {
      encoding::Gs1Data read = encoding::ReadGs1(data);
      if (!read.error.empty()) library::Fail(platform::err::kInvalidCall, read.error);
      units = std::move(read.units);
      symbol = encoding::ShortestSymbol(units);
      label = std::move(read.label);
      break;
    }
  }
  return Symbol(Symbol::Made{}, DataOf(units), std::move(label), encoding::ModulesOf(symbol),
                kind == DataKind::kGs1, padded);
}

}  // namespace stripemark
