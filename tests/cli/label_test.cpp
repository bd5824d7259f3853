// `stripemark label`: the GS1 logistic label of examples/labels drawn as PNG, ZPL and PDF and read
// back by zbarimg and ZXingReader, each symbol at its place within a dot and the texts' ink in
// their boxes; bad rows skipped with their row and column, bad layouts refused before anything is
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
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
int Dots(double mm) {
  return static_cast<int>(std::llround(mm * kDpi / 25.4));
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
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << bottom - top << "\n255\n";
    out.write(
        reinterpret_cast<const char*>(pixels.data()) + static_cast<std::ptrdiff_t>(top) * width,
        static_cast<std::streamsize>(bottom - top) * width);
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

Found ReadWithZxing(const std::string& path) {
  const testing_support::ShellRun run =
      Shell("ZXingReader -norotate -format Code128 " + Quoted(path) + " 2>/dev/null");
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
             "command -v pdftoppm")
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

// The three symbols of the first row of gs1_logistic.csv: their box on the label (in mm, from the
// layout), their bar height, the data and what the readers read (the AIs and their data, the
// separators after fields of variable length not ending the data as GS).
struct Expected {
  double box_y;
  double box_height;
  double bars;
  const char* data;
  const char* read;
};
const Expected kSymbols[] = {
    {74, 22, 12, "(02)10614141000170(37)48", "02106141410001703748"},
    {97, 22, 12, "(15)270630(10)L2612A", "1527063010L2612A"},
    {125, 27, 20, "(00)006141410000004171", "00006141410000004171"},
};

// Checks every symbol of the first label: read by both readers, its bars where the layout puts
// them (centred across the label in its box, after a quiet zone of 10 modules of 3 dots).
void ExpectSymbolsAtTheirPlaces(const Grey& label, const TempFolder& folder) {
  ASSERT_EQ(label.width, 812);
  ASSERT_EQ(label.height, 1218);
  for (const Expected& symbol : kSymbols) {
    SCOPED_TRACE(symbol.data);
    const Bitmap image =
        Render(Encode(symbol.data, EncodeOptions().kind(DataKind::kGs1)),
               RenderOptions().module_width(3).bar_height(Dots(symbol.bars)).dpi(kDpi));
    const int top = Dots(symbol.box_y), bottom = top + Dots(symbol.box_height);
    const int bars_left = (812 - image.width()) / 2 + 10 * 3;
    const int bars_top = top + (Dots(symbol.box_height) - image.height()) / 2;
    const std::string path = folder / "symbol.pgm";
    label.WriteRows(top, bottom, path);
    const Found found = ReadWithZxing(path);
    EXPECT_EQ(found.text, symbol.read);
    EXPECT_EQ(found.identifier, "]C1");
    EXPECT_LE(std::abs(found.left - bars_left), 1) << found.left << " for " << bars_left;
    EXPECT_LE(std::abs(found.top + top - bars_top), 1) << found.top + top << " for " << bars_top;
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

TEST_F(LabelCommandTest, TheGs1LogisticLabelReadsBackAsPngZplAndPdf) {
  NEED_TOOLS();
  const std::string layout = kExamples + "gs1_logistic.toml";
  const std::string csv = kExamples + "gs1_logistic.csv";
  const CommandRun png = Label({layout, "--csv", csv, "-o", "png/~~.png"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_NE(png.err.find("3 written, 0 skipped"), std::string::npos) << png.err;
  const Grey from_png = ParsePnm(Shell("pngtopnm " + Quoted(folder_ / "png/01.png")).out);
  {
    SCOPED_TRACE("PNG");
    ExpectSymbolsAtTheirPlaces(from_png, folder_);
  }

  const CommandRun zpl = Label({layout, "--csv", csv, "-o", "labels.zpl"});
  ASSERT_EQ(zpl.status, 0) << zpl.err;
  const std::string zpl_text = ReadAll(folder_ / "labels.zpl");
  std::size_t at = 0;
  std::vector<testing_support::ZplLabel> labels;
  while (at < zpl_text.size() && zpl_text.compare(at, 3, "^XA") == 0) {
    labels.push_back(testing_support::ReadZplLabel(zpl_text, at));
    ASSERT_EQ(labels.back().error, "");
    at = labels.back().end + 1;  // the line end after ^XZ
  }
  EXPECT_EQ(at, zpl_text.size());
  ASSERT_EQ(labels.size(), 3u);
  Grey from_zpl{812, 1218, {}};
  for (int y = 0; y < 1218; ++y) {
    for (int x = 0; x < 812; ++x) from_zpl.pixels.push_back(labels[0].Printed(x, y) ? 0 : 255);
  }
  EXPECT_EQ(from_zpl.pixels, from_png.pixels);  // exactly what the PNG shows
  {
    SCOPED_TRACE("ZPL");
    ExpectSymbolsAtTheirPlaces(from_zpl, folder_);
  }

  const CommandRun pdf = Label({layout, "--csv", csv, "-o", "labels.pdf"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_NE(Shell("pdfinfo " + Quoted(folder_ / "labels.pdf")).out.find("Pages:           3"),
            std::string::npos);
  ASSERT_EQ(Shell("pdftoppm -r 203 -gray -f 1 -l 1 " + Quoted(folder_ / "labels.pdf") + " " +
                  Quoted(folder_ / "page"))
                .status,
            0);
  const Grey from_pdf = ParsePnm(ReadAll(folder_ / "page-1.pgm"));
  {
    SCOPED_TRACE("PDF");
    ExpectSymbolsAtTheirPlaces(from_pdf, folder_);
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

}  // namespace
}  // namespace stripemark::cli
