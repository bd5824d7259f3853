// The linear symbologies beside Code 128, drawn by the library: each read back exactly, with its
// symbology named, by two readers written elsewhere (zbarimg and ZXingReader), in PNG at module
// widths 1 to 4 and at printers' resolutions, and in every other format and on a sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/file_image.h"
#include "support/linear_reading.h"
#include "support/temp_folder.h"
#include "support/tools.h"
#include "support/zpl_reader.h"

namespace stripemark {
namespace {

using testing_support::Reading;

struct ReadCase {
  const char* name;  // for the test's name
  Symbology symbology;
  std::string data;
  std::vector<Reading> zbar;  // every symbol zbarimg finds (an add-on is one of its own)
  Reading zxing;              // ZXingReader: the main symbol, its add-on after a space
  bool check_character = false;
  bool full_ascii = false;
};

const ReadCase kReadCases[] = {
    {"Ean13",
     Symbology::kEan13,
     "400638133393",
     {{"EAN-13", "4006381333931"}},
     {"EAN-13", "4006381333931"}},
    {"Ean13AddOn5",
     Symbology::kEan13,
     "9501101530003 52495",
     {{"EAN-13", "9501101530003"}, {"EAN-5", "52495"}},
     {"EAN-13", "9501101530003 52495"}},
    {"Ean13AddOn2",
     Symbology::kEan13,
     "629104150021+07",
     {{"EAN-13", "6291041500213"}, {"EAN-2", "07"}},
     {"EAN-13", "6291041500213 07"}},
    {"Ean8", Symbology::kEan8, "9638507", {{"EAN-8", "96385074"}}, {"EAN-8", "96385074"}},
    {"UpcA",
     Symbology::kUpcA,
     "03600029145",
     {{"UPC-A", "036000291452"}},
     {"UPC-A", "036000291452"}},
    {"UpcAAddOn2",
     Symbology::kUpcA,
     "036000291452 12",
     {{"UPC-A", "036000291452"}, {"EAN-2", "12"}},
     {"UPC-A", "036000291452 12"}},
    {"UpcE", Symbology::kUpcE, "01234565", {{"UPC-E", "01234565"}}, {"UPC-E", "01234565"}},
    {"UpcEFromUpcA",
     Symbology::kUpcE,
     "012000003455",
     {{"UPC-E", "01234505"}},
     {"UPC-E", "01234505"}},
    {"UpcEAddOn5",
     Symbology::kUpcE,
     "01234565 90000",
     {{"UPC-E", "01234565"}, {"EAN-5", "90000"}},
     {"UPC-E", "01234565 90000"}},
    {"Itf14",
     Symbology::kItf14,
     "1540014128876",
     {{"I2/5", "15400141288763"}},
     {"ITF", "15400141288763"}},
    {"Interleaved",
     Symbology::kItf,
     "0957310042881236",
     {{"I2/5", "0957310042881236"}},
     {"ITF", "0957310042881236"}},
    {"Code39",
     Symbology::kCode39,
     "CODE-39 TEST",
     {{"CODE-39", "CODE-39 TEST"}},
     {"Code39", "CODE-39 TEST"}},
    // Readers not told to check it give the check character with the data.
    {"Code39Check",
     Symbology::kCode39,
     "ABC-123",
     {{"CODE-39", "ABC-123W"}},
     {"Code39", "ABC-123W"},
     true},
    // Readers not told of full ASCII give its pairs as they are.
    {"Code39FullAscii",
     Symbology::kCode39,
     "Code 39!",
     {{"CODE-39", "C+O+D+E 39/A"}},
     {"Code39", "C+O+D+E 39/A"},
     false,
     true},
};

EncodeOptions EncodingOf(const ReadCase& c) {
  return EncodeOptions()
      .symbology(c.symbology)
      .check_character(c.check_character)
      .full_ascii(c.full_ascii);
}

Symbol SymbolOf(const ReadCase& c) {
  return Encode(c.data, EncodingOf(c));
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Reads the image at `pgm` with both readers and checks what they read: zbarimg, which misses
// symbols of one-dot modules, given it enlarged twice.
void ExpectRead(const ReadCase& c, const std::string& pgm, int module_dots,
                const std::string& where, const std::string& zxing_switches = "") {
  std::string zbar_path = pgm;
  if (module_dots < testing_support::kZbarSmallestModule) {
    zbar_path = pgm + ".big.pgm";
    ASSERT_EQ(testing_support::Shell("pamenlarge 2 " + testing_support::Quoted(pgm) + " > " +
                                     testing_support::Quoted(zbar_path))
                  .status,
              0);
  }
  std::vector<Reading> zbar = testing_support::ReadWithZbar(
      zbar_path, "-Supca.enable -Supce.enable -Sean2.enable -Sean5.enable");
  std::vector<Reading> expected = c.zbar;
  const auto by_name = [](const Reading& a, const Reading& b) { return a.symbology < b.symbology; };
  std::sort(zbar.begin(), zbar.end(), by_name);
  std::sort(expected.begin(), expected.end(), by_name);
  EXPECT_EQ(zbar, expected) << where;
  const std::vector<Reading> zxing =
      testing_support::ReadWithZxing(pgm, c.zxing.symbology, zxing_switches);
  EXPECT_NE(std::find(zxing.begin(), zxing.end(), c.zxing), zxing.end())
      << where << ": ZXingReader read " << ::testing::PrintToString(zxing);
}

class ReadBackTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  void SetUp() override {
    if (const std::string missing = testing_support::MissingReaders(); !missing.empty()) {
      if (testing_support::ReadersRequired()) FAIL() << "missing:" << missing;
      GTEST_SKIP() << "missing:" << missing;
    }
  }
};

TEST_P(ReadBackTest, EveryPngReadsBackAtEveryModuleWidthAndResolution) {
  const ReadCase& c = GetParam();
  const Symbol symbol = SymbolOf(c);
  testing_support::TempFolder folder("symbologies_png");
  struct Size {
    Length module;
    int dpi;
  };
  std::vector<Size> sizes = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  for (const int dpi : {203, 300, 600}) sizes.push_back({Length::Millimetres(0.33), dpi});
  for (const Size& size : sizes) {
    RenderOptions options;
    options.module_width(size.module).dpi(size.dpi);
    const int dots = SizesOf(options).module_width;
    options.bar_height(40 * dots);
    const std::string where = c.data + " at " + std::to_string(dots) + " dots a module, " +
                              std::to_string(size.dpi) + " dpi";
    const std::string path = folder / "symbol.png";
    const std::string pgm = folder / "symbol.pgm";
    WriteBytes(path, ToPng(Render(symbol, options)));
    ASSERT_TRUE(testing_support::FileToPgm(path, Format::kPng, 0, pgm)) << where;
    ExpectRead(c, pgm, dots, where);
  }
}

TEST_P(ReadBackTest, EveryOtherFormatReadsBack) {
  const ReadCase& c = GetParam();
  testing_support::TempFolder folder("symbologies_formats");
  // Dark blue bars on pale yellow: the colours go into every format but ZPL's black dots.
  RenderOptions options;
  options.module_width(2)
      .bar_height(80)
      .foreground({0x10, 0x20, 0x70, true})
      .background({0xFF, 0xF4, 0xC0, true});
  for (const Format format :
       {Format::kBmp, Format::kSvg, Format::kPdf, Format::kEps, Format::kZpl}) {
    const std::string extension(InfoOf(format).extension);
    const std::string where = c.data + " as " + extension;
    const std::string path = folder / ("symbol" + extension);
    const std::string pgm = folder / "symbol.pgm";
    const std::vector<std::uint8_t> bytes = Draw(c.data, EncodingOf(c), options, format);
    WriteBytes(path, bytes);
    // The vector formats at the image's own resolution (96 dots an inch without one).
    ASSERT_TRUE(testing_support::FileToPgm(path, format, kScreenDpi, pgm)) << where;
    ExpectRead(c, pgm, 2, where);
  }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, ReadBackTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SymbologySheetTest, ASheetOfEverySymbologyReadsBack) {
  if (const std::string missing = testing_support::MissingReaders(); !missing.empty()) {
    if (testing_support::ReadersRequired()) FAIL() << "missing:" << missing;
    GTEST_SKIP() << "missing:" << missing;
  }
  testing_support::TempFolder folder("symbologies_sheet");
  const std::string path = folder / "sheet.pdf";
  const RenderOptions options = RenderOptions()
                                    .dpi(300)
                                    .module_width(Length::Millimetres(0.33))
                                    .bar_height(Length::Millimetres(15));
  // Pages of a label each, the size of a shipping label.
  Sheet sheet;
  sheet.page_width = Length::Millimetres(100);
  sheet.page_height = Length::Millimetres(50);
  const std::vector<const ReadCase*> cases = {&kReadCases[1], &kReadCases[4], &kReadCases[9],
                                              &kReadCases[11]};
  {
    SheetWriter writer(sheet, options, std::filesystem::path(path));
    for (const ReadCase* c : cases) writer.Add(SymbolOf(*c));
    writer.Finish();
    EXPECT_EQ(writer.pages(), 4);
  }
  // A page a symbol: each read back from its page.
  for (size_t page = 0; page < cases.size(); ++page) {
    const ReadCase& c = *cases[page];
    const std::string pgm = folder / "page.pgm";
    const std::string n = std::to_string(page + 1);
    ASSERT_EQ(testing_support::Shell("pdftoppm -gray -r 300 -singlefile -f " + n + " -l " + n +
                                     " " + testing_support::Quoted(path) + " > " +
                                     testing_support::Quoted(pgm) + " 2>/dev/null")
                  .status,
              0);
    ExpectRead(c, pgm, 4, c.data + " on page " + n, "-noscale");
  }
}

}  // namespace
}  // namespace stripemark
