// The names of a batch's files from a pattern.
#include "stripemark/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "stripemark/stripemark.h"

namespace stripemark {
namespace {

TEST(NamePatternTest, ExpandsNumbersAndDigits) {
  struct Case {
    const char* pattern;
    long number;
    const char* digits;
    const char* name;
    bool varies;
  };
  const Case cases[] = {
      {"lbl~~~~~.bmp", 1, "12", "lbl00001.bmp", true},
      {"~~~~~.bmp", 12345, "12", "12345.bmp", true},
      {"~~.png", 123, "12", "123.png", true},  // a longer number takes more digits
      {"~.svg", 7, "12", "7.svg", true},
      {"out/{digits}.png", 3, "0042", "out/0042.png", true},
      {"a~~/b-{digits}-~~~~.bmp", 9, "99", "a09/b-99-0009.bmp", true},
      {"{digit}~.bmp", 5, "12", "{digit}5.bmp", true},
      {"{~}.bmp", 5, "12", "{5}.bmp", true},
      {"same.bmp", 5, "12", "same.bmp", false},
      // A ".." after the number takes it back out: one file for every item.
      {"a~/../x.png", 5, "12", "a5/../x.png", false},
      {"{digits}/./../x.png", 5, "12", "12/./../x.png", false},
      {"{digits}/../~{digits}.png", 1, "23", "23/../123.png", true},
      {"~/label.png", 5, "12", "5/label.png", true},
      {"{DIGITS}.bmp", 5, "12", "{DIGITS}.bmp", false},
      // The number modulo N, padded to the digits of N - 1; alone it names only N files.
      {"{shard:16}/~~~~~.png", 1, "12", "01/00001.png", true},
      {"{shard:16}/~~~~~.png", 16, "12", "00/00016.png", true},
      {"{shard:16}/~~~~~.png", 35, "12", "03/00035.png", true},
      {"{shard:4}/{digits}.png", 7, "12", "3/12.png", true},
      {"{shard:1}/~.png", 7, "12", "0/7.png", true},
      {"s{shard:1000}-~.bmp", 123456, "12", "s456-123456.bmp", true},
      {"{shard:9999}/x.png", 9998, "12", "9998/x.png", false},
      {"~/../{shard:4}/x.png", 6, "12", "6/../2/x.png", false},
      {"{shardx}~.bmp", 5, "12", "{shardx}5.bmp", true},
      {"", 5, "12", "", false},
      {"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~.bmp", 42, "12", "000000000000000000000000000042.bmp", true},
      {"~.bmp", 9223372036854775807L, "12", "9223372036854775807.bmp", true},
      {"bad\xff"
       "~.png",
       3, "12",
       "bad\xff"
       "3.png",
       true},  // bytes pass unchanged
  };
  std::string name = "left over";
  for (const Case& c : cases) {
    const NamePattern pattern(c.pattern);
    pattern.Expand(c.number, c.digits, name);
    EXPECT_EQ(name, c.name) << c.pattern;
    EXPECT_EQ(pattern.varies(), c.varies) << c.pattern;
    EXPECT_EQ(pattern.Name(c.number, c.digits), c.name) << c.pattern;
  }
  // Runs of any length: a number never fills more than a few of them.
  for (const std::size_t run : {24u, 25u, 64u, 20000u}) {
    const NamePattern pattern(std::string(run, '~') + ".png");
    pattern.Expand(1234567890123L, "12", name);
    EXPECT_EQ(name, std::string(run - 13, '0') + "1234567890123.png") << run;
  }
}

TEST(NamePatternTest, RefusesAShardPieceWithoutACountInRange) {
  for (const char* pattern : {"{shard}/~.png", "{shard:}/~.png", "{shard:0}/~.png",
                              "{shard:10000}/~.png", "{shard:-4}/~.png", "{shard:4x}/~.png",
                              "{shard:4/~.png", "~{shard:99999999999999999999}.png", "~{shard"}) {
    try {
      const NamePattern refused(pattern);
      ADD_FAILURE() << pattern << " taken";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 5) << pattern;
      EXPECT_NE(std::string(error.what())
                    .find("is not '{shard:N}' with N, the count of folders, "
                          "from 1 to 9999"),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(NamePatternTest, CountsTheFoldersTheNamesReach) {
  struct Case {
    const char* pattern;
    long folders;
  };
  const Case cases[] = {
      {"~~~~~.png", 1},
      {"out/labels/~~~~~.png", 1},
      {"out/{shard:16}/~~~~~.png", 16},
      {"{shard:4}-~~~~~.png", 1},  // one folder: the shard is in the file's own name
      {"{shard:4}/{shard:6}/~.png", 12},
      {"{shard:4}/../~.png", 1},
      {"a~/../x{shard:3}/~.png", 3},
      {"rot/{digits}/~~~~~.png", kManyFolders},
      {"batch~/x.png", kManyFolders},
      {"{shard:8}/~/x.png", kManyFolders},
  };
  for (const Case& c : cases) EXPECT_EQ(NamePattern(c.pattern).folders(), c.folders) << c.pattern;
}

TEST(NamePatternTest, MayRepeatANameOnlyThroughTheDigits) {
  EXPECT_FALSE(NamePattern("~~~.png").may_repeat());
  EXPECT_FALSE(NamePattern("a~/b~.png").may_repeat());
  EXPECT_TRUE(NamePattern("{digits}.png").may_repeat());
  EXPECT_TRUE(NamePattern("~-{digits}.png").may_repeat());
  EXPECT_FALSE(NamePattern("same.png").may_repeat());
  EXPECT_FALSE(NamePattern("{shard:4}/~.png").may_repeat());
  EXPECT_TRUE(NamePattern("{shard:4}/{digits}.png").may_repeat());
}

}  // namespace
}  // namespace stripemark
