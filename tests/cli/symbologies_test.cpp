// Every symbology of --barcode as the command draws it: each file read back by readers written
// elsewhere, in single symbols, batches and sheets; the options of one symbology refused for the
// others in words that say where they belong; and `--barcode list` against the library's own
// symbologies.
#include "cli/symbologies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/linear_reading.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::Quoted;
using testing_support::Reading;
using testing_support::RunStripemark;
using testing_support::Shell;
using testing_support::TempFolder;

// The readers' switches: zbarimg reads UPC and the add-ons only when told to.
constexpr const char* kZbarSwitches = "-Supca.enable -Supce.enable -Sean2.enable -Sean5.enable";

void NeedReaders() {
  if (const std::string missing = testing_support::MissingReaders(); !missing.empty()) {
    if (testing_support::ReadersRequired()) FAIL() << "missing:" << missing;
    GTEST_SKIP() << "missing:" << missing;
  }
}

// A PNG the command wrote, as a grey PGM beside it for the readers.
std::string PgmOf(const std::string& png) {
  const std::string pgm = png + ".pgm";
  EXPECT_EQ(Shell("pngtopnm -mix -background white " + Quoted(png) + " | ppmtopgm > " +
                  Quoted(pgm) + " 2>/dev/null")
                .status,
            0)
      << png;
  return pgm;
}

struct DrawCase {
  std::vector<std::string> arguments;  // the data and the options, without -o
  Reading zxing;                       // what ZXingReader reads (told the format)
  std::vector<Reading> zbar;           // every symbol zbarimg finds; empty: not read by it
  std::string identifier;              // ZXingReader's symbology identifier, where it tells GS1
};

// ZXingReader gives GS1 element strings as the symbol carries them: AIs without parentheses, a
// variable-length field ended by GS (put last here, it needs none); GS1 is told by the symbology
// identifier.
const DrawCase kDrawCases[] = {
    {{"--barcode", "gs1-128", "(01)09501101530003(17)261231"},
     {"Code128", "010950110153000317261231"},
     {{"CODE-128", "010950110153000317261231"}},
     "]C1"},
    {{"-b", "ean13", "400638133393"},
     {"EAN-13", "4006381333931"},
     {{"EAN-13", "4006381333931"}},
     ""},
    {{"--barcode", "ean13", "400638133393", "--addon", "12", "--margin-marks"},
     {"EAN-13", "4006381333931 12"},
     {{"EAN-13", "4006381333931"}, {"EAN-2", "12"}},
     ""},
    {{"--barcode", "ean8", "9638507"}, {"EAN-8", "96385074"}, {{"EAN-8", "96385074"}}, ""},
    {{"--barcode", "upca", "03600029145", "--addon", "52495"},
     {"UPC-A", "036000291452 52495"},
     {{"UPC-A", "036000291452"}, {"EAN-5", "52495"}},
     ""},
    {{"--barcode", "upce", "0425261"}, {"UPC-E", "04252614"}, {{"UPC-E", "04252614"}}, ""},
    {{"--barcode", "itf14", "1540014128876"},
     {"ITF", "15400141288763"},
     {{"I2/5", "15400141288763"}},
     ""},
    {{"--barcode", "itf", "12345678", "--bearer", "bars", "--bearer-width", "3", "--ratio", "3"},
     {"ITF", "12345678"},
     {{"I2/5", "12345678"}},
     ""},
    // Readers not told of the check character give it with the data.
    {{"--barcode", "code39", "ABC-123", "--check", "--ratio", "2.5", "--no-stars"},
     {"Code39", "ABC-123W"},
     {{"CODE-39", "ABC-123W"}},
     ""},
    {{"--barcode", "code39", "--full-ascii", "Code 39!"},
     {"Code39", "C+O+D+E 39/A"},
     {{"CODE-39", "C+O+D+E 39/A"}},
     ""},
    {{"--barcode", "qr", "https://example.com"},
     {"QRCode", "https://example.com"},
     {{"QR-Code", "https://example.com"}},
     ""},
    {{"--barcode", "qr", "--ecc", "H", "--qr-version", "5", "--mask", "3", "HELLO 12345"},
     {"QRCode", "HELLO 12345"},
     {{"QR-Code", "HELLO 12345"}},
     ""},
    {{"--barcode", "qr", "Größe 1"}, {"QRCode", "Größe 1"}, {}, ""},
    {{"--barcode", "gs1-qr", "(01)09506000134352(17)261231(10)ABC"},
     {"QRCode", "01095060001343521726123110ABC"},
     {},
     "]Q3"},
    {{"--barcode", "qr", "--gs1", "(01)09506000134352(17)261231(10)ABC"},
     {"QRCode", "01095060001343521726123110ABC"},
     {},
     "]Q3"},
    {{"--barcode", "datamatrix", "--dm-shape", "rect", "12345"}, {"DataMatrix", "12345"}, {}, ""},
    {{"--barcode", "datamatrix", "--dm-size", "24x24", "ABC"}, {"DataMatrix", "ABC"}, {}, ""},
    {{"--barcode", "gs1-datamatrix", "(01)09506000134352(17)261231(10)ABC"},
     {"DataMatrix", "01095060001343521726123110ABC"},
     {},
     "]d2"},
    {{"--barcode", "datamatrix", "Data Matrix"}, {"DataMatrix", "Data Matrix"}, {}, "]d1"},
    {{"--gs1", "--digital-link", "(01)09506000134352(10)ABC(17)261231"},
     {"QRCode", "https://id.gs1.org/01/09506000134352/10/ABC?17=261231"},
     {{"QR-Code", "https://id.gs1.org/01/09506000134352/10/ABC?17=261231"}},
     ""},
    {{"--barcode", "datamatrix", "--gs1", "--digital-link", "https://example.com",
      "(01)09506000134352(21)12/3"},
     {"DataMatrix", "https://example.com/01/09506000134352/21/12%2F3"},
     {},
     ""},
};

TEST(SymbologiesCommandTest, EverySymbologyIsReadBackAsItsReadersName) {
  NeedReaders();
  TempFolder folder("symbologies_cli.");
  int index = 0;
  for (const DrawCase& c : kDrawCases) {
    const std::string where = ::testing::PrintToString(c.arguments);
    std::vector<std::string> arguments = c.arguments;
    const std::string png = "symbol" + std::to_string(++index) + ".png";
    arguments.insert(arguments.end(), {"-o", png});
    const CommandRun run = RunStripemark(arguments, folder.path());
    ASSERT_EQ(run.status, 0) << where << ": " << run.err;
    EXPECT_EQ(run.err, "") << where;
    const std::string pgm = PgmOf(folder / png);
    const std::vector<Reading> zxing = testing_support::ReadWithZxing(pgm, c.zxing.symbology);
    EXPECT_NE(std::find(zxing.begin(), zxing.end(), c.zxing), zxing.end())
        << where << ": ZXingReader read " << ::testing::PrintToString(zxing);
    if (!c.identifier.empty()) {
      const testing_support::ShellRun identified =
          Shell("ZXingReader -norotate -format " + c.zxing.symbology + " " + Quoted(pgm) +
                " 2>/dev/null | grep '^Identifier:'");
      EXPECT_NE(identified.out.find(c.identifier), std::string::npos)
          << where << ": " << identified.out;
    }
    if (c.zbar.empty()) continue;
    std::vector<Reading> zbar = testing_support::ReadWithZbar(pgm, kZbarSwitches);
    std::vector<Reading> expected = c.zbar;
    const auto by_name = [](const Reading& a, const Reading& b) {
      return a.symbology < b.symbology;
    };
    std::sort(zbar.begin(), zbar.end(), by_name);
    std::sort(expected.begin(), expected.end(), by_name);
    EXPECT_EQ(zbar, expected) << where;
  }
}

TEST(SymbologiesCommandTest, OptionsOfOneSymbologyAreRefusedForTheOthers) {
  const struct {
    std::vector<std::string> arguments;
    std::string words;  // the whole line on standard error, without "stripemark: "
  } cases[] = {
      {{"--barcode", "ean13", "--ecc", "H", "400638133393"},
       "--ecc belongs to qr and gs1-qr, not ean13"},
      {{"--addon", "12", "0123"}, "--addon belongs to ean13, upca and upce, not code128"},
      {{"-b", "ean8", "--addon", "12", "9638507"},
       "--addon belongs to ean13, upca and upce, not ean8"},
      {{"--barcode", "qr", "--ratio", "2.5", "x"},
       "--ratio belongs to itf14, itf and code39, not qr"},
      {{"--barcode", "upca", "--margin-marks", "03600029145"},
       "--margin-marks belongs to ean13 and ean8, not upca"},
      {{"--barcode", "code39", "--bearer", "frame", "A"},
       "--bearer belongs to itf14 and itf, not code39"},
      {{"--barcode", "itf", "--check", "12"}, "--check belongs to code39, not itf"},
      {{"--barcode", "qr", "--dm-size", "10x10", "x"},
       "--dm-size belongs to datamatrix and gs1-datamatrix, not qr"},
      {{"--barcode", "datamatrix", "--mask", "1", "x"},
       "--mask belongs to qr and gs1-qr, not datamatrix"},
      {{"--barcode", "gs1-qr", "--gs1", "--digital-link", "(01)09506000134352"},
       "--digital-link belongs to qr and datamatrix, not gs1-qr"},
      {{"--barcode", "ean13", "--gs1", "(01)09501101530003"},
       "--gs1 belongs to code128, gs1-128, qr, gs1-qr, datamatrix and gs1-datamatrix, not ean13"},
      {{"--barcode", "ean13", "--text", "400638133393"},
       "--text belongs to code128, code39, qr and datamatrix, not ean13"},
      {{"--barcode", "gs1-128", "--odd", "pad", "(01)09501101530003"},
       "--odd belongs to code128, not gs1-128"},
      {{"--barcode", "pdf417", "1"},
       "--barcode='pdf417' is none of code128, gs1-128, ean13, ean8, upca, upce, itf14, itf, "
       "code39, qr, gs1-qr, datamatrix and gs1-datamatrix (--barcode list tells what each "
       "takes)"},
      {{"--barcode", "qr", "--ecc", "X", "x"}, "--ecc='X' is none of L, M, Q and H"},
      {{"--barcode", "itf", "--bearer", "box", "12"},
       "--bearer='box' is none of frame, bars and none"},
      {{"--barcode", "upca", "--addon", "123", "03600029145"},
       "--addon='123' is not 2 or 5 digits"},
      {{"--barcode", "qr", "--digital-link", "(01)09506000134352"},
       "--digital-link draws GS1 element strings: give --gs1 with it (a Digital Link address "
       "given as it is is text: --barcode qr)"},
      // The library's own checks, in the command's terms.
      {{"--barcode", "itf", "--ratio", "2.1", "12"},
       "--ratio=2.1 is outside 2.25 to 3 for Interleaved 2 of 5"},
      {{"--barcode", "code39", "--ratio", "4", "A"}, "--ratio=4 is outside 2 to 3"},
      {{"--barcode", "ean13", "--quiet-zone", "5", "400638133393"},
       "--quiet-zone=5 is outside 11 to 100 for EAN-13"},
      {{"--barcode", "itf14", "--bearer-width", "1", "1540014128876"},
       "--bearer-width=1 is outside 2 to 20 for ITF-14"},
      {{"--barcode", "qr", "--qr-version", "41", "-o", "x.png", "x"},
       "--qr-version=41 is outside 1 to 40"},
  };
  for (const auto& c : cases) {
    const std::string where = ::testing::PrintToString(c.arguments);
    TempFolder folder("symbology_refusals.");
    std::vector<std::string> arguments = c.arguments;
    if (std::find(arguments.begin(), arguments.end(), "-o") == arguments.end()) {
      arguments.insert(arguments.end(), {"-o", "x.png"});
    }
    const CommandRun run = RunStripemark(arguments, folder.path());
    EXPECT_EQ(run.status, 2) << where;
    EXPECT_EQ(run.err, "stripemark: " + c.words + "\n") << where;
    EXPECT_FALSE(testing_support::Snapshot(folder.path()).count("x.png")) << where;
  }
}

TEST(SymbologiesCommandTest, DataASymbologyCannotCarryIsRefusedInTheLibrarysWords) {
  const struct {
    std::vector<std::string> arguments;
    std::string words;
  } cases[] = {
      {{"--barcode", "ean13", "123"}, "EAN-13 takes 12 or 13 digits; '123' has 3"},
      {{"--barcode", "ean13", "4006381333932"},
       "'4006381333932': the check digit is 2, expected 1"},
      {{"--barcode", "itf", "123"}, "Interleaved 2 of 5"},
      {{"--barcode", "code39", "abc"}, "'abc'"},
      {{"--gs1", "--digital-link", "(10)ABC"}, "no primary key"},
      {{"--gs1", "--digital-link=ftp://example.com", "(01)09506000134352"}, "ftp://example.com"},
  };
  for (const auto& c : cases) {
    const std::string where = ::testing::PrintToString(c.arguments);
    TempFolder folder("symbology_data.");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", "x.png"});
    const CommandRun run = RunStripemark(arguments, folder.path());
    EXPECT_EQ(run.status, 2) << where;
    EXPECT_EQ(run.err.rfind("stripemark: ", 0), 0u) << where << ": " << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << where << ": " << run.err;
    EXPECT_FALSE(testing_support::Snapshot(folder.path()).count("x.png")) << where;
  }
}

TEST(SymbologiesCommandTest, TheListNamesEverySymbologyOfTheLibrary) {
  TempFolder folder("symbology_list.");
  const CommandRun list = RunStripemark({"--barcode", "list"}, folder.path());
  ASSERT_EQ(list.status, 0) << list.err;
  for (int i = 0; i < kSymbologyCount; ++i) {
    const Symbology symbology = static_cast<Symbology>(i);
    const std::string name(NameOf(symbology));
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_NE(list.out.find("  " + name + " "), std::string::npos) << name << "\n" << list.out;
    // A name of the command draws it: the one whose entry is that symbology, not GS1's.
    const auto own = std::find_if(kBarcodes.begin(), kBarcodes.end(), [&](const BarcodeInfo& b) {
      return b.symbology == symbology && !b.gs1;
    });
    ASSERT_NE(own, kBarcodes.end()) << name;
  }
  // Each line is a name that draws its example, read back as the symbology the line names.
  std::size_t lines = 0;
  for (std::size_t at = 0; at < list.out.size(); at = list.out.find('\n', at) + 1) {
    const std::string name = list.out.substr(at, list.out.find(' ', at) - at);
    const BarcodeInfo* barcode = BarcodeNamed(name);
    ASSERT_NE(barcode, nullptr) << name;
    ++lines;
    const CommandRun run = RunStripemark(
        {"--barcode", name, "-o", name + ".svg", std::string(barcode->example)}, folder.path());
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  }
  EXPECT_EQ(lines, kBarcodes.size());
  const CommandRun help = RunStripemark({"--help"}, folder.path());
  ASSERT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(list.out.substr(0, list.out.find('\n'))), std::string::npos) << help.out;
}

TEST(SymbologiesCommandTest, BatchesDrawTheSymbologyOnEveryLine) {
  NeedReaders();
  TempFolder folder("symbology_batch.");
  testing_support::WriteAll(folder / "lines.txt", "400638133393\n9501101530003\nbad\n");
  const CommandRun run = RunStripemark(
      {"--barcode", "ean13", "--addon", "07", "--batch", "lines.txt", "-o", "ean/{digits}.png"},
      folder.path());
  EXPECT_EQ(run.status, 1) << run.err;  // the bad line
  EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
  // The names are the lines as given; each file is read back with its add-on.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ean/400638133393.png", "4006381333931 07"}, {"ean/9501101530003.png", "9501101530003 07"}};
  for (const auto& [file, reading] : files) {
    const std::vector<Reading> zxing =
        testing_support::ReadWithZxing(PgmOf(folder / file), "EAN-13");
    EXPECT_NE(std::find(zxing.begin(), zxing.end(), Reading{"EAN-13", reading}), zxing.end())
        << file << ": " << ::testing::PrintToString(zxing);
  }
  // Text lines in QR Code keep their spaces inside, and are named by their numbers.
  testing_support::WriteAll(folder / "text.txt", "first line of text\n  second one \n");
  const CommandRun qr =
      RunStripemark({"--barcode", "qr", "--batch", "text.txt", "-o", "qr/~~.png"}, folder.path());
  ASSERT_EQ(qr.status, 0) << qr.err;
  const std::vector<std::pair<std::string, std::string>> codes = {
      {"qr/01.png", "first line of text"}, {"qr/02.png", "second one"}};
  for (const auto& [file, reading] : codes) {
    const std::vector<Reading> zxing =
        testing_support::ReadWithZxing(PgmOf(folder / file), "QRCode");
    EXPECT_NE(std::find(zxing.begin(), zxing.end(), Reading{"QRCode", reading}), zxing.end())
        << file << ": " << ::testing::PrintToString(zxing);
  }
  // Element strings turned into their Digital Link address, line by line.
  testing_support::WriteAll(folder / "gs1.txt",
                            "(01)09506000134352(10)AB1\n(01)09506000134352(10)AB2\n");
  const CommandRun links = RunStripemark(
      {"--gs1", "--digital-link", "--batch", "gs1.txt", "-o", "dl/~.png"}, folder.path());
  ASSERT_EQ(links.status, 0) << links.err;
  for (const char* lot : {"1", "2"}) {
    const std::vector<Reading> zxing = testing_support::ReadWithZxing(
        PgmOf(folder / ("dl/" + std::string(lot) + ".png")), "QRCode");
    const Reading expected{"QRCode",
                           "https://id.gs1.org/01/09506000134352/10/AB" + std::string(lot)};
    EXPECT_NE(std::find(zxing.begin(), zxing.end(), expected), zxing.end())
        << lot << ": " << ::testing::PrintToString(zxing);
  }
  const CommandRun named = RunStripemark(
      {"--barcode", "qr", "--batch", "text.txt", "-o", "qr/{digits}.png"}, folder.path());
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("--barcode qr, number them with '~'"), std::string::npos) << named.err;
}

TEST(SymbologiesCommandTest, SheetsDrawTheSymbologyInEveryCell) {
  // dmtxread finds every symbol of a page, where ZXingReader looks for one.
  for (const char* tool : {"pdftoppm", "dmtxread"}) {
    if (Shell(std::string("command -v ") + tool + " >/dev/null").status != 0) {
      if (testing_support::ReadersRequired()) FAIL() << "missing: " << tool;
      GTEST_SKIP() << "missing: " << tool;
    }
  }
  TempFolder folder("symbology_sheet.");
  testing_support::WriteAll(folder / "lines.txt", "ABC-1\nABC-2\n");
  const CommandRun run =
      RunStripemark({"--barcode", "datamatrix", "--batch", "lines.txt", "--sheet", "a6", "--grid",
                     "1x2", "--dpi", "300", "--x-dim", "0.5mm", "-o", "sheet.pdf"},
                    folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Shell("pdftoppm -gray -r 300 -singlefile " + Quoted(folder / "sheet.pdf") + " " +
                  Quoted(folder / "sheet"))
                .status,
            0);
  const testing_support::ShellRun read =
      Shell("dmtxread -N2 -n " + Quoted(folder / "sheet.pgm") + " 2>/dev/null");
  std::vector<std::string> found;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) found.push_back(line);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"ABC-1", "ABC-2"})) << read.out;
}

}  // namespace
}  // namespace stripemark::cli
