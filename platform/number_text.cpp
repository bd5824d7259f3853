#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/arith.h"
#include "platform/error.h"

namespace stripemark::platform {
namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

using Status = NumberReading::Status;

NumberReading Found(NumberForm form, double value) {
  return NumberReading{Status::kNumber, form, value};
}
NumberReading NotANumber() {
  return NumberReading{};
}
NumberReading OutOfRange(NumberForm form) {
  return NumberReading{Status::kOutOfRange, form, 0};
}

// "&H1F" or "&O17": an integer of up to 32 bits, taken as signed (so "&HFFFFFFFF" is -1).
NumberReading ReadRadix(std::u16string_view text) {
  const char16_t marker = text[1] | 0x20;
  const unsigned radix = marker == u'h' ? 16 : marker == u'o' ? 8 : 0;
  if (radix == 0 || text.size() == 2) return NotANumber();
  uint64_t value = 0;
  bool too_wide = false;
  for (const char16_t c : text.substr(2)) {
    const char16_t lower = c | 0x20;
    unsigned digit = 0;
    if (IsDigit(c)) {
      digit = c - u'0';
    } else if (lower >= u'a' && lower <= u'f') {
      digit = lower - u'a' + 10;
    } else {
      return NotANumber();
    }
    if (digit >= radix) return NotANumber();
    if (!too_wide) value = value * radix + digit;
    too_wide = too_wide || value > 0xFFFFFFFFu;
  }
  if (too_wide) return OutOfRange(NumberForm::kRadix);
  return Found(NumberForm::kRadix,
               static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value))));
}

}  // namespace

NumberReading ReadNumber(std::u16string_view text) {
  text = Trim(text);
  if (text.size() >= 2 && text[0] == u'&') return ReadRadix(text);
  // Plain digits, the common case, need no C library.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char16_t c) { return IsDigit(c); })) {
    int32_t value = 0;
    for (const char16_t c : text) value = value * 10 + (c - u'0');
    return Found(NumberForm::kInteger, value);
  }
  // Check the grammar on the 16-bit text, then let the C library read the ASCII copy.
  std::string ascii;
  size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    ascii += static_cast<char>(text[i++]);
  size_t digits = 0;
  NumberForm form = NumberForm::kInteger;
  while (i < text.size() && IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++digits;
  if (i < text.size() && text[i] == u'.') {
    form = NumberForm::kReal;
    ascii += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++digits;
  }
  if (digits == 0) return NotANumber();
  if (i < text.size() && (text[i] | 0x20) != u'e' && (text[i] | 0x20) != u'd') return NotANumber();
  if (i < text.size()) {
    form = NumberForm::kReal;
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
      ascii += static_cast<char>(text[i++]);
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i]))
      ascii += static_cast<char>(text[i++]), ++exponent_digits;
    if (exponent_digits == 0 || i != text.size()) return NotANumber();
  }
  const double value = std::strtod(ascii.c_str(), nullptr);
  if (std::isinf(value)) return OutOfRange(form);
  return Found(form, value);
}

std::optional<double> ParseNumber(std::u16string_view text) {
  const NumberReading reading = ReadNumber(text);
  if (reading.status != Status::kNumber) return std::nullopt;
  return reading.value;
}

int32_t TextToInt32(std::u16string_view text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value) Raise(err::kTypeMismatch);
  return ToInt32(*value);
}

namespace {

template <typename Real>
std::u16string Format(Real value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, result.ptr);
}

}  // namespace

std::u16string FormatNumber(double value) {
  return Format(value);
}
std::u16string FormatNumber(float value) {
  return Format(value);
}

}  // namespace stripemark::platform
