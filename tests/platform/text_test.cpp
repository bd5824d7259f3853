#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace stripemark::platform {
namespace {

// Bytes and what they read as: the UTF-16 text (every byte that begins no valid sequence a
// U+FFFD of its own) and the offset of the first such byte.
struct Utf8Case {
  const char* name;
  std::string_view bytes;
  std::u16string_view text;
  std::optional<std::size_t> first_invalid;
};

constexpr Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", std::nullopt},
    {"ascii", "12 ab", u"12 ab", std::nullopt},
    {"two bytes", "\xC3\xA9", u"\u00E9", std::nullopt},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", std::nullopt},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", std::nullopt},
    {"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", std::nullopt},
    {"nul inside", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3), std::nullopt},
    {"stray continuation", "a\x80z", u"a\uFFFDz", 1},
    {"lead byte FF", "ab\xFF", u"ab\uFFFD", 2},
    {"cut short at the end", "x\xE2\x82", u"x\uFFFD\uFFFD", 1},
    {"missing continuation", "\xC3(", u"\uFFFD(", 0},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", 0},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", 0},
    {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 0},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 0},
    {"valid after invalid", "\xFF\xC3\xA9", u"\uFFFD\u00E9", 0},
};

TEST(TextTest, Utf8ReadsAsUtf16AndNamesItsFirstInvalidByte) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.bytes), c.text);
    EXPECT_EQ(FirstInvalidUtf8(c.bytes), c.first_invalid);
    // Valid text comes back byte for byte.
    if (!c.first_invalid) {
      EXPECT_EQ(ToUtf8(FromUtf8(c.bytes)), c.bytes);
    }
  }
}

TEST(TextTest, NextUtf8CodePointMovesPastOneSequenceOrNotAtAll) {
  const std::string_view text = "7\xE2\x82\xAC\x80";
  std::size_t i = 0;
  EXPECT_EQ(NextUtf8CodePoint(text, i), U'7');
  EXPECT_EQ(i, 1u);
  EXPECT_EQ(NextUtf8CodePoint(text, i), U'\u20AC');
  EXPECT_EQ(i, 4u);
  EXPECT_EQ(NextUtf8CodePoint(text, i), std::nullopt);
  EXPECT_EQ(i, 4u);
}

// UTF-16 text, its UTF-8 (an unpaired surrogate as U+FFFD), whether it converts without loss.
struct Utf16Case {
  const char* name;
  std::u16string_view text;
  std::string_view utf8;
  bool well_formed;
};

constexpr Utf16Case kUtf16Cases[] = {
    {"empty", u"", "", true},
    {"ascii", u"label.bmp", "label.bmp", true},
    {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", true},
    {"U+FFFD itself", u"\uFFFD", "\xEF\xBF\xBD", true},
    {"lone high", u"a\xD800", "a\xEF\xBF\xBD", false},
    {"lone low", u"\xDC00z", "\xEF\xBF\xBDz", false},
    {"pair reversed", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
};

TEST(TextTest, Utf16ReadsAsUtf8AndTellsWhetherItIsWellFormed) {
  for (const Utf16Case& c : kUtf16Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(c.text), c.utf8);
    EXPECT_EQ(IsWellFormed(c.text), c.well_formed);
    EXPECT_EQ(ToOsPath(c.text).has_value(), c.well_formed && !c.text.empty());
  }
}

TEST(TextTest, AnOsPathIsRefusedWhereItWouldNameAnotherFile) {
  EXPECT_EQ(ToOsPath(u"dir/\u00E9.bmp"), std::optional<std::string>("dir/\xC3\xA9.bmp"));
  EXPECT_EQ(ToOsPath(std::u16string_view(u"a\0b.bmp", 7)), std::nullopt);
  EXPECT_EQ(ToOsPath(u""), std::nullopt);
}

TEST(TextTest, NextCodePointReadsPairsAsOneAndLoneHalvesAsReplacement) {
  const std::u16string_view text = u"\U0001F600\xD800x";
  std::size_t i = 0;
  EXPECT_EQ(NextCodePoint(text, i), U'\U0001F600');
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(NextCodePoint(text, i), U'\uFFFD');
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(NextCodePoint(text, i), U'x');
  EXPECT_EQ(i, 4u);
}

TEST(TextTest, CaseFoldingFoldsAsciiLettersOnly) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"", u""},
      {u"PicBoxWidth", u"picboxwidth"},
      {u"AZ az 09 @[`{", u"az az 09 @[`{"},
      {u"\u00C9\u0130\uFF21", u"\u00C9\u0130\uFF21"},  // beyond ASCII nothing is folded
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(FoldedCase(text), folded);
    EXPECT_EQ(FoldedCase(ToUtf8(text)), ToUtf8(folded));
  }
}

}  // namespace
}  // namespace stripemark::platform
