#include "encoding/code_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace stripemark::encoding {
namespace {

class CodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCodeTables(table_); }
  CodeTable table_;
};

TEST_F(CodeTableTest, EveryEntryIsSixWidthsOfElevenModulesWithEvenBars) {
  std::set<std::u16string> distinct;
  for (int value = kFirstSymbolValue; value <= kLastSymbolValue; ++value) {
    const std::u16string_view entry = table_[value];
    ASSERT_EQ(entry.size(), 6u) << value;
    int modules = 0;
    int bar_modules = 0;
    for (size_t j = 0; j < entry.size(); ++j) {
      ASSERT_GE(entry[j], u'1') << value;
      ASSERT_LE(entry[j], u'4') << value;
      modules += entry[j] - u'0';
      if (j % 2 == 0) bar_modules += entry[j] - u'0';
    }
    EXPECT_EQ(modules, 11) << value;
    // Code 128's parity: the bars of every symbol character cover an even number of modules.
    EXPECT_EQ(bar_modules % 2, 0) << value;
    distinct.emplace(entry);
  }
  EXPECT_EQ(distinct.size(), 106u);
}

TEST_F(CodeTableTest, TellingRows) {
  const std::pair<int, std::u16string_view> rows[] = {
      {0, u"212222"},   {1, u"222122"},   {2, u"222221"},   {99, u"113141"},  {100, u"114131"},
      {101, u"311141"}, {102, u"411131"}, {103, u"211412"}, {104, u"211214"}, {105, u"211232"},
  };
  for (const auto& [value, entry] : rows) EXPECT_EQ(table_[value], entry) << value;
}

TEST_F(CodeTableTest, RefillChangesNothing) {
  const CodeTable once = table_;
  InitCodeTables(table_);
  EXPECT_EQ(table_.entries, once.entries);
}

}  // namespace
}  // namespace stripemark::encoding
