// `stripemark label`: the labels of examples/labels drawn as PNG, ZPL and PDF (a page a label, and
// on a label sheet) and read back by zbarimg and ZXingReader, each symbol at its place within a
// dot, and the texts' ink in their boxes; labels on sheets and as SVG; bad rows skipped with their
// row and column, bad layouts refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stripemark/paper.h"
#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tools.h"
#include "support/zpl_commands.h"
#include "support/zpl_reader.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::RunStripemark;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

const std::string kExamples = std::string(STRIPEMARK_SOURCE_DIR) + "/examples/labels/";
constexpr int kDpi = 203;

// Millimetres of the layout in whole dots, as the layout rounds them.
int Dots(double mm, int dpi = kDpi) {
  return static_cast<int>(std::llround(mm * dpi / 25.4));
}

// A grey picture, one byte a pixel, 0 black.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool Black(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] < 128;
  }
  // The rows [top, bottom), written as a PGM at `path`.
  void WriteRows(int top, int bottom, const std::string& path) const {
    Crop(0, top, width, bottom - top).WriteRows(path);
  }
  void WriteRows(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
  }
  // The part of `w` x `h` from (x, y); white beyond the picture's edges.
  Grey Crop(int x, int y, int w, int h) const {
    Grey part{w, h, {}};
    for (int v = y; v < y + h; ++v) {
      for (int u = x; u < x + w; ++u) {
        const bool inside = u >= 0 && v >= 0 && u < width && v < height;
        part.pixels.push_back(
            inside ? pixels[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(u)]
                   : 255);
      }
    }
    return part;
  }
};

// Reads a PBM (P4) or PGM (P5) of 8 bits.
Grey ParsePnm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  Grey grey;
  in >> magic >> grey.width >> grey.height;
  int most = 1;
  if (magic == "P5") in >> most;
  in.get();
  const std::string rest(std::istreambuf_iterator<char>(in), {});
  grey.pixels.resize(static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height));
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      std::uint8_t value = 255;
      if (magic == "P4") {
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>((grey.width + 7) / 8) +
            static_cast<std::size_t>(x / 8);
        value = at < rest.size() && ((static_cast<unsigned char>(rest[at]) >> (7 - x % 8)) & 1)
                    ? 0
                    : 255;
      } else {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width) +
                               static_cast<std::size_t>(x);
        value = at < rest.size() ? static_cast<std::uint8_t>(rest[at]) : 255;
      }
      grey.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width) +
                  static_cast<std::size_t>(x)] = value;
    }
  }
  return grey;
}

// What ZXingReader finds: its text and the leftmost and topmost corner of its position.
struct Found {
  std::string text;
  std::string identifier;  // the symbology identifier: "]C1" for GS1-128
  int left = -1;
  int top = -1;
};

Found ReadWithZxing(const std::string& path, const std::string& format = "Code128") {
  const testing_support::ShellRun run =
      Shell("ZXingReader -norotate -format " + format + " " + Quoted(path) + " 2>/dev/null");
  Found found;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Text:", 0) == 0) {
      const std::size_t open = line.find('"');
      found.text = line.substr(open + 1, line.rfind('"') - open - 1);
    }
    if (line.rfind("Identifier:", 0) == 0) {
      std::istringstream words(line.substr(11));
      words >> found.identifier;
    }
    if (line.rfind("Position:", 0) == 0) {
      std::istringstream corners(line.substr(9));
      for (std::string corner; corners >> corner;) {
        const int x = std::stoi(corner.substr(0, corner.find('x')));
        const int y = std::stoi(corner.substr(corner.find('x') + 1));
        found.left = found.left < 0 ? x : std::min(found.left, x);
        found.top = found.top < 0 ? y : std::min(found.top, y);
      }
    }
  }
  return found;
}

std::string ReadWithZbar(const std::string& path) {
  std::string out = Shell("zbarimg -q --raw " + Quoted(path) + " 2>/dev/null").out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool HaveTools() {
  return Shell(
             "command -v zbarimg && command -v ZXingReader && command -v pngtopnm && "
             "command -v pdftoppm && command -v pdfinfo")
             .status == 0;
}

#define NEED_TOOLS()                                                          \
  do {                                                                        \
    if (!HaveTools()) {                                                       \
      const char* ci = std::getenv("CI");                                     \
      if (ci != nullptr && *ci != '\0') FAIL() << "readers missing under CI"; \
      GTEST_SKIP() << "zbarimg, ZXingReader, pngtopnm or pdftoppm missing";   \
    }                                                                         \
  } while (false)

// A symbol of the first row of an example: the symbology and data as the layout gives them, its
// module (dots) and bar height (mm), whether it has its text, the box it is centred in (mm, from
// the layout), and what the readers read (ZXingReader's format, the symbology identifier or "" and
// the text: GS1's AIs and their data, the separators after fields of variable length not ending
// the data as GS).
struct ExpectedSymbol {
  const char* symbology;
  const char* data;
  int module;
  double bars;
  bool human_readable;
  double box_x, box_y, box_width, box_height;
  const char* format;
  const char* identifier;
  const char* read;
};

// An example of examples/labels: its layout and the CSV of its rows, the label's size in dots at
// its dpi, its rows, a label product its PDF is laid out on too ("" for none), and its symbols.
struct Example {
  const char* name;
  const char* csv;
  int dpi, width, height;
  int rows;
  const char* sheet;
  std::vector<ExpectedSymbol> symbols;
};

const Example kExamplesDrawn[] = {
    {"gs1_logistic",
     "gs1_logistic",
     203,
     812,
     1218,
     3,
     "",
     {{"gs1-128", "(02)10614141000170(37)48", 3, 12, true, 0, 74, 101.6, 22, "Code128", "]C1",
       "02106141410001703748"},
      {"gs1-128", "(15)270630(10)L2612A", 3, 12, true, 0, 97, 101.6, 22, "Code128", "]C1",
       "1527063010L2612A"},
      {"gs1-128", "(00)006141410000004171", 3, 20, true, 0, 125, 101.6, 27, "Code128", "]C1",
       "00006141410000004171"}}},
    {"gs1_logistic_a6",
     "gs1_logistic",
     300,
     1240,
     1748,
     3,
     "",
     {{"gs1-128", "(02)10614141000170(37)48", 5, 12, true, 0, 74, 105, 22, "Code128", "]C1",
       "02106141410001703748"},
      {"gs1-128", "(15)270630(10)L2612A", 5, 12, true, 0, 97, 105, 22, "Code128", "]C1",
       "1527063010L2612A"},
      {"gs1-128", "(00)006141410000004171", 5, 20, true, 0, 121, 105, 27, "Code128", "]C1",
       "00006141410000004171"}}},
    {"product",
     "product",
     300,
     750,
     450,
     5,
     "Avery L7160",
     {{"ean13", "4006381333931", 4, 11, true, 0, 19.5, 63.5, 17.5, "EAN13", "]E0",
       "4006381333931"}}},
    {"shelf",
     "shelf",
     203,
     799,
     240,
     4,
     "",
     {{"code128", "LOC-A-01-1", 2, 8, false, 0, 19, 72, 11, "Code128", "]C0", "LOC-A-01-1"},
      {"qr", "https://stock.example.com/loc/A-01-1", 5, 0, false, 73, 0, 27, 30, "QRCode", "",
       "https://stock.example.com/loc/A-01-1"}}},
};

// Checks every symbol of the first label of `example`: read by both readers, its bars (or
// modules) where the layout puts them: centred in its box, after its quiet zone.
void ExpectSymbolsAtTheirPlaces(const Example& example, const Grey& label,
                                const TempFolder& folder) {
  ASSERT_EQ(label.width, example.width);
  ASSERT_EQ(label.height, example.height);
  const int dpi = example.dpi;
  for (const ExpectedSymbol& symbol : example.symbols) {
    SCOPED_TRACE(symbol.data);
    const SymbologyName* name = SymbologyNamed(symbol.symbology);
    ASSERT_NE(name, nullptr);
    const bool code128 = name->symbology == Symbology::kCode128 && !name->gs1;
    const Bitmap image = Render(Encode(symbol.data, EncodeOptions()
                                                        .symbology(name->symbology)
                                                        .kind(name->gs1 ? DataKind::kGs1
                                                              : code128 ? DataKind::kText
                                                                        : DataKind::kDigits)),
                                RenderOptions()
                                    .module_width(symbol.module)
                                    .bar_height(std::max(1, Dots(symbol.bars, dpi)))
                                    .human_readable(symbol.human_readable)
                                    .dpi(dpi));
    const int quiet = QuietZoneOf(name->symbology) * symbol.module;
    const int box_left = Dots(symbol.box_x, dpi), box_top = Dots(symbol.box_y, dpi);
    const int box_width = Dots(symbol.box_width, dpi), box_height = Dots(symbol.box_height, dpi);
    const int bars_left = box_left + (box_width - image.width()) / 2 + quiet;
    const int bars_top =
        box_top + (box_height - image.height()) / 2 + (IsMatrix(name->symbology) ? quiet : 0);
    const std::string path = folder / "symbol.pgm";
    label.Crop(box_left, box_top, box_width, box_height).WriteRows(path);
    const Found found = ReadWithZxing(path, symbol.format);
    EXPECT_EQ(found.text, symbol.read);
    if (*symbol.identifier != '\0') {
      EXPECT_EQ(found.identifier, symbol.identifier);
    }
    EXPECT_LE(std::abs(found.left + box_left - bars_left), 1)
        << found.left + box_left << " for " << bars_left;
    EXPECT_LE(std::abs(found.top + box_top - bars_top), 1)
        << found.top + box_top << " for " << bars_top;
    EXPECT_EQ(ReadWithZbar(path), symbol.read);
  }
}

class LabelCommandTest : public testing::Test {
 protected:
  CommandRun Label(std::vector<std::string> arguments, const std::string& input = "/dev/null") {
    arguments.insert(arguments.begin(), "label");
    return RunStripemark(arguments, folder_.path(), input);
  }
  TempFolder folder_{"label_command_test."};
};

TEST_F(LabelCommandTest, TheExamplesReadBackAsPngZplAndPdf) {
  NEED_TOOLS();
  for (const Example& example : kExamplesDrawn) {
    SCOPED_TRACE(example.name);
    const std::string layout = kExamples + example.name + ".toml";
    const std::string csv = kExamples + example.csv + ".csv";
    const std::string rows = std::to_string(example.rows);
    const std::string folder = std::string(example.name) + "/";
    const CommandRun png = Label({layout, "--csv", csv, "-o", folder + "png/~~.png"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_NE(png.err.find(rows + " written, 0 skipped"), std::string::npos) << png.err;
    const Grey from_png =
        ParsePnm(Shell("pngtopnm " + Quoted(folder_ / (folder + "png/01.png"))).out);
    {
      SCOPED_TRACE("PNG");
      ExpectSymbolsAtTheirPlaces(example, from_png, folder_);
    }

    const CommandRun zpl = Label({layout, "--csv", csv, "-o", folder + "labels.zpl"});
    ASSERT_EQ(zpl.status, 0) << zpl.err;
    const std::string zpl_text = ReadAll(folder_ / (folder + "labels.zpl"));
    std::size_t at = 0;
    std::vector<testing_support::ZplLabel> labels;
    while (at < zpl_text.size() && zpl_text.compare(at, 3, "^XA") == 0) {
      labels.push_back(testing_support::ReadZplLabel(zpl_text, at));
      ASSERT_EQ(labels.back().error, "");
      at = labels.back().end + 1;  // the line end after ^XZ
    }
    EXPECT_EQ(at, zpl_text.size());
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(example.rows));
    Grey from_zpl{example.width, example.height, {}};
    for (int y = 0; y < example.height; ++y) {
      for (int x = 0; x < example.width; ++x) {
        from_zpl.pixels.push_back(labels[0].Printed(x, y) ? 0 : 255);
      }
    }
    EXPECT_EQ(from_zpl.pixels, from_png.pixels);  // exactly what the PNG shows
    {
      SCOPED_TRACE("ZPL");
      ExpectSymbolsAtTheirPlaces(example, from_zpl, folder_);
    }

    const std::string pdf = folder_ / (folder + "labels.pdf");
    const CommandRun pages = Label({layout, "--csv", csv, "-o", pdf});
    ASSERT_EQ(pages.status, 0) << pages.err;
    EXPECT_NE(Shell("pdfinfo " + Quoted(pdf)).out.find("Pages:           " + rows + "\n"),
              std::string::npos);
    const std::string dpi = std::to_string(example.dpi);
    ASSERT_EQ(Shell("pdftoppm -r " + dpi + " -gray -f 1 -l 1 " + Quoted(pdf) + " " +
                    Quoted(folder_ / (folder + "page")))
                  .status,
              0);
    {
      SCOPED_TRACE("PDF");
      ExpectSymbolsAtTheirPlaces(example, ParsePnm(ReadAll(folder_ / (folder + "page-1.pgm"))),
                                 folder_);
    }
    if (*example.sheet == '\0') continue;

    // On the label sheet: every label on the first page, the first in the first cell, centred.
    const std::string sheet_pdf = folder_ / (folder + "sheet.pdf");
    const CommandRun sheet =
        Label({layout, "--csv", csv, "--sheet", example.sheet, "-o", sheet_pdf});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(Shell("pdfinfo " + Quoted(sheet_pdf)).out.find("Pages:           1\n"),
              std::string::npos);
    ASSERT_EQ(Shell("pdftoppm -r " + dpi + " -gray -singlefile " + Quoted(sheet_pdf) + " " +
                    Quoted(folder_ / (folder + "sheet")))
                  .status,
              0);
    const Grey page = ParsePnm(ReadAll(folder_ / (folder + "sheet.pgm")));
    const SheetGrid grid = GridOf(SheetOf(FindLabelStock(example.sheet)), example.dpi);
    const double dot = 72.0 / example.dpi;
    const int left = static_cast<int>(
        std::llround((grid.margin_x + (grid.cell_width - example.width * dot) / 2) / dot));
    const int top = static_cast<int>(
        std::llround((grid.margin_y + (grid.cell_height - example.height * dot) / 2) / dot));
    {
      SCOPED_TRACE("sheet");
      ExpectSymbolsAtTheirPlaces(example, page.Crop(left, top, example.width, example.height),
                                 folder_);
    }
  }
}

TEST_F(LabelCommandTest, TheAddresseesInkLiesInItsBox) {
  NEED_TOOLS();
  const CommandRun run = Label(
      {kExamples + "gs1_logistic.toml", "--csv", kExamples + "gs1_logistic.csv", "-o", "~.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Grey label = ParsePnm(Shell("pngtopnm " + Quoted(folder_ / "1.png")).out);
  // Between the rules at 24 mm and 53 mm (3 dots thick): the caption "TO" above the box of the
  // addressee at (4, 30) mm, 93 x 22 mm.
  const int band_top = Dots(24) + 3, band_bottom = Dots(53);
  const int box_left = Dots(4), box_top = Dots(30);
  const int box_right = box_left + Dots(93), box_bottom = box_top + Dots(22);
  long in_box = 0, outside = 0;
  for (int y = box_top; y < band_bottom; ++y) {
    for (int x = 0; x < label.width; ++x) {
      if (!label.Black(x, y)) continue;
      const bool inside = x >= box_left && x < box_right && y < box_bottom;
      (inside ? in_box : outside) += 1;
    }
  }
  EXPECT_GT(in_box, 2000);
  EXPECT_EQ(outside, 0);
  // The caption's ink ends above the box.
  long caption = 0;
  for (int y = band_top; y < box_top; ++y) {
    for (int x = 0; x < label.width; ++x) caption += label.Black(x, y);
  }
  EXPECT_GT(caption, 50);
}

TEST_F(LabelCommandTest, BadRowsAreSkippedWithTheirRowAndColumn) {
  WriteAll(folder_ / "layout.toml",
           "[label]\nwidth = 60\nheight = 30\n"
           "[[element]]\ntype = \"text\"\nx = 2\ny = 2\ntext = \"{name}\"\n"
           "[[element]]\ntype = \"barcode\"\nx = 2\ny = 10\nkind = \"digits\"\ndata = \"{code}\"\n"
           "height = 10\n");
  WriteAll(folder_ / "rows.csv", "name,code\nfirst,123\nsecond,12x4\nthird\nfourth,99\n");
  const CommandRun run = Label({"layout.toml", "--csv", "rows.csv", "-o", "out/~.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("stripemark: row 2 (line 3): layout.toml:9: element 2 (barcode), of "
                         "the column 'code': '12x4': character 3, 'x', is not a digit"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("stripemark: row 3 (line 4): the column 'code' is missing"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("2 written, 2 skipped"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "out/1.png"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out/2.png"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out/3.png"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "out/4.png"));
  // The same rows to ZPL: the good ones, one label each.
  const CommandRun zpl = Label({"layout.toml", "--csv", "rows.csv", "-o", "out.zpl"});
  EXPECT_EQ(zpl.status, 1);
  const std::string text = ReadAll(folder_ / "out.zpl");
  std::size_t labels = 0;
  for (std::size_t at = text.find("^XA"); at != std::string::npos; at = text.find("^XA", at + 1)) {
    ++labels;
  }
  EXPECT_EQ(labels, 2u);
}

TEST_F(LabelCommandTest, NativeZplIsOneFormatARowOfThePrintersCommands) {
  const std::string layout = kExamples + "gs1_logistic.toml";
  const std::string csv = kExamples + "gs1_logistic.csv";
  const CommandRun run =
      Label({layout, "--csv", csv, "--zpl", "native", "--copies", "3", "-o", "labels.zpl"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string zpl = ReadAll(folder_ / "labels.zpl");
  std::vector<std::string> orders;
  for (std::size_t at = 0; at < zpl.size();) {
    const std::size_t end = zpl.find("^XZ\n", at);
    ASSERT_NE(end, std::string::npos);
    const testing_support::ZplFormat format =
        testing_support::ReadZplFormat(zpl.substr(at, end + 4 - at));
    EXPECT_TRUE(format.error.empty()) << format.error;
    EXPECT_EQ(format.copies, 3);
    EXPECT_EQ(format.width, 812);
    for (const testing_support::ZplField& field : format.fields) {
      if (field.Data().rfind("Order ", 0) == 0) orders.push_back(field.Data());
    }
    at = end + 4;
  }
  EXPECT_EQ(orders,
            (std::vector<std::string>{"Order PO-20417", "Order PO-20418", "Order PO-20419"}));

  // Native ZPL is ZPL alone; "graphic" is the default, and nothing else is a way.
  for (const auto& [arguments, words] :
       {std::pair{std::vector<std::string>{"--zpl", "native", "-o", "out/~.png"},
                  "--zpl native is for ZPL output; the labels here are written as PNG"},
        {{"--zpl", "native", "-o", "out.pdf"}, "--zpl native is for ZPL output"},
        {{"--zpl", "dots", "-o", "out.zpl"}, "--zpl='dots' is none of graphic and native"}}) {
    std::vector<std::string> all{layout, "--csv", csv};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const CommandRun refused = Label(all);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(words), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.zpl"));
}

TEST_F(LabelCommandTest, BadLayoutsAndHeadersWriteNothing) {
  WriteAll(folder_ / "rows.csv", "name\nfirst\n");
  struct Case {
    const char* layout;
    const char* words;
  };
  const Case cases[] = {
      {"[label]\nwidth = 60\nheight = 30\n[[element]]\ntype = \"text\"\nx = 2\ny = 2\n"
       "text = \"{city}\"\n",
       "stripemark: layout.toml:4: element 1 (text): the field {city} names no column of the CSV "
       "('name')\n"},
      {"[label]\nwidth = 60\nheight = 30\n[[element]]\ntype = \"text\"\nx = 2\ny = 2\n"
       "text = \"{name}\"\nfont = \"Nonexistent Sans\"\n",
       "stripemark: layout.toml:9: element 1 (text): no font 'Nonexistent Sans' can be found"},
      {"[label]\nwidth = 60\nheight = 30\n[[element]]\ntype = \"circle\"\n",
       "stripemark: layout.toml:5: element 1: type = 'circle' is none of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    WriteAll(folder_ / "layout.toml", c.layout);
    for (const char* output : {"out/~.png", "out.zpl", "out.pdf"}) {
      const CommandRun run = Label({"layout.toml", "--csv", "rows.csv", "-o", output});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err.rfind(c.words, 0), 0u) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.zpl"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.pdf"));
  }
  WriteAll(folder_ / "layout.toml", "[label]\nwidth = 60\nheight = 30\n");
  WriteAll(folder_ / "bad.csv", "name,\"city\nfirst\n");
  const CommandRun run = Label({"layout.toml", "--csv", "bad.csv", "-o", "out.zpl"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("CSV line 1: a quoted field is not closed"), std::string::npos) << run.err;
}

TEST_F(LabelCommandTest, CountersCopiesDelimitersAndStandardInput) {
  NEED_TOOLS();
  WriteAll(folder_ / "layout.toml",
           "[label]\nwidth = 60\nheight = 20\n"
           "[[element]]\ntype = \"barcode\"\nx = 2\ny = 2\nkind = \"text\"\n"
           "data = \"{n:04}-{name}-{today:%d%m%y}\"\nheight = 10\nhuman_readable = false\n");
  WriteAll(folder_ / "rows.csv", "name;other\nalpha;x\nbeta;y\n");
  const CommandRun piped =
      Label({"layout.toml", "--csv", "-", "--delimiter", ";", "--start", "10", "--step", "5",
             "--copies", "2", "--date", "2027-01-31", "-o", "-", "--filetype", "zpl"},
            folder_ / "rows.csv");
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < piped.out.size();) {
    const testing_support::ZplLabel label = testing_support::ReadZplLabel(piped.out, at);
    ASSERT_EQ(label.error, "");
    EXPECT_EQ(label.copies, 2);
    Grey grey{label.width, label.length, {}};
    for (int y = 0; y < label.length; ++y) {
      for (int x = 0; x < label.width; ++x) grey.pixels.push_back(label.Printed(x, y) ? 0 : 255);
    }
    const std::string path = folder_ / ("label" + std::to_string(texts.size()) + ".pgm");
    grey.WriteRows(0, grey.height, path);
    texts.push_back(ReadWithZxing(path).text);
    at = label.end + 1;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"0010-alpha-310127", "0015-beta-310127"}));
  // Copies of PNG labels are files of their own.
  const CommandRun files = Label(
      {"layout.toml", "--csv", "rows.csv", "--delimiter", ";", "--copies", "2", "-o", "~.bmp"});
  ASSERT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(ReadAll(folder_ / "1.bmp"), ReadAll(folder_ / "2.bmp"));
  EXPECT_NE(ReadAll(folder_ / "2.bmp"), ReadAll(folder_ / "3.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "4.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "5.bmp"));
  // A date that is not one, a delimiter of two characters: refused before anything is drawn.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--date", "2027-02-30x"},
                                                {"--delimiter", ";;"},
                                                {"--copies", "0"}}) {
    std::vector<std::string> arguments = {"layout.toml", "--csv", "rows.csv", "-o", "x~.png"};
    arguments.insert(arguments.end(), wrong.begin(), wrong.end());
    const CommandRun refused = Label(arguments);
    EXPECT_EQ(refused.status, 2) << wrong[0];
    EXPECT_EQ(refused.err.rfind("stripemark label: " + wrong[0] + "=", 0), 0u) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "x1.png"));
  }
}

// A label of 60 x 30 mm at 203 dpi (480 x 240 dots): a border of 1 mm round it, the row's name and
// a Code 128 of it.
constexpr const char* kBorderedLayout =
    "[label]\nwidth = 60\nheight = 30\n"
    "[[element]]\ntype = \"box\"\nx = 0\ny = 0\nwidth = 60\nheight = 30\nthickness = 1\n"
    "[[element]]\ntype = \"text\"\nx = 3\ny = 3\ntext = \"{name}\"\nsize = 12\n"
    "[[element]]\ntype = \"barcode\"\nx = 3\ny = 10\nkind = \"text\"\ndata = \"{name}\"\n"
    "height = 10\n";

// The ink's box within the part of `w` x `h` from (x, y) of `page`; left < 0 when it has none.
struct Ink {
  int left = -1, top = -1, right = -1, bottom = -1;  // right and bottom inclusive
};
Ink InkIn(const Grey& page, int x, int y, int w, int h) {
  Ink ink;
  for (int v = std::max(0, y); v < std::min(page.height, y + h); ++v) {
    for (int u = std::max(0, x); u < std::min(page.width, x + w); ++u) {
      if (!page.Black(u, v)) continue;
      if (ink.left < 0 || u < ink.left) ink.left = u;
      if (ink.top < 0 || v < ink.top) ink.top = v;
      ink.right = std::max(ink.right, u);
      ink.bottom = std::max(ink.bottom, v);
    }
  }
  return ink;
}

TEST_F(LabelCommandTest, LabelsOnASheetFillItsCellsInOrderAPageAtATime) {
  NEED_TOOLS();
  WriteAll(folder_ / "layout.toml", kBorderedLayout);
  WriteAll(folder_ / "rows.csv", "name\nA1\nB2\nC3\nD4\nE5\nF6\nG7\n");
  // 2 x 3 cells of 62 x 32 mm a page: the seventh label begins the second page.
  const CommandRun run =
      Label({"layout.toml", "--csv", "rows.csv", "--sheet", "a4", "--grid", "2x3", "--label-size",
             "62x32mm", "--margins", "10mm,20mm", "--gap", "5mm,4mm", "-o", "sheet.pdf"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("7 written, 0 skipped"), std::string::npos) << run.err;
  const std::string info = Shell("pdfinfo " + Quoted(folder_ / "sheet.pdf")).out;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  ASSERT_EQ(Shell("pdftoppm -r 203 -gray " + Quoted(folder_ / "sheet.pdf") + " " +
                  Quoted(folder_ / "page"))
                .status,
            0);
  const Grey first = ParsePnm(ReadAll(folder_ / "page-1.pgm"));
  const Grey second = ParsePnm(ReadAll(folder_ / "page-2.pgm"));
  for (int cell = 0; cell < 6; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    const int column = cell % 2, row = cell / 2;
    const double cell_left = 10 + column * 67.0, cell_top = 20 + row * 36.0;
    // The label's border, centred in its cell on the page's dots.
    const int left = Dots(cell_left + (62 - 480 * 25.4 / 203) / 2);
    const int top = Dots(cell_top + (32 - 240 * 25.4 / 203) / 2);
    const Ink ink = InkIn(first, Dots(cell_left), Dots(cell_top), Dots(62), Dots(32));
    EXPECT_LE(std::abs(ink.left - left), 1) << ink.left << " for " << left;
    EXPECT_LE(std::abs(ink.top - top), 1) << ink.top << " for " << top;
    EXPECT_LE(std::abs(ink.right - (left + 479)), 1) << ink.right << " for " << left + 479;
    EXPECT_LE(std::abs(ink.bottom - (top + 239)), 1) << ink.bottom << " for " << top + 239;
    // Its own row's code, in the rows' order.
    const std::string path = folder_ / "cell.pgm";
    first.Crop(left, top, 480, 240).WriteRows(path);
    EXPECT_EQ(ReadWithZbar(path),
              std::string(1, static_cast<char>('A' + cell)) + std::to_string(cell + 1));
    // The second page holds the seventh label in its first cell alone.
    const Ink later = InkIn(second, Dots(cell_left), Dots(cell_top), Dots(62), Dots(32));
    EXPECT_EQ(later.left >= 0, cell == 0);
  }
  second.Crop(Dots(10), Dots(20), Dots(62), Dots(32)).WriteRows(folder_ / "cell.pgm");
  EXPECT_EQ(ReadWithZbar(folder_ / "cell.pgm"), "G7");
  // Standard output takes the same sheet.
  const CommandRun piped = Label({"layout.toml", "--csv", "rows.csv", "--sheet", "a4", "--grid",
                                  "2x3", "--label-size", "62x32mm", "--margins", "10mm,20mm",
                                  "--gap", "5mm,4mm", "-o", "-", "--filetype", "pdf"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadAll(folder_ / "sheet.pdf"));
}

TEST_F(LabelCommandTest, ASheetsRefusalsNameWhatIsWrongAndWriteNothing) {
  WriteAll(folder_ / "layout.toml", kBorderedLayout);
  WriteAll(folder_ / "rows.csv", "name\nA1\n");
  const struct {
    std::vector<std::string> arguments;
    const char* words;
  } cases[] = {
      {{"--sheet", "a4", "-o", "out/~.png"},
       "stripemark label: --sheet lays the labels out on the pages of one PDF file: name it .pdf, "
       "not 'out/~.png'\n"},
      {{"--sheet", "a4", "-o", "out.zpl"},
       "stripemark label: --sheet lays the labels out on the pages of one PDF file: name it .pdf, "
       "not 'out.zpl'\n"},
      {{"--sheet", "a4", "--filetype", "zpl", "-o", "-"},
       "stripemark label: --sheet lays the labels out on the pages of one PDF file: --filetype "
       "zpl names another\n"},
      {{"--grid", "2x2", "-o", "out.pdf"},
       "stripemark label: --grid is for label sheets: it needs --sheet PAGE (such as a4)\n"},
      // A4 shared out 4 x 10: cells of 52.5 x 29.7 mm, smaller than the label.
      {{"--sheet", "a4", "--grid", "4x10", "-o", "out.pdf"},
       "stripemark: --sheet 'a4': the label of 60.06 x 30.03 mm is larger than the sheet's cell "
       "of 52.5 x 29.7 mm: give a sheet of larger labels, or a smaller label in the layout; "
       "nothing is written\n"},
      {{"--sheet", "a4", "--grid", "2x2", "--margins", "110mm", "-o", "out.pdf"},
       "stripemark: --margins '110mm' leave no room for 2 x 2 labels"},
  };
  for (const auto& [options, words] : cases) {
    std::vector<std::string> arguments = {"layout.toml", "--csv", "rows.csv"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    SCOPED_TRACE(words);
    const CommandRun run = Label(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(words, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.zpl"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.pdf"));
  }
}

TEST_F(LabelCommandTest, AnSvgLabelShowsExactlyThePngsDots) {
  NEED_TOOLS();
  STRIPEMARK_NEED_READERS(Shell("command -v rsvg-convert").status == 0, "rsvg-convert");
  WriteAll(folder_ / "layout.toml", kBorderedLayout);
  WriteAll(folder_ / "rows.csv", "name\nA1\nB2\n");
  ASSERT_EQ(Label({"layout.toml", "--csv", "rows.csv", "-o", "~.png"}).status, 0);
  const CommandRun svg = Label({"layout.toml", "--csv", "rows.csv", "-o", "~.svg"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(svg.err.find("2 written, 0 skipped"), std::string::npos) << svg.err;
  for (const char* number : {"1", "2"}) {
    SCOPED_TRACE(number);
    const std::string text = ReadAll(folder_ / (std::string(number) + ".svg"));
    // Its size on paper, its dots the viewBox's units; one path, and no text a viewer would set.
    EXPECT_NE(text.find("width=\"60.059"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("viewBox=\"0 0 480 240\""), std::string::npos);
    EXPECT_EQ(text.find("<path"), text.rfind("<path"));
    EXPECT_EQ(text.find("<text"), std::string::npos);
    const std::string from = folder_ / (std::string(number) + ".svg");
    ASSERT_EQ(Shell("rsvg-convert -w 480 -h 240 -b white " + Quoted(from) + " -o " +
                    Quoted(from + ".png"))
                  .status,
              0);
    Grey drawn = ParsePnm(Shell("pngtopnm -mix " + Quoted(from + ".png") + " | ppmtopgm").out);
    const Grey png =
        ParsePnm(Shell("pngtopnm " + Quoted(folder_ / (std::string(number) + ".png"))).out);
    ASSERT_EQ(drawn.width, png.width);
    ASSERT_EQ(drawn.height, png.height);
    long wrong = 0, ink = 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        wrong += drawn.Black(x, y) != png.Black(x, y);
        ink += png.Black(x, y);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ink, 10000);  // the border alone is 8 dots deep
  }
}

}  // namespace
}  // namespace stripemark::cli
