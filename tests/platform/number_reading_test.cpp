// The one grammar of numbers: what it reads, how it is written, and out of range apart from not a
// number.
#include <gtest/gtest.h>

#include <string>

#include "platform/number_text.h"

namespace stripemark::platform {
namespace {

using Status = NumberReading::Status;

TEST(ReadNumberTest, ReadsTheValueTheFormAndWhetherItIsInRange) {
  struct Case {
    std::u16string text;
    Status status;
    NumberForm form;
    double value;
  };
  const Case cases[] = {
      {u"12", Status::kNumber, NumberForm::kInteger, 12},
      {u"010", Status::kNumber, NumberForm::kInteger, 10},  // decimal, never octal
      {u"08", Status::kNumber, NumberForm::kInteger, 8},
      {u"0000000000000000000010", Status::kNumber, NumberForm::kInteger, 10},
      {u" -5\t", Status::kNumber, NumberForm::kInteger, -5},
      {u"+7", Status::kNumber, NumberForm::kInteger, 7},
      {u"99999999999999999999", Status::kNumber, NumberForm::kInteger, 1e20},
      {u"1.5", Status::kNumber, NumberForm::kReal, 1.5},
      {u".5", Status::kNumber, NumberForm::kReal, 0.5},
      {u"1e3", Status::kNumber, NumberForm::kReal, 1000},
      {u"2D2", Status::kNumber, NumberForm::kReal, 200},
      {u"&H1F", Status::kNumber, NumberForm::kRadix, 31},
      {u"&o17", Status::kNumber, NumberForm::kRadix, 15},
      {u"&HFFFFFFFF", Status::kNumber, NumberForm::kRadix, -1},
      {u"1e400", Status::kOutOfRange, NumberForm::kReal, 0},
      {u"-1D999", Status::kOutOfRange, NumberForm::kReal, 0},
      {u"&H1FFFFFFFF", Status::kOutOfRange, NumberForm::kRadix, 0},
      {u"&H1FFFFFFFFFFFFFFFFFFFF", Status::kOutOfRange, NumberForm::kRadix, 0},
      {u"", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"  ", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"abc", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"1e", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"1e40x", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"&HG", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"&O8", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"&H", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"-&H10", Status::kNotANumber, NumberForm::kInteger, 0},
      {u"1 2", Status::kNotANumber, NumberForm::kInteger, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const NumberReading reading = ReadNumber(c.text);
    EXPECT_EQ(reading.status, c.status);
    if (c.status == Status::kNotANumber) continue;
    EXPECT_EQ(reading.form, c.form);
    if (c.status == Status::kNumber) {
      EXPECT_EQ(reading.value, c.value);
    }
    EXPECT_EQ(ParseNumber(c.text).has_value(), c.status == Status::kNumber);
  }
}

}  // namespace
}  // namespace stripemark::platform
