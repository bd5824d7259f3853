// The middle tier's first half: digits to a Symbol, and the options' ranges.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "encoding/code_table.h"
#include "encoding/encoder.h"
#include "library/guard.h"
#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {

void Fail(int number) {
  const platform::RuntimeError error(number);
  throw Error(number, error.what());
}

}  // namespace library

namespace {

// Filled once, read by every thread.
const encoding::CodeTable& PatternTable() {
  static const encoding::CodeTable table = [] {
    encoding::CodeTable filled;
    encoding::InitCodeTables(filled);
    return filled;
  }();
  return table;
}

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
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
                     options.foreground.opaque;
  if (!valid) library::Fail(platform::err::kInvalidPropertyValue);
}

int Symbol::module_count() const noexcept {
  int count = 0;
  for (const char width : modules_) count += width - '0';
  return count;
}

Symbol Encode(std::string_view digits, OddDigits odd) {
  if (digits.empty()) library::Fail(platform::err::kInvalidCall);
  for (const char c : digits) {
    if (c < '0' || c > '9') library::Fail(platform::err::kTypeMismatch);
  }
  const bool padded = digits.size() % 2 != 0;
  if (padded && odd != OddDigits::kLeadingZero) library::Fail(platform::err::kInvalidCall);
  const std::u16string modules = library::AsLibraryErrors([&] {
    return encoding::EncodeCodeSetC(PatternTable(), std::u16string(digits.begin(), digits.end()));
  });
  return Symbol(std::string(digits), std::string(modules.begin(), modules.end()), padded);
}

}  // namespace stripemark
