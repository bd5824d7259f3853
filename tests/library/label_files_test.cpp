// Labels beyond the page a label: on the cells of a label sheet, as SVG, and their images
// dithered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "stripemark/label.h"
#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/heap.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark {
namespace {

using testing_support::Quoted;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

// The grey levels of the picture's bands, top to bottom, each kBand rows of kWidth pixels.
constexpr int kGreys[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
constexpr int kBand = 40, kWidth = 120;

// Writes the bands as an 8-bit grey PNG at `path` (through netpbm); false when it cannot.
bool WriteBands(const std::string& path) {
  std::string pgm = "P5\n" + std::to_string(kWidth) + " " +
                    std::to_string(kBand * static_cast<int>(std::size(kGreys))) + "\n255\n";
  for (const int grey : kGreys) pgm += std::string(kBand * kWidth, static_cast<char>(grey));
  WriteAll(path + ".pgm", pgm);
  return Shell("pnmtopng " + Quoted(path + ".pgm") + " > " + Quoted(path) + " 2>/dev/null")
             .status == 0;
}

// The share of black dots in band `band` of the image drawn at (0, 0) of `label`.
double BlackShare(const Bitmap& label, int band) {
  long black = 0;
  for (int y = band * kBand; y < (band + 1) * kBand; ++y) {
    for (int x = 0; x < kWidth; ++x) black += label.pixel(x, y);
  }
  return static_cast<double>(black) / (kBand * kWidth);
}

Label ImageLabel(const TempFolder& folder, const std::string& keys) {
  return Label::FromText(
      "[label]\nwidth = 120\nheight = 360\ndpi = 203\nunits = \"dots\"\n"
      "[[element]]\ntype = \"image\"\nx = 0\ny = 0\nwidth = 120\npath = \"bands.png\"\n" +
          keys,
      "test.toml", folder.path());
}

TEST(LabelImageTest, DitheredGreysComeOutAsTheirShareOfBlackDots) {
  const TempFolder folder("label_files_test.");
  STRIPEMARK_NEED_READERS(WriteBands(folder / "bands.png"), "pnmtopng (netpbm)");
  const Bitmap dithered = ImageLabel(folder, "dither = true\n").Draw({});
  const Bitmap thresholded = ImageLabel(folder, "").Draw({});
  for (std::size_t band = 0; band < std::size(kGreys); ++band) {
    SCOPED_TRACE("grey " + std::to_string(kGreys[band]));
    const double darkness = (255.0 - kGreys[band]) / 255.0;
    // Error diffusion keeps an area's darkness: within 2 % of the dots of a band.
    EXPECT_NEAR(BlackShare(dithered, static_cast<int>(band)), darkness, 0.02);
    // A threshold makes a band all black or all white.
    EXPECT_EQ(BlackShare(thresholded, static_cast<int>(band)), kGreys[band] < 128 ? 1.0 : 0.0);
  }
  // A mid grey is spread out, not clumped: no run of more than two alike across a row.
  const int mid = 4 * kBand + kBand / 2;
  int run = 1, longest = 1;
  for (int x = 1; x < kWidth; ++x) {
    run = dithered.pixel(x, mid) == dithered.pixel(x - 1, mid) ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 2);
  // Dithered or thresholded, not both: refused at the key.
  try {
    ImageLabel(folder, "dither = true\nthreshold = 100\n");
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 5);
    EXPECT_EQ(std::string(error.what()),
              "test.toml:13: element 1 (image): an image is dithered or thresholded, not both: "
              "leave out threshold or dither");
  }
}

// A label of 40 x 20 mm at 203 dpi (320 x 160 dots), a border round it.
Label BorderedLabel(double width = 40, double height = 20) {
  return Label::FromText(
      "[label]\nwidth = " + std::to_string(width) + "\nheight = " + std::to_string(height) +
          "\n[[element]]\ntype = \"box\"\nx = 0\ny = 0\nwidth = " + std::to_string(width) +
          "\nheight = " + std::to_string(height) + "\nthickness = 1\n",
      "test.toml");
}

// A sheet of 2 x 2 cells of 45 x 25 mm on a page of 100 x 60 mm.
UnevenSheet SmallSheet() {
  Sheet sheet;
  sheet.page_width = Length::Millimetres(100);
  sheet.page_height = Length::Millimetres(60);
  sheet.columns = 2;
  sheet.rows = 2;
  sheet.label_width = Length::Millimetres(45);
  sheet.label_height = Length::Millimetres(25);
  sheet.margin_x = sheet.margin_y = Length::Millimetres(4);
  sheet.gap_x = sheet.gap_y = Length::Millimetres(2);
  return UnevenSheet{sheet, sheet.margin_x, sheet.margin_y};
}

TEST(LabelSheetTest, LabelsAndTheirCopiesFillTheCellsAPageAtATime) {
  const Label label = BorderedLabel();
  std::string pdf;
  LabelFileWriter writer(
      [&pdf](std::span<const std::uint8_t> bytes) { pdf.append(bytes.begin(), bytes.end()); },
      SmallSheet(), label);
  const Bitmap drawn = label.Draw({});
  writer.Add(drawn, 3);  // three cells
  EXPECT_EQ(writer.pages(), 1);
  writer.Add(drawn);
  EXPECT_EQ(writer.pages(), 1);  // the fourth cell, the page full
  writer.Add(drawn);
  EXPECT_EQ(writer.pages(), 2);
  writer.Finish();
  EXPECT_EQ(writer.labels(), 3);
  EXPECT_EQ(writer.pages(), 2);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // Two pages in the document's page tree.
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  }
  EXPECT_EQ(pages, 2u);
}

// The most the heap held beyond what it held before, while `count` labels went onto a sheet whose
// bytes go nowhere.
std::int64_t SheetPeak(const Label& label, const Bitmap& drawn, int count) {
  const std::int64_t before = testing_support::HeapInUse();
  testing_support::ResetHeapPeak();
  {
    LabelFileWriter writer([](std::span<const std::uint8_t>) {}, SmallSheet(), label);
    for (int i = 0; i < count; ++i) writer.Add(drawn);
    writer.Finish();
  }
  return testing_support::HeapPeak() - before;
}

TEST(LabelSheetTest, TheMemoryStaysTheSameHoweverManyPagesTheSheetTakes) {
  const Label label = BorderedLabel();
  const Bitmap drawn = label.Draw({});
  SheetPeak(label, drawn, 4);  // what the first document makes once (a compressor's state)
  const std::int64_t one = SheetPeak(label, drawn, 4);      // a page
  const std::int64_t many = SheetPeak(label, drawn, 4000);  // 1,000 pages
  // A page's content at a time (a label's image is 12,800 bytes of it); beyond it, the document
  // keeps the numbers and offsets of each page's objects for its page tree and cross-reference
  // table: at most 256 bytes a page, where the pages' labels would be 51,200.
  EXPECT_LE(many, one + 1000 * 256) << one << " bytes for a page, " << many << " for 1,000";
}

TEST(LabelSheetTest, ALabelLargerThanItsCellIsRefusedNamingBothSizes) {
  const struct {
    double width, height;
    const char* words;
  } cases[] = {
      {46, 20, "the label of 46.05 x 20.02 mm is larger than the sheet's cell of 45 x 25 mm"},
      {40, 26, "the label of 40.04 x 26.03 mm is larger than the sheet's cell of 45 x 25 mm"},
  };
  for (const auto& [width, height, words] : cases) {
    SCOPED_TRACE(words);
    const Label label = BorderedLabel(width, height);
    try {
      LabelFileWriter writer([](std::span<const std::uint8_t>) {}, SmallSheet(), label);
      ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 380);
      EXPECT_EQ(error.cause(), Cause::kTooLarge);
      EXPECT_EQ(std::string(error.what()), words);
    }
  }
  // A label that fits takes no image larger than the cell: refused, nothing added.
  LabelFileWriter writer([](std::span<const std::uint8_t>) {}, SmallSheet(), BorderedLabel());
  try {
    writer.Add(BorderedLabel(46, 20).Draw({}));
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.cause(), Cause::kTooLarge);
  }
  EXPECT_EQ(writer.labels(), 0);
  // A grid that does not fit its page.
  UnevenSheet crowded = SmallSheet();
  crowded.sheet.columns = 3;
  try {
    LabelFileWriter refused([](std::span<const std::uint8_t>) {}, crowded, BorderedLabel());
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 380);
    EXPECT_EQ(error.cause(), Cause::kOutOfRange);
  }
}

TEST(LabelSheetTest, NothingIsWrittenUntilTheSheetIsFinished) {
  const TempFolder folder("label_files_test.");
  const std::string path = folder / "sheet.pdf";
  WriteAll(path, "before");
  const Label label = BorderedLabel();
  {
    LabelFileWriter unfinished(std::filesystem::path(path), SmallSheet(), label);
    unfinished.Add(label.Draw({}), 5);
  }
  EXPECT_EQ(testing_support::ReadAll(path), "before");
  LabelFileWriter writer(std::filesystem::path(path), SmallSheet(), label);
  writer.Add(label.Draw({}), 5);
  writer.Finish();
  EXPECT_EQ(testing_support::ReadAll(path).rfind("%PDF-", 0), 0u);
}

TEST(LabelSvgTest, OnePathOfMergedRunsCoversExactlyTheBlackDots) {
  // A label of a border, a bar and a dot: the path's rectangles, read back, are its dots.
  const Label label = Label::FromText(
      "[label]\nwidth = 40\nheight = 30\ndpi = 300\nunits = \"dots\"\n"
      "[[element]]\ntype = \"box\"\nx = 0\ny = 0\nwidth = 40\nheight = 30\nthickness = 2\n"
      "[[element]]\ntype = \"box\"\nx = 10\ny = 5\nwidth = 3\nheight = 20\nfill = true\n"
      "[[element]]\ntype = \"box\"\nx = 20\ny = 12\nwidth = 1\nheight = 1\nfill = true\n",
      "test.toml");
  const Bitmap drawn = label.Draw({});
  std::vector<std::uint8_t> bytes;
  AppendLabelSvg(drawn, bytes);
  const std::string svg(bytes.begin(), bytes.end());
  EXPECT_NE(svg.find("width=\"3.3866666666666667mm\" height=\"2.54mm\" viewBox=\"0 0 40 30\""),
            std::string::npos)
      << svg;
  const std::size_t begin = svg.find("<path d=\"");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_EQ(svg.find("<path", begin + 1), std::string::npos);
  const std::size_t end = svg.find('"', begin + 9);
  Bitmap read(40, 30);
  int rects = 0;
  for (std::size_t at = begin + 9; at < end;) {
    int x = 0, y = 0, w = 0, h = 0, back = 0;
    int used = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + at, "M%d %dh%dv%dh-%dz%n", &x, &y, &w, &h, &back, &used),
              5);
    EXPECT_EQ(back, w);
    for (int v = y; v < y + h; ++v) {
      for (int u = x; u < x + w; ++u) {
        EXPECT_FALSE(read.pixel(u, v)) << "(" << u << ", " << v << ") covered twice";
        read.set_pixel(u, v, true);
      }
    }
    ++rects;
    at += static_cast<std::size_t>(used);
    if (svg[at] == ' ') ++at;
  }
  EXPECT_EQ(read.data().size(), drawn.data().size());
  EXPECT_TRUE(std::equal(read.data().begin(), read.data().end(), drawn.data().begin()));
  // Runs merged down the rows: the border's four sides in 4 rectangles, the bar and the dot one
  // each.
  EXPECT_EQ(rects, 6);
  // Any label format from one routine; no EPS.
  std::vector<std::uint8_t> png;
  AppendLabelFile(drawn, Format::kPng, png);
  EXPECT_EQ(png, ToPng(drawn));
  std::vector<std::uint8_t> eps;
  EXPECT_THROW(AppendLabelFile(drawn, Format::kEps, eps), Error);
}

}  // namespace
}  // namespace stripemark
