// Label stock by name as a user runs it: --sheet with a product of a small templates folder (named
// by $STRIPEMARK_LABEL_STOCK), `stripemark sheets` listing them, the words of what is refused;
// and the warning of a .zpl symbol wider than its label or a 4-inch head.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/read_back.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::RunStripemark;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

const std::string kFixture = std::string(STRIPEMARK_SOURCE_DIR) + "/tests/library/stock";

// $STRIPEMARK_LABEL_STOCK set for the commands run while it lives.
class StockFolder {
 public:
  explicit StockFolder(const std::string& folder) {
    setenv("STRIPEMARK_LABEL_STOCK", folder.c_str(), 1);
  }
  ~StockFolder() { unsetenv("STRIPEMARK_LABEL_STOCK"); }
  StockFolder(const StockFolder&) = delete;
  StockFolder& operator=(const StockFolder&) = delete;
};

TEST(StockCommandTest, ASheetByProductNameTakesItsPageAndGrid) {
  STRIPEMARK_NEED_READERS(Shell("command -v pdfinfo").status == 0, "poppler");
  const StockFolder stock(kFixture);
  TempFolder folder("stock_test.");
  std::string lines;
  for (int n = 0; n < 22; ++n) lines += std::to_string(200000 + n) + "\n";
  WriteAll(folder / "lines.txt", lines);
  const CommandRun run = RunStripemark({"--batch", "lines.txt", "--sheet", "TESTA t100", "--dpi",
                                        "300", "--x-dim", "0.25mm", "-o", "labels.pdf"},
                                       folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("22 labels on 2 pages"), std::string::npos) << run.err;  // 21 a page
  const std::string info = Shell("pdfinfo " + Quoted(folder / "labels.pdf")).out;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
}

TEST(StockCommandTest, SheetsListsTheProductsAFilterHolds) {
  const StockFolder stock(kFixture);
  TempFolder folder("stock_test.");
  const CommandRun t100 = RunStripemark({"sheets", "t100"}, folder.path());
  EXPECT_EQ(t100.status, 0) << t100.err;
  EXPECT_EQ(t100.out,
            "Testa T100    3 x 7  63.5 x 38.1 mm  Mailing & parcel labels\n"
            "Testa T100-B  3 x 7  63.5 x 38.1 mm  Mailing & parcel labels\n");
  const CommandRun round = RunStripemark({"sheets", "ROUND"}, folder.path());
  EXPECT_EQ(round.status, 0) << round.err;
  EXPECT_EQ(round.out,
            "Testa R40  4 x 5  40 x 40 mm  Round labels (not for --sheet: its labels are round, "
            "and a sheet's labels are rectangles)\n");
  const CommandRun all = RunStripemark({"sheets"}, folder.path());
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 8) << all.out;
  const CommandRun none = RunStripemark({"sheets", "nothing such"}, folder.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "stripemark: sheets: no label product holds 'nothing such'\n");
  EXPECT_EQ(RunStripemark({"sheets", "a", "b"}, folder.path()).status, 2);
}

TEST(StockCommandTest, RefusesWithWordsNamingWhatToDo) {
  TempFolder folder("stock_test.");
  const struct {
    const char* stock;
    std::vector<std::string> arguments;
    const char* words;
  } cases[] = {
      {kFixture.c_str(),
       {"--sheet", "Testa T10"},
       "stripemark: --sheet: 'Testa T10' is no label product; the nearest are 'Testa T100', "
       "'Testa R40' and 'Testa T100-B' ('stripemark sheets' lists them all)\n"},
      {kFixture.c_str(),
       {"--sheet", "testa r40"},
       "stripemark: --sheet: 'Testa R40' cannot be a sheet: its labels are round, and a sheet's "
       "labels are rectangles\n"},
      {kFixture.c_str(),
       {"--sheet", "Testa T100", "--grid", "2x2"},
       "stripemark: --grid '2x2': the label product 'Testa T100' has its own grid, labels, "
       "margins and gaps; give a page size (such as a4) to set them\n"},
      {"/nonexistent",
       {"--sheet", "Testa T100"},
       "stripemark: --sheet 'Testa T100': not a page, and there is no label product to look it "
       "up in (no label stock: '/nonexistent' holds no templates (Debian's glabels-data package "
       "installs them: apt-get install glabels-data)): give a4, a5, a6, letter, legal, "
       "WIDTHxHEIGHT (such as 100x150mm) or a label product (such as 'Avery L7160'; 'stripemark "
       "sheets' lists them)\n"},
  };
  for (const auto& [where, arguments, words] : cases) {
    const StockFolder stock(where);
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"-o", "labels.pdf", "123456"});
    const CommandRun run = RunStripemark(all, folder.path());
    EXPECT_EQ(run.status, 2) << words;
    EXPECT_EQ(run.err, words);
    EXPECT_FALSE(std::filesystem::exists(folder / "labels.pdf"));
  }
  const StockFolder missing("/nonexistent");
  const CommandRun sheets = RunStripemark({"sheets"}, folder.path());
  EXPECT_EQ(sheets.status, 2);
  EXPECT_NE(sheets.err.find("Debian's glabels-data package"), std::string::npos) << sheets.err;
}

TEST(StockCommandTest, AZplSymbolWiderThanItsLabelOrHeadIsWarnedOfAndStillWritten) {
  TempFolder folder("stock_test.");
  const std::string sscc = "(00)106141411234567897";  // 176 modules with its quiet zones
  const struct {
    std::vector<std::string> arguments;
    const char* warning;  // empty: none
  } cases[] = {
      {{"--x-dim", "6"},
       "stripemark: warning: the symbol is 1056 dots wide (132.1 mm at 203 dpi), wider than a "
       "4-inch print head's 812 dots (101.6 mm): the printer cuts it off; give a smaller --x-dim "
       "or --quiet-zone, or --label-width for a wider label or head\n"},
      {{"--x-dim", "4"}, ""},                  // 704 dots
      {{"--x-dim", "6", "--dpi", "300"}, ""},  // 1200 dots a head at 300 dpi
      {{"--x-dim", "6", "--label-width", "140mm"}, ""},
      {{"--x-dim", "4", "--label-width", "80mm"},
       "stripemark: warning: the symbol is 704 dots wide (88.1 mm at 203 dpi), wider than "
       "--label-width 80 mm, 639 dots: the printer cuts it off; give a smaller --x-dim or "
       "--quiet-zone\n"},
      {{"--x-dim", "4", "--label-width", "700"},
       "stripemark: warning: the symbol is 704 dots wide (88.1 mm at 203 dpi), wider than "
       "--label-width 700 dots (87.6 mm): the printer cuts it off; give a smaller --x-dim or "
       "--quiet-zone\n"},
  };
  for (const auto& [arguments, warning] : cases) {
    std::filesystem::remove(folder / "label.zpl");
    std::vector<std::string> all = {"--gs1", "-o", "label.zpl"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(sscc);
    const CommandRun run = RunStripemark(all, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, warning);
    const std::string zpl = ReadAll(folder / "label.zpl");
    EXPECT_EQ(zpl.rfind("^XA", 0), 0u) << "the file is written all the same";
  }
  const CommandRun nothing =
      RunStripemark({"--label-width", "0mm", "-o", "x.zpl", "1234"}, folder.path());
  EXPECT_EQ(nothing.status, 2);
  EXPECT_EQ(nothing.err, "stripemark: --label-width: '0mm' is no width: give more than 0\n");
}

}  // namespace
}  // namespace stripemark::cli
