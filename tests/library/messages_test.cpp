// The messages the command and the Python module share: values shown safely, failures in words.
#include "library/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {
namespace {

TEST(ShownTest, QuotesEscapesAndCutsShort) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  };
  const Case cases[] = {
      {"", kShownBytes, "''"},
      {"labels/a.png", kShownBytes, "'labels/a.png'"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", kShownBytes,
       "'caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80'"},     // UTF-8 as it is
      {std::string("a\0b", 3), kShownBytes, "'a\\x00b'"},  // a NUL cuts nothing short
      {"\x1b[2J\r\n\t\x7f", kShownBytes, "'\\x1b[2J\\x0d\\x0a\\x09\\x7f'"},  // C0 and DEL
      {"\xC2\x9B"
       "31m",
       kShownBytes, "'\\xc2\\x9b31m'"},                    // a C1 control (CSI)
      {"\xC2\xA0", kShownBytes, "'\xC2\xA0'"},             // the first character past C1
      {"bad\xff.bmp", kShownBytes, "'bad\\xff.bmp'"},      // never in UTF-8
      {"\xC0\xAF", kShownBytes, "'\\xc0\\xaf'"},           // an overlong '/'
      {"\xED\xA0\x80", kShownBytes, "'\\xed\\xa0\\x80'"},  // a surrogate
      {"cut \xE2\x82", kShownBytes, "'cut \\xe2\\x82'"},   // cut short at the end
      {"\\x41", kShownBytes, "'\\\\x41'"},                 // a backslash cannot pass for one
      {"abcdef", 4, "'abcd...'"},
      {"abcd", 4, "'abcd'"},
      {"ab\xC3\xA9", 3, "'ab...'"},  // never inside a character
      {std::string(1000, 'x'), kShownBytes, "'" + std::string(kShownBytes, 'x') + "...'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.text, c.limit), c.shown) << c.shown;
}

// The library's words for bad data, and the caller's words for the settings they point to.
TEST(DescribeDataTest, NamesWhatIsWrongWithTheData) {
  struct Case {
    std::string data;
    DataKind kind;
    OddDigits odd;
    int number;
    std::string text;
  };
  const Case cases[] = {
      {"12a4", DataKind::kDigits, OddDigits::kExact, 13,
       "'12a4': character 3, 'a', is not a digit 0 to 9 (--text draws text)"},
      {"1\xC3\xA9", DataKind::kDigits, OddDigits::kExact, 13,
       "'1\xC3\xA9': character 2, '\xC3\xA9', is not a digit 0 to 9 (--text draws text)"},
      {"\xD9\xA1\xD9\xA2x", DataKind::kDigits, OddDigits::kExact, 13,
       "'\xD9\xA1\xD9\xA2x': character 1, '\xD9\xA1', is not a digit 0 to 9 (--text draws text)"},
      {"12\xff", DataKind::kDigits, OddDigits::kExact, 13,
       "'12\\xff': character 3, '\\xff', is not a digit 0 to 9 (--text draws text)"},
      {"", DataKind::kDigits, OddDigits::kExact, 5,
       "'' holds no digits: a symbol needs at least one"},
      {"123", DataKind::kDigits, OddDigits::kRefuse, 5,
       "'123' has an odd number of digits (refused by --odd refuse)"},
      {std::string(1001, '9'), DataKind::kDigits, OddDigits::kLeadingZero, 6,
       "'" + std::string(kShownBytes, '9') +
           "...' has 1001 digits, more than the 1000 a symbol takes"},
      {"", DataKind::kText, OddDigits::kExact, 5,
       "'' holds no text: a symbol needs at least one character"},
      {"ab\xff", DataKind::kText, OddDigits::kExact, 5,
       "'ab\\xff': character 3, '\\xff', is not UTF-8"},
      {"Größe 日本", DataKind::kText, OddDigits::kRefuse, 5,
       "'Größe 日本': character 7, '日' (U+65E5), is not a character Code 128 carries (U+0000 "
       "to U+00FF)"},
      {std::string(1001, 'a'), DataKind::kText, OddDigits::kExact, 6,
       "'" + std::string(kShownBytes, 'a') +
           "...' has 1001 characters, more than the 1000 a symbol takes"},
      {"(01)09501101530004", DataKind::kGs1, OddDigits::kExact, 5,
       "AI (01) GTIN: the check digit of '09501101530004' is 4, expected 3"},
      {"(10)\xff", DataKind::kGs1, OddDigits::kExact, 5, "'(10)\\xff' is not UTF-8 from byte 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Options options;
    options.kind = c.kind;
    options.odd = c.odd;
    try {
      EncodeDescribed(c.data, options, {.refusal = "--odd refuse", .text = "--text"});
      ADD_FAILURE() << "encoded";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), c.number);
      EXPECT_EQ(std::string(error.what()), c.text);
    }
  }
  Options refusing;
  refusing.odd = OddDigits::kRefuse;
  EXPECT_EQ(EncodeDescribed("1234", refusing, {"x", "y"}).modules(), Encode("1234").modules());
}

TEST(DescribeWriteFailureTest, SaysWhyInWords) {
  EXPECT_EQ(DescribeWriteFailure(platform::err::kPathNotFound, "nope/x.png"),
            "the folder 'nope' does not exist");
  EXPECT_EQ(DescribeWriteFailure(platform::err::kPathNotFound, "/a/b/c.bmp"),
            "the folder '/a/b' does not exist");
  EXPECT_EQ(DescribeWriteFailure(platform::err::kPathFileAccessError, "/"), "it is a folder");
  EXPECT_EQ(DescribeWriteFailure(platform::err::kPathFileAccessError, std::string(5000, 'a')),
            "the path or a name in it is too long");
  EXPECT_EQ(DescribeWriteFailure(platform::err::kDiskFull, "x.png"), "the disk is full");
  EXPECT_EQ(DescribeWriteFailure(platform::err::kPermissionDenied, "x.png"),
            "permission denied (the file or its folder may not be written)");
  EXPECT_EQ(OutOfRange("module_width", "0", 1, 16), "module_width=0 is outside 1 to 16");
}

}  // namespace
}  // namespace stripemark::library
