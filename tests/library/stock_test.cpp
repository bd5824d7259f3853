// Label stock by name: a small templates folder read to the exact grid its XML gives, and Debian's
// glabels-data where it is installed; a sheet of a product drawn, every label's ink inside the
// cell the XML puts it in, measured in the page pdftoppm renders; the words of what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark {
namespace {

using testing_support::ParsePnm;
using testing_support::Picture;
using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

const std::filesystem::path kFixture =
    std::filesystem::path(STRIPEMARK_SOURCE_DIR) / "tests/library/stock";

double Mm(const Length& length) {
  return length.millimetres(0);
}

double Pt(double mm) {
  return mm * kPointsPerInch / 25.4;
}

// The words of the Error that `run` throws, with its number in `number`.
template <typename Run>
std::string WordsOf(Run run, int& number) {
  try {
    run();
  } catch (const Error& error) {
    number = error.number();
    return error.what();
  }
  number = 0;
  return "(nothing thrown)";
}

TEST(LabelStockTest, AProductIsReadToTheGridOfItsTemplate) {
  const LabelStock stock = FindLabelStock("  testa   t100 ", kFixture);  // any case, any spaces
  EXPECT_EQ(stock.name(), "Testa T100");
  EXPECT_EQ(stock.description, "Mailing & parcel labels");
  EXPECT_TRUE(stock.usable) << stock.why;
  EXPECT_EQ(stock.shape, "rectangle");
  EXPECT_EQ(stock.columns, 3);
  EXPECT_EQ(stock.rows, 7);
  const struct {
    const char* what;
    Length length;
    double points;
  } lengths[] = {
      {"page width", stock.page_width, Pt(210)},
      {"page height", stock.page_height, Pt(297)},
      {"label width", stock.label_width, 180},
      {"label height", stock.label_height, 108},
      {"x0", stock.x0, 21.6},
      {"y0", stock.y0, 43.2},
      {"dx", stock.dx, 187.2},
      {"dy", stock.dy, 108},
  };
  for (const auto& [what, length, points] : lengths) {
    EXPECT_NEAR(PointsOf(length), points, 1e-9) << what;
  }
  const UnevenSheet uneven = SheetOf(stock);
  const Sheet& sheet = uneven.sheet;
  EXPECT_EQ(sheet.columns, 3);
  EXPECT_EQ(sheet.rows, 7);
  EXPECT_NEAR(PointsOf(sheet.margin_x), 21.6, 1e-9);
  EXPECT_NEAR(PointsOf(sheet.margin_y), 43.2, 1e-9);
  EXPECT_NEAR(PointsOf(sheet.gap_x), 7.2, 1e-9);
  EXPECT_NEAR(PointsOf(sheet.gap_y), 0, 1e-9);
  EXPECT_NEAR(PointsOf(uneven.margin_right), Pt(210) - 21.6 - 3 * 180 - 2 * 7.2, 1e-9);
  EXPECT_NEAR(PointsOf(uneven.margin_bottom), Pt(297) - 43.2 - 7 * 108, 1e-9);
  EXPECT_FALSE(GridOf(sheet).fits);  // even margins: the left one on the right does not fit
  const SheetGrid grid = GridOf(uneven);
  EXPECT_TRUE(grid.fits);  // though the left margin is wider than the right one
  EXPECT_NEAR(grid.cell_width, 180, 1e-9);
  EXPECT_NEAR(grid.needed_width, Pt(210), 1e-9);

  // The equivalent takes the other's layout under its own name; a page of its own in inches and a
  // single column without a step across.
  const LabelStock same = FindLabelStock("Testa T100-B", kFixture);
  EXPECT_EQ(same.name(), "Testa T100-B");
  EXPECT_EQ(same.description, stock.description);
  EXPECT_EQ(same.columns, 3);
  EXPECT_NEAR(PointsOf(same.dx), 187.2, 1e-9);
  const UnevenSheet tall = SheetOf(FindLabelStock("TESTA LABS Q 2", kFixture));
  EXPECT_NEAR(Mm(tall.sheet.page_width), 101.6, 1e-9);
  EXPECT_NEAR(Mm(tall.sheet.page_height), 152.4, 1e-9);
  EXPECT_EQ(tall.sheet.columns, 1);
  EXPECT_EQ(tall.sheet.rows, 2);
  EXPECT_NEAR(Mm(tall.sheet.margin_x), 6.35, 1e-9);
  EXPECT_NEAR(Mm(tall.sheet.gap_y), 0.25 * 25.4, 1e-9);
  EXPECT_NEAR(Mm(tall.margin_right), 0.25 * 25.4, 1e-9);
  EXPECT_NEAR(Mm(tall.margin_bottom), (6 - 0.4 - 5.25) * 25.4, 1e-9);

  const std::vector<LabelStock> all = LabelStocks(kFixture);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[2].name(), "Testa Labs Q 2");
  EXPECT_EQ(all[3].shape, "round");
  EXPECT_NEAR(Mm(all[3].label_width), 40, 1e-9);    // the diameter
  EXPECT_NEAR(Mm(all[3].page_width), 215.9, 1e-9);  // named by its pwg_size

  // Labels a little longer than their step are taken as long as the step, their corners where
  // the template puts them.
  const LabelStock rounded = FindLabelStock("Testa OV", kFixture);
  EXPECT_NEAR(PointsOf(rounded.label_height), 100.3, 1e-9);  // as the template has it
  const UnevenSheet trimmed = SheetOf(rounded);
  EXPECT_NEAR(PointsOf(trimmed.sheet.label_height), 100, 1e-9);
  EXPECT_NEAR(PointsOf(trimmed.sheet.gap_y), 0, 1e-9);
  EXPECT_NEAR(PointsOf(trimmed.sheet.margin_y), 20, 1e-9);
  EXPECT_NEAR(PointsOf(trimmed.margin_bottom), Pt(297) - 20 - 800, 1e-9);
}

TEST(LabelStockTest, RefusesWithTheReason) {
  const struct {
    const char* name;
    const char* folder;  // under the fixture's, or elsewhere
    int number;
    const char* words;
  } cases[] = {
      {"Testa R40", "", 5,
       "'Testa R40' cannot be a sheet: its labels are round, and a sheet's labels are rectangles"},
      {"Testa S2", "", 5,
       "'Testa S2' cannot be a sheet: its labels lie on 2 grids, and a sheet here is one grid"},
      {"Testa BAD", "", 5,
       "'Testa BAD' cannot be a sheet: its template's Label-rectangle width='3 furlongs' is no "
       "length"},
      {"Testa T10", "", 5,
       "'Testa T10' is no label product; the nearest are 'Testa T100', 'Testa R40' and "
       "'Testa T100-B' ('stripemark sheets' lists them all)"},
      {"T100", "", 5, "'T100' is no label product; the nearest are 'Testa T100', "},
      {"Testa OFF", "", 5,
       "'Testa OFF' cannot be a sheet: its labels run 5 mm past its page's right edge"},
      {"Testa T100", "/nonexistent", 53,
       "no label stock: '/nonexistent' holds no templates (Debian's glabels-data package installs "
       "them: apt-get install glabels-data)"},
  };
  for (const auto& [name, folder, number, words] : cases) {
    const std::filesystem::path where = *folder == '\0' ? kFixture : folder;
    int thrown = 0;
    const std::string what = WordsOf([&] { FindLabelStock(name, where); }, thrown);
    EXPECT_EQ(thrown, number) << name;
    EXPECT_EQ(what.substr(0, std::string(words).size()), words) << name;
  }
  try {
    LabelStocks("/nonexistent");
    FAIL() << "no templates, and nothing thrown";
  } catch (const Error& error) {
    EXPECT_EQ(error.cause(), Cause::kNoLabelStock);
    EXPECT_EQ(error.path(), "/nonexistent");
  }
  const LabelStock off = LabelStocks(kFixture)[7];
  EXPECT_FALSE(off.usable);  // a listing says so too
  EXPECT_EQ(off.why, "its labels run 5 mm past its page's right edge");
  LabelStock round = LabelStocks(kFixture)[3];
  int thrown = 0;
  EXPECT_NE(WordsOf([&] { SheetOf(round); }, thrown).find("its labels are round"),
            std::string::npos);
  EXPECT_EQ(thrown, 5);
}

TEST(LabelStockTest, DebiansAveryL7160IsItsTemplatesGrid) {
  if (!std::filesystem::exists(std::filesystem::path(kLabelStockFolder) / "paper-sizes.xml")) {
    GTEST_SKIP() << "glabels-data is not installed";
  }
  const LabelStock stock = FindLabelStock("Avery L7160");
  EXPECT_TRUE(stock.usable) << stock.why;
  EXPECT_EQ(stock.description, "Mailing labels");  // from its equivalent, Avery 7160
  EXPECT_EQ(stock.columns, 3);
  EXPECT_EQ(stock.rows, 7);
  EXPECT_NEAR(PointsOf(stock.label_width), 181.4, 1e-9);
  EXPECT_NEAR(PointsOf(stock.label_height), 108.0, 1e-9);
  EXPECT_NEAR(PointsOf(stock.x0), 21.2, 1e-9);
  EXPECT_NEAR(PointsOf(stock.y0), 43.9, 1e-9);
  EXPECT_NEAR(PointsOf(stock.dx), 187.2, 1e-9);
  EXPECT_NEAR(PointsOf(stock.dy), 108.0, 1e-9);
  EXPECT_NEAR(Mm(stock.page_width), 210, 1e-9);
  EXPECT_NEAR(Mm(stock.page_height), 297, 1e-9);
  EXPECT_TRUE(GridOf(SheetOf(stock)).fits);
}

TEST(LabelStockTest, ASheetOfAProductPutsEveryLabelWhereItsTemplateSays) {
  STRIPEMARK_NEED_READERS(Shell("command -v pdftoppm && command -v zbarimg").status == 0,
                          "poppler or zbarimg");
  TempFolder folder("stripemark-stock-");
  const UnevenSheet sheet = SheetOf(FindLabelStock("Testa T100", kFixture));
  RenderOptions options;
  options.dpi(300).module_width(Length::Millimetres(0.25)).bar_height(Length::Millimetres(20));
  const std::string file = folder / "sheet.pdf";
  {
    SheetWriter writer(sheet, options, std::filesystem::path(file));
    for (int n = 0; n < 21; ++n) writer.Add(Encode(std::to_string(100000 + n)));
    writer.Finish();
  }
  constexpr int kDpi = 300;
  const std::string base = folder / "page";
  ASSERT_EQ(Shell("pdftoppm -gray -r 300 -singlefile " + Quoted(file) + " " + Quoted(base)).status,
            0);
  const std::optional<Picture> page = ParsePnm(ReadAll(base + ".pgm"));
  ASSERT_TRUE(page);
  const double px = kDpi / kPointsPerInch;
  // Every dark pixel lies in a cell, and each cell's ink is centred in it.
  std::vector<int> left(21, page->width), right(21, -1), top(21, page->height), bottom(21, -1);
  long stray = 0;
  for (int y = 0; y < page->height; ++y) {
    for (int x = 0; x < page->width; ++x) {
      if (!page->Black(x, y)) continue;
      const double column = (x + 0.5) / px - 21.6, row = (y + 0.5) / px - 43.2;
      const int c = static_cast<int>(std::floor(column / 187.2));
      const int r = static_cast<int>(std::floor(row / 108));
      const bool inside = c >= 0 && c < 3 && r >= 0 && r < 7 && column - c * 187.2 <= 180;
      if (!inside) {
        ++stray;
        continue;
      }
      const int cell = r * 3 + c;
      left[cell] = std::min(left[cell], x), right[cell] = std::max(right[cell], x);
      top[cell] = std::min(top[cell], y), bottom[cell] = std::max(bottom[cell], y);
    }
  }
  EXPECT_EQ(stray, 0) << "dark pixels outside the template's cells";
  for (int cell = 0; cell < 21; ++cell) {
    const int c = cell % 3, r = cell / 3;
    SCOPED_TRACE("cell " + std::to_string(cell));
    ASSERT_GE(right[cell], 0) << "no ink";
    const double centre_x = (21.6 + c * 187.2 + 90) * px;
    EXPECT_NEAR((left[cell] + right[cell] + 1) / 2.0, centre_x, 2.0);
    EXPECT_GT(top[cell], (43.2 + r * 108) * px);
    EXPECT_LT(bottom[cell], (43.2 + (r + 1) * 108) * px);
    // The cell cut out decodes to its own label.
    const int x0 = static_cast<int>((21.6 + c * 187.2) * px),
              y0 = static_cast<int>((43.2 + r * 108) * px);
    const int w = static_cast<int>(180 * px), h = static_cast<int>(108 * px);
    std::string cut = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) cut += page->Black(x, y) ? '\0' : '\xff';
    }
    const std::string cut_file = base + "-" + std::to_string(cell) + ".pgm";
    WriteAll(cut_file, cut);
    EXPECT_EQ(Shell("zbarimg -q --raw " + Quoted(cut_file) + " 2>/dev/null").out,
              std::to_string(100000 + cell) + "\n");
  }
}

}  // namespace
}  // namespace stripemark
