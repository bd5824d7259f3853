#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/code_table.h"
#include "encoding/encoder.h"
#include "platform/arith.h"

namespace stripemark::render {
namespace {

using platform::Bool16;
using platform::kFalse;
using platform::kTrue;

// A target of the drawing steps reached directly, as the typed library's are: every call becomes
// one entry, "line x1 y1 x2 y2" for lines of length and "at x y" for the points a character is
// placed at.
struct RecordingTarget {
  std::vector<std::string> calls;
  int lines_per_module = 1;

  static std::string Num(double v) { return std::to_string(static_cast<int64_t>(v)); }
  void Line(double x1, double y1, double x2, double y2) {
    if (x1 == x2 && y1 == y2) {
      calls.push_back("at " + Num(x1) + " " + Num(y1));
    } else {
      calls.push_back("line " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
    }
  }
  void ForeColor(int32_t colour) { calls.push_back("colour " + std::to_string(colour)); }
  void FontSize(int16_t size) { calls.push_back("size " + std::to_string(size)); }
  void FontBold(Bool16 bold) { calls.push_back("bold " + std::to_string(bold)); }
  void PrintWord(std::u16string_view word) {
    calls.push_back("print " + std::string(word.begin(), word.end()));
  }
  void Width(int32_t width) { calls.push_back("width " + std::to_string(width)); }
  void Height(int32_t height) { calls.push_back("height " + std::to_string(height)); }
  int LinesPerModule(double) const { return lines_per_module; }
};

std::u16string Modules(std::u16string digits) {
  encoding::CodeTable table;
  encoding::InitCodeTables(table);
  return encoding::EncodeCodeSetC(table, std::move(digits));
}

// The bar modules of the worked example ("12"), from the first at 0.
const std::vector<int> kBarModules = {0,  1,  3,  6,  7,  8,  11, 13, 14, 17, 18, 19, 22,
                                      25, 26, 29, 30, 31, 33, 34, 38, 39, 40, 42, 44, 45};

struct Case {
  const char* name;
  Bool16 horizontal;
  Bool16 label;
  int lines_per_module;
  std::vector<std::string> expected;
};

std::vector<std::string> Expected(Bool16 horizontal, Bool16 label, int lines) {
  std::vector<std::string> calls;
  const int length = label == kFalse ? 8 + 20 + 4 : 20;  // the bars take the label's band
  for (int module : kBarModules) {
    for (int line = 0; line < lines; ++line) {
      const int at = (horizontal == kTrue ? 10 : 5) + module + line;
      calls.push_back(horizontal == kTrue
                          ? "line " + std::to_string(at) + " 5 " + std::to_string(at) + " " +
                                std::to_string(5 + length)
                          : "line 10 " + std::to_string(at) + " " + std::to_string(10 + length) +
                                " " + std::to_string(at));
    }
  }
  if (horizontal == kTrue && label == kTrue) {
    for (const auto& [x, digit] : {std::pair{21, "1"}, std::pair{37, "2"}}) {
      calls.insert(calls.end(), {"colour 0", "size 8", "bold -1", "at " + std::to_string(x) + " 25",
                                 std::string("print ") + digit});
    }
  }
  const int end = (horizontal == kTrue ? 10 : 5) + 46;
  if (horizontal == kTrue) {
    calls.insert(calls.end(), {"width " + std::to_string(end * 15), "height 300"});
  } else {
    calls.insert(calls.end(),
                 {"width " + std::to_string(length * 15), "height " + std::to_string(end * 15)});
  }
  return calls;
}

// Each field reaches its own step: the worked example, horizontal with its label, without one
// (the bars lengthened) and vertical; the target decides how many lines a module takes.
TEST(DrawStripemarkTest, EachNamedFieldReachesItsStep) {
  const Case cases[] = {
      {"horizontal with label", kTrue, kTrue, 1, Expected(kTrue, kTrue, 1)},
      {"horizontal without label", kTrue, kFalse, 1, Expected(kTrue, kFalse, 1)},
      {"vertical", kFalse, kTrue, 1, Expected(kFalse, kTrue, 1)},
      {"two lines a module", kTrue, kFalse, 2, Expected(kTrue, kFalse, 2)},
      {"two lines a module, vertical", kFalse, kFalse, 2, Expected(kFalse, kFalse, 2)},
  };
  for (const Case& c : cases) {
    RecordingTarget target;
    target.lines_per_module = c.lines_per_module;
    const std::u16string modules = Modules(u"12");
    const Bool16 bold = kTrue;
    DrawStripemark(target, [&]() -> const std::u16string& { return modules; },
                   {.digits = u"12",
                    .begin_x = 10,
                    .begin_y = 5,
                    .bar_height = 20,
                    .module_width = 1,
                    .font_size = 8,
                    .bold = bold,
                    .height_factor = 15,
                    .width_factor = 15,
                    .horizontal = c.horizontal,
                    .label = c.label});
    EXPECT_EQ(target.calls, c.expected) << c.name;
  }
}

// The label's places follow the length table, and labels of 40 characters and more spread over
// the symbol's width.
TEST(LabelLayoutTest, TableRowsAndSpreadLabels) {
  struct Row {
    size_t length;
    double module_width;
    int16_t spacing;
    int16_t offset;
  };
  const Row rows[] = {{1, 1, 6, -5},  {2, 1, 16, -5}, {2, 2, 32, -5}, {2, 1.5, 24, -5},
                      {14, 1, 8, -8}, {16, 1, 7, -2}, {26, 1, 6, 2},  {39, 1, 6, 2}};
  for (const Row& r : rows) {
    const LabelLayout layout = LabelLayoutFor(r.length, r.module_width);
    EXPECT_EQ(layout.spacing, r.spacing) << r.length << " at " << r.module_width;
    EXPECT_EQ(layout.offset, r.offset) << r.length << " at " << r.module_width;
    EXPECT_EQ(PlaceOnLabel(layout, 3), 3 * r.spacing) << r.length;
  }
  // 330 digits: 11 x 167 + 13 modules, at 331 equal steps; the last character one step in from
  // the end of the bars.
  const LabelLayout spread = LabelLayoutFor(330, 1);
  EXPECT_TRUE(spread.spread);
  EXPECT_EQ(PlaceOnLabel(spread, 330), 1844);  // 330 x 1850 / 331, to the nearest
  EXPECT_EQ(spread.offset, LabelLayout::kDefaultOffset);
}

}  // namespace
}  // namespace stripemark::render
