#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "support/errors.h"

namespace stripemark::platform {
namespace {

using testing_support::ErrorOf;

std::string Shown(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// Text and the number it reads as (nothing: no number).
struct ParseCase {
  std::u16string_view text;
  std::optional<double> value;
};

constexpr ParseCase kParseCases[] = {
    {u"0", 0},
    {u"12", 12},
    {u"007", 7},
    {u"123456789", 123456789},
    {u"1234567890", 1234567890},
    {u" \t42\t ", 42},
    {u"+4", 4},
    {u"-1", -1},
    {u"1.5", 1.5},
    {u".5", 0.5},
    {u"5.", 5},
    {u"-2.25", -2.25},
    {u"1e2", 100},
    {u"1E-2", 0.01},
    {u"2D3", 2000},
    {u"1e+300", 1e300},
    {u"&HFF", 255},
    {u"&hff", 255},
    {u"&HFFFFFFFF", -1},
    {u"&H7FFFFFFF", 2147483647},
    {u"&O17", 15},
    {u"", std::nullopt},
    {u" ", std::nullopt},
    {u"-", std::nullopt},
    {u".", std::nullopt},
    {u"1e", std::nullopt},
    {u"1e+", std::nullopt},
    {u"e5", std::nullopt},
    {u"2a", std::nullopt},
    {u"1 2", std::nullopt},
    {u"--1", std::nullopt},
    {u"&H", std::nullopt},
    {u"&HG", std::nullopt},
    {u"&O8", std::nullopt},
    {u"&H100000000", std::nullopt},
    {u"1e400", std::nullopt},
    {u"\uFF11", std::nullopt},  // a full-width digit is no digit
};

TEST(NumberTextTest, ReadsTheRuntimesNumberGrammar) {
  for (const ParseCase& c : kParseCases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << Shown(c.text);
  }
}

TEST(NumberTextTest, TextToInt32) {
  const std::pair<std::u16string_view, int32_t> numbers[] = {
      {u"12", 12}, {u"07", 7},    {u"-1", -1},    {u" 3", 3},          {u"+4", 4},
      {u"2.5", 2}, {u"1e2", 100}, {u"&HFF", 255}, {u"&HFFFFFFFF", -1}, {u"&O17", 15},
  };
  for (const auto& [text, value] : numbers) {
    EXPECT_EQ(TextToInt32(text), value) << std::string(text.begin(), text.end());
  }
  for (const std::u16string_view text :
       {u"", u" ", u"2a", u"a4", u"-", u".", u"1e", u"&H", u"&HG"}) {
    EXPECT_EQ(ErrorOf([&] { TextToInt32(text); }), err::kTypeMismatch)
        << std::string(text.begin(), text.end());
  }
  EXPECT_EQ(ErrorOf([] { TextToInt32(u"3000000000"); }), err::kOverflow);
}

TEST(NumberTextTest, FormatsTheShortestTextThatReadsBack) {
  EXPECT_EQ(FormatNumber(1.5), u"1.5");
  EXPECT_EQ(FormatNumber(1e300), u"1e+300");
  EXPECT_EQ(FormatNumber(0.1f), u"0.1");
  EXPECT_EQ(FormatNumber(static_cast<double>(0.1f)), u"0.10000000149011612");
  EXPECT_EQ(FormatNumber(-3.0), u"-3");
}

TEST(NumberTextTest, FormattedNumbersReadBackAsTheSameValue) {
  for (const double value :
       {0.0, -0.5, 1.0 / 3.0, 6.02214076e23, 5e-324, std::numeric_limits<double>::max()}) {
    EXPECT_EQ(ParseNumber(FormatNumber(value)), value) << value;
  }
  for (const float value : {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max()}) {
    const std::optional<double> read = ParseNumber(FormatNumber(value));
    ASSERT_TRUE(read) << value;
    EXPECT_EQ(static_cast<float>(*read), value);
  }
}

// The one grammar of numbers: what it reads, how it is written, and out of range apart from
// not a number.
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
