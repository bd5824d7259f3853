// The middle tier's first half: digits to a Symbol, and the options' ranges.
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

void Validate(const Options& options) {
  const bool valid = InRange(options.module_width, kMinModuleWidth, kMaxModuleWidth) &&
                     InRange(options.bar_height, kMinBarHeight, kMaxBarHeight) &&
                     InRange(options.font_size, kMinFontSize, kMaxFontSize) &&
                     InRange(options.quiet_zone, kMinQuietZone, kMaxQuietZone) &&
                     InRange(options.dpi, kMinDpi, kMaxDpi) &&
                     InRange(static_cast<int>(options.rotation), static_cast<int>(Rotation::k0),
                             static_cast<int>(Rotation::k270));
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
