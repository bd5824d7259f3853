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

}  // namespace
}  // namespace stripemark::platform
