// The middle tier's first half: data to a Symbol, hand-built symbols checked, and the options'
// ranges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/code128.h"
#include "encoding/gs1.h"
#include "library/guard.h"
#include "library/messages.h"
#include "library/text.h"
#include "platform/error.h"
#include "platform/text.h"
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
    } else {
      platform::AppendUtf8(data, units[i]);
    }
  }
  return data;
}

[[noreturn]] void TooLong(std::string_view data, size_t count, const char* what) {
  library::Fail(platform::err::kOverflow,
                library::Shown(data) + " has " + std::to_string(count) + " " + what +
                    ", more than the " + std::to_string(kMaxDataCharacters) + " a symbol takes");
}

// The digits as units, after refusing no digits, a character that is not a digit and more
// digits than a symbol takes.
std::vector<encoding::Unit> DigitsOf(std::string_view data) {
  if (data.empty()) {
    library::Fail(platform::err::kInvalidCall, "'' holds no digits: a symbol needs at least one");
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (!encoding::IsDigit(static_cast<unsigned char>(data[i]))) {
      // Every character before it is a digit, one byte each.
      library::Fail(platform::err::kTypeMismatch,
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
    library::Fail(platform::err::kInvalidCall,
                  "'' holds no text: a symbol needs at least one character");
  }
  std::vector<encoding::Unit> units;
  units.reserve(data.size());
  for (size_t i = 0; i < data.size();) {
    const size_t at = i;
    const std::string position = std::to_string(units.size() + 1);
    const std::optional<char32_t> c = platform::NextUtf8CodePoint(data, i);
    if (!c) {
      library::Fail(platform::err::kInvalidCall, library::Shown(data) + ": character " + position +
                                                     ", " + library::Shown(data.substr(at, 1)) +
                                                     ", is not UTF-8");
    }
    if (*c > 0xFF) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*c));
      library::Fail(platform::err::kInvalidCall,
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

int FontSizeOf(const Options& options) {
  if (options.font_size != kAutoFontSize) return options.font_size;
  return DefaultFontSize(ToDots(options.module_width, options.dpi).value_or(1), options.dpi);
}

DrawnSizes SizesOf(const Options& options) {
  DrawnSizes sizes;
  // Sizes and dpi first: the sizes are taken at the resolution.
  if (!InRange(options.dpi, kMinDpi, kMaxDpi)) library::Fail(platform::err::kInvalidPropertyValue);
  const std::optional<int> module = ToDots(options.module_width, options.dpi);
  const std::optional<int> bar = ToDots(options.bar_height, options.dpi);
  const bool valid = module && InRange(*module, kMinModuleWidth, kMaxModuleWidth) && bar &&
                     InRange(*bar, kMinBarHeight, kMaxBarHeight) &&
                     (options.font_size == kAutoFontSize ||
                      InRange(options.font_size, kMinFontSize, kMaxFontSize));
  if (!valid) library::Fail(platform::err::kInvalidPropertyValue);
  sizes.module_width = *module;
  sizes.bar_height = *bar;
  sizes.dpi = options.dpi > 0 ? options.dpi : kScreenDpi;
  sizes.font_size = FontSizeOf(options);
  if (options.label && LabelEm(sizes.font_size, sizes.dpi) > kMaxLabelEm) {
    library::Fail(platform::err::kInvalidPropertyValue);
  }
  return sizes;
}

void Validate(const Options& options) {
  SizesOf(options);
  const bool valid = InRange(options.quiet_zone, kMinQuietZone, kMaxQuietZone) &&
                     InRange(static_cast<int>(options.rotation), static_cast<int>(Rotation::k0),
                             static_cast<int>(Rotation::k270)) &&
                     options.foreground.opaque &&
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
  for (const encoding::Unit unit : *units) {
    if (unit == encoding::kFnc2 || unit == encoding::kFnc3) {
      library::Fail(platform::err::kInvalidCall,
                    "the symbol carries FNC2 or FNC3, which a Symbol does not hold");
    }
  }
  if (const std::optional<size_t> bad = platform::FirstInvalidUtf8(label)) {
    library::Fail(platform::err::kInvalidCall, "the label " + library::Shown(label) +
                                                   " is not UTF-8 from byte " +
                                                   std::to_string(*bad + 1));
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
  std::vector<encoding::Unit> units;
  std::vector<uint8_t> symbol;
  std::string label;
  bool padded = false;
  switch (kind) {
    case DataKind::kDigits: {
      units = DigitsOf(data);
      const bool odd_count = units.size() % 2 != 0;
      if (odd_count && odd == OddDigits::kRefuse) {
        library::Fail(platform::err::kInvalidCall,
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
        library::Fail(platform::err::kInvalidCall,
                      library::Shown(data) + " is not UTF-8 from byte " + std::to_string(*bad + 1));
      }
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
