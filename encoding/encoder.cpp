#include "encoding/encoder.h"

#include <cstdint>

#include "platform/arith.h"
#include "platform/error.h"
#include "platform/number_text.h"

namespace stripemark::encoding {

using platform::AddDouble;
using platform::AddInt16;
using platform::DivDouble;
using platform::MulInt16;
using platform::ToInt16;
using platform::ToInt32;

std::u16string EncodeCodeSetC(const CodeTable& table, std::u16string digits) {
  int16_t count = ToInt16(static_cast<double>(digits.size()));
  if (count % 2 != 0) {
    digits.insert(digits.begin(), u'0');
    count = AddInt16(count, 1);
  }
  std::u16string result;
  result.reserve(static_cast<size_t>(count / 2 + 2) * kPatternLength + kStopPattern.size());
  result += table[kStartC];
  int32_t total = kStartC;
  for (int32_t i = 1; i <= count; i += 2) {
    const std::u16string_view pair(digits.data() + (i - 1), 2);
    const int16_t value = ToInt16(platform::TextToInt32(pair));
    if (value < kFirstSymbolValue || value > kLastSymbolValue) {
      platform::Raise(platform::err::kSubscriptOutOfRange);
    }
    result += table[value];
    const int16_t weighted = MulInt16(static_cast<int16_t>(i + 1), value);
    total = ToInt32(AddDouble(DivDouble(weighted, 2.0), total));
  }
  result += table[total % 103];
  result += kStopPattern;
  return result;
}

}  // namespace stripemark::encoding
