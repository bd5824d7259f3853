// Label sheets: every label of every page decodes with zbarimg from its own cell, cut out of the
// page that pdftoppm renders at 300 and 600 dpi, and its ink is centred in the cell, measured in
// pixels. A grid that does not fit its page and a symbol larger than its cell are refused; a sheet
// written to a path appears whole at Finish and not before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark {
namespace {

using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

constexpr double kPointsPerMm = kPointsPerInch / 25.4;

struct Grey {
  int width = 0;
  int height = 0;
  std::string bytes;
  bool Dark(int x, int y) const {
    return static_cast<unsigned char>(bytes[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                            static_cast<size_t>(x)]) < 128;
  }
};

Grey ParsePgm(const std::string& data) {
  Grey grey;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> grey.width >> grey.height >> maxval;
  in.get();
  grey.bytes.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P5");
  return grey;
}

// A cut of the image as a PGM file.
std::string Cut(const Grey& image, int left, int top, int width, int height) {
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = top; y < top + height; ++y) {
    pgm.append(
        image.bytes,
        static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(left),
        static_cast<size_t>(width));
  }
  return pgm;
}

Sheet TestSheet() {
  Sheet sheet;
  sheet.page_width = Length::Millimetres(150);
  sheet.page_height = Length::Millimetres(100);
  sheet.columns = 3;
  sheet.rows = 4;
  sheet.margin_x = Length::Millimetres(5);
  sheet.margin_y = Length::Millimetres(6);
  sheet.gap_x = Length::Millimetres(2);
  sheet.gap_y = Length::Millimetres(3);
  return sheet;
}

RenderOptions TestOptions() {
  RenderOptions options;
  options.dpi(300);
  options.module_width(Length::Millimetres(0.25));
  options.bar_height(Length::Millimetres(7));
  return options;
}

std::string DigitsOf(int n) {
  return std::to_string(100000 + n * 7919 % 900000);
}

TEST(SheetTest, EveryLabelDecodesCentredInItsCell) {
  STRIPEMARK_NEED_READERS(
      Shell("command -v pdftoppm && command -v pdfinfo && command -v zbarimg").status == 0,
      "poppler or zbarimg");
  TempFolder folder("stripemark-sheet-");
  const Sheet sheet = TestSheet();
  const RenderOptions options = TestOptions();
  constexpr int kLabels = 30;  // two full pages and half a third
  std::string pdf;
  {
    SheetWriter writer(sheet, options, [&pdf](std::span<const std::uint8_t> bytes) {
      pdf.append(bytes.begin(), bytes.end());
    });
    for (int n = 0; n < kLabels; ++n) writer.Add(Encode(DigitsOf(n)));
    writer.Finish();
    EXPECT_EQ(writer.labels(), kLabels);
    EXPECT_EQ(writer.pages(), 3);
  }
  const std::string file = folder / "sheet.pdf";
  WriteAll(file, pdf);
  EXPECT_NE(Shell("pdfinfo " + Quoted(file)).out.find("Pages:           3\n"), std::string::npos);

  const SheetGrid grid = GridOf(sheet, options.dpi());
  ASSERT_TRUE(grid.fits);
  EXPECT_NEAR(grid.cell_width, (150 - 10 - 4) / 3.0 * kPointsPerMm, 1e-9);
  EXPECT_NEAR(grid.cell_height, (100 - 12 - 9) / 4.0 * kPointsPerMm, 1e-9);
  for (const int resolution : {300, 600}) {
    const double px = resolution / kPointsPerInch;  // pixels a point
    for (int page = 1; page <= 3; ++page) {
      const std::string base =
          folder / ("p" + std::to_string(resolution) + "-" + std::to_string(page));
      ASSERT_EQ(
          Shell("pdftoppm -gray -r " + std::to_string(resolution) + " -f " + std::to_string(page) +
                " -l " + std::to_string(page) + " -singlefile " + Quoted(file) + " " + Quoted(base))
              .status,
          0);
      const Grey image = ParsePgm(ReadAll(base + ".pgm"));
      for (int cell = 0; cell < 12; ++cell) {
        const int n = (page - 1) * 12 + cell;
        const int column = cell % 3, row = cell / 3;
        const double left = grid.margin_x + column * (grid.cell_width + grid.gap_x);
        const double top = grid.margin_y + row * (grid.cell_height + grid.gap_y);
        const int x0 = static_cast<int>(std::ceil(left * px));
        const int y0 = static_cast<int>(std::ceil(top * px));
        const int w = static_cast<int>(std::floor((left + grid.cell_width) * px)) - x0;
        const int h = static_cast<int>(std::floor((top + grid.cell_height) * px)) - y0;
        int ink_left = w, ink_right = -1, ink_top = h, ink_bottom = -1;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            if (!image.Dark(x0 + x, y0 + y)) continue;
            ink_left = std::min(ink_left, x), ink_right = std::max(ink_right, x);
            ink_top = std::min(ink_top, y), ink_bottom = std::max(ink_bottom, y);
          }
        }
        SCOPED_TRACE("page " + std::to_string(page) + ", cell " + std::to_string(cell) + " at " +
                     std::to_string(resolution) + " dpi");
        if (n >= kLabels) {
          EXPECT_EQ(ink_right, -1) << "ink in a cell after the last label";
          continue;
        }
        const std::string cut = base + "-" + std::to_string(cell) + ".pgm";
        WriteAll(cut, Cut(image, x0, y0, w, h));
        EXPECT_EQ(Shell("zbarimg -q --raw " + Quoted(cut) + " 2>/dev/null").out,
                  DigitsOf(n) + "\n");
        // Across, the quiet zones are white on both sides of the bars: the bars' ink is centred.
        // Down, the symbol (bars and label) is centred, its box a little taller than its ink.
        const PaperSize size = PaperSizeOf(Encode(DigitsOf(n)), options);
        const double slack = resolution / static_cast<double>(options.dpi()) + 1.0;
        EXPECT_NEAR((ink_left + ink_right + 1) / 2.0, w / 2.0, slack);
        EXPECT_NEAR(ink_top, (h - size.height * px) / 2.0, slack);
      }
    }
  }
}

TEST(SheetTest, RefusesAGridThatDoesNotFitItsPage) {
  Sheet sheet = TestSheet();
  sheet.label_width = Length::Millimetres(50);  // 3 x 50 + 2 x 2 + 2 x 5 = 164 > 150
  sheet.label_height = Length::Millimetres(10);
  const SheetGrid grid = GridOf(sheet);
  EXPECT_FALSE(grid.fits);
  EXPECT_NEAR(grid.needed_width, 164 * kPointsPerMm, 1e-9);
  try {
    SheetWriter writer(sheet, TestOptions(), [](std::span<const std::uint8_t>) {});
    FAIL() << "a sheet that does not fit was started";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 380);
  }
  sheet.label_width = Length::Millimetres(45);  // 135 + 4 + 10 = 149: fits
  EXPECT_TRUE(GridOf(sheet).fits);
  const struct {
    const char* what;
    void (*spoil)(Sheet&);
  } spoilt[] = {
      {"no columns", [](Sheet& bad) { bad.columns = 0; }},
      {"a negative page", [](Sheet& bad) { bad.page_width = Length::Millimetres(-1); }},
      {"a negative gap", [](Sheet& bad) { bad.gap_x = Length::Millimetres(-0.5); }},
      {"no room for the rows", [](Sheet& bad) { bad.margin_y = Length::Millimetres(50); }},
      {"a page past PDF's", [](Sheet& bad) { bad.page_height = Length::Inches(201); }},
  };
  for (const auto& [what, spoil] : spoilt) {
    Sheet bad = TestSheet();
    spoil(bad);
    EXPECT_FALSE(GridOf(bad).fits) << what;
  }
}

TEST(SheetTest, ASymbolLargerThanItsCellIsRefusedAndTakesNoCell) {
  std::string pdf;
  SheetWriter writer(TestSheet(), TestOptions(), [&pdf](std::span<const std::uint8_t> bytes) {
    pdf.append(bytes.begin(), bytes.end());
  });
  try {
    writer.Add(Encode(std::string(40, '7')));  // about 64 mm wide: the cells are 45 mm
    FAIL() << "a symbol larger than its cell was drawn";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 380);
  }
  EXPECT_EQ(writer.labels(), 0);
  writer.Add(Encode("1234"));
  writer.Finish();
  EXPECT_EQ(writer.labels(), 1);
  EXPECT_EQ(writer.pages(), 1);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  try {
    writer.Add(Encode("12"));
    FAIL() << "a label was added to a finished sheet";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 5);
  }
}

TEST(SheetTest, AFileAppearsWholeAtFinishAndAnUnfinishedSheetLeavesItAlone) {
  TempFolder folder("stripemark-sheet-");
  const std::string path = folder / "labels.pdf";
  WriteAll(path, "before");
  {
    SheetWriter writer(TestSheet(), TestOptions(), std::filesystem::path(path));
    for (int n = 0; n < 40; ++n) writer.Add(Encode(DigitsOf(n)));
    EXPECT_EQ(ReadAll(path), "before");
  }  // never finished
  EXPECT_EQ(ReadAll(path), "before");
  SheetWriter writer(TestSheet(), TestOptions(), std::filesystem::path(path));
  for (int n = 0; n < 40; ++n) writer.Add(Encode(DigitsOf(n)));
  writer.Finish();
  const std::string written = ReadAll(path);
  EXPECT_EQ(written.rfind("%PDF-", 0), 0u);
  EXPECT_NE(written.find("%%EOF"), std::string::npos);
  EXPECT_EQ(writer.pages(), 4);
}

TEST(SheetTest, WhatTheSinkThrowsComesOutOfTheCall) {
  struct Full : std::runtime_error {
    Full() : std::runtime_error("full") {}
  };
  long calls = 0;
  SheetWriter writer(TestSheet(), TestOptions(), [&calls](std::span<const std::uint8_t>) {
    if (++calls > 1) throw Full();
  });
  EXPECT_THROW(
      {
        for (int n = 0; n < 100; ++n) writer.Add(Encode(DigitsOf(n)));
        writer.Finish();
      },
      Full);
}

// The whole sheet as one document.
std::string SheetOf(const Sheet& sheet, const RenderOptions& options, int labels) {
  std::string pdf;
  SheetWriter writer(sheet, options, [&pdf](std::span<const std::uint8_t> bytes) {
    pdf.append(bytes.begin(), bytes.end());
  });
  for (int n = 0; n < labels; ++n) writer.Add(Encode(DigitsOf(n)));
  writer.Finish();
  return pdf;
}

// How many times `part` occurs in `text`.
long Count(const std::string& text, const std::string& part) {
  long count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A sheet of several pages: the same bytes every time, one embedded face for the whole document
// (the glyphs of every page in it), every label's text taken out by pdftotext in order, and
// nothing wrong that qpdf finds.
TEST(SheetTest, ASheetOfManyPagesIsOneWholeDocument) {
  TempFolder folder("stripemark-sheet-");
  const Sheet sheet = TestSheet();
  const RenderOptions options = TestOptions();
  constexpr int kLabels = 50;  // four full pages and two labels on a fifth
  const std::string pdf = SheetOf(sheet, options, kLabels);
  EXPECT_EQ(pdf, SheetOf(sheet, options, kLabels));
  EXPECT_EQ(Count(pdf, "/Type /Page "), 5);
  EXPECT_EQ(Count(pdf, "/Subtype /Type0"), 1);
  EXPECT_EQ(Count(pdf, "/FontFile2"), 1);
  const std::string file = folder / "sheet.pdf";
  WriteAll(file, pdf);
  if (Shell("command -v qpdf").status == 0) {
    const testing_support::ShellRun check = Shell("qpdf --check " + Quoted(file) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
  } else {
    STRIPEMARK_NEED_READERS(false, "qpdf");
  }
  STRIPEMARK_NEED_READERS(Shell("command -v pdftotext").status == 0, "pdftotext");
  const std::string text = Shell("pdftotext -q -raw " + Quoted(file) + " -").out;
  std::istringstream words(text);
  std::vector<std::string> labels;
  for (std::string word; words >> word;) labels.push_back(word);
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(kLabels)) << text;
  for (int n = 0; n < kLabels; ++n) EXPECT_EQ(labels[static_cast<std::size_t>(n)], DigitsOf(n));
}

// Colours and a transparent background, as a single symbol has them: the cells' background
// painted or not, the bars in the foreground's colour.
TEST(SheetTest, ColoursAndATransparentBackgroundAreTheSymbols) {
  STRIPEMARK_NEED_READERS(Shell("command -v pdftocairo && command -v pngtopnm").status == 0,
                          "poppler or netpbm");
  TempFolder folder("stripemark-sheet-");
  Sheet sheet = TestSheet();
  RenderOptions options = TestOptions();
  options.foreground(Colour{0x1F, 0x3A, 0x5C, true}).background(kTransparent);
  WriteAll(folder / "clear.pdf", SheetOf(sheet, options, 3));
  options.background(Colour{0xFF, 0xEE, 0xDD, true});
  WriteAll(folder / "colour.pdf", SheetOf(sheet, options, 3));
  ASSERT_EQ(Shell("pdftoppm -r 300 -singlefile " + Quoted(folder / "colour.pdf") + " " +
                  Quoted(folder / "colour"))
                .status,
            0);
  // The page's colours: white paper, the cells' background, the bars' colour.
  const std::string ppm = ReadAll(folder / "colour.ppm");
  std::istringstream in(ppm);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  const std::string pixels(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const auto count = [&pixels](Colour colour) {
    long found = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
      found += std::abs(static_cast<unsigned char>(pixels[i]) - colour.red) <= 2 &&
                       std::abs(static_cast<unsigned char>(pixels[i + 1]) - colour.green) <= 2 &&
                       std::abs(static_cast<unsigned char>(pixels[i + 2]) - colour.blue) <= 2
                   ? 1
                   : 0;
    }
    return found;
  };
  const long paper = count(kWhite), cells = count(options.background()),
             bars = count(options.foreground());
  EXPECT_GT(cells, bars);
  EXPECT_GT(bars, 0);
  EXPECT_GT(paper, cells);  // three cells of twelve
  ASSERT_EQ(Shell("pdftocairo -png -transp -r 72 -singlefile " + Quoted(folder / "clear.pdf") +
                  " " + Quoted(folder / "clear") + " && pngtopnm -alpha " +
                  Quoted(folder / "clear.png") + " > " + Quoted(folder / "alpha.pgm"))
                .status,
            0);
  const Grey alpha = ParsePgm(ReadAll(folder / "alpha.pgm"));
  long opaque = 0;
  for (const char byte : alpha.bytes) opaque += static_cast<unsigned char>(byte) > 0 ? 1 : 0;
  // The bars and labels of three cells, and nothing else: far less than a cell's whole box.
  EXPECT_GT(opaque, 0);
  const SheetGrid grid = GridOf(sheet, options.dpi());
  EXPECT_LT(opaque, static_cast<long>(grid.cell_width * grid.cell_height));
}

}  // namespace
}  // namespace stripemark
