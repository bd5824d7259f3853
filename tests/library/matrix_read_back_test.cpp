// QR Code and Data Matrix drawn by the library read back by readers written elsewhere:
// ZXingReader (with the symbology identifier) and zbarimg for QR Code, ZXingReader and dmtxread
// for Data Matrix; from PNG files, and from PDF files rendered by pdftoppm. The corpus: every
// error correction level with data of each kind (digits, alphanumeric, binary bytes, UTF-8 beyond
// Latin-1, GS1) and versions of each count-indicator range; every Data Matrix size once, filled
// with data of a kind in turn, and GS1 DataMatrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encoding/data_matrix.h"
#include "platform/text.h"
#include "stripemark/error.h"
#include "stripemark/stripemark.h"
#include "support/file_image.h"
#include "support/files.h"
#include "support/gs1_random.h"
#include "support/matrix_image.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/zpl_reader.h"

namespace stripemark {
namespace {

using testing_support::MatrixReading;
using testing_support::TempFolder;

struct Case {
  std::string text;
  EncodeOptions options;
  bool dmre = false;  // a size of DMRE
  bool eci = false;   // UTF-8 after ECI 26: a character beyond Latin-1
  std::optional<Symbol> symbol;
  std::string bytes;  // the symbol's bytes: Latin-1, or UTF-8 after ECI 26; GS1's separators GS
  std::string name;
};

// The bytes a symbol of `data` (UTF-8) holds: Latin-1 when every character is of it, else the
// UTF-8 itself (after ECI 26). Readers that turn the bytes into text guess at their character set
// where no ECI says it (short Latin-1 is often taken for Shift JIS), so the bytes are compared.
std::string BytesOf(const std::string& data) {
  const std::u32string code_points = encoding::CodePointsOf(data);
  if (std::any_of(code_points.begin(), code_points.end(), [](char32_t p) { return p > 0xFF; })) {
    return data;
  }
  std::string bytes;
  for (const char32_t p : code_points) bytes += static_cast<char>(p);
  return bytes;
}

// A random character of a kind, as UTF-8: 0 digits, 1 QR Code's alphanumeric set, 2 bytes (those
// of Latin-1 that readers print as they are: not its control characters), 3 UTF-8 beyond Latin-1
// with ASCII.
std::string RandomCharacter(std::mt19937& random, int kind) {
  static const std::string kAlnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  static const std::u32string kBeyond = U"한국어αβγ€漢字";
  std::string c;
  switch (kind) {
    case 0:
      c += static_cast<char>('0' + random() % 10);
      break;
    case 1:
      c += kAlnum[random() % kAlnum.size()];
      break;
    case 2: {
      const unsigned byte = 0x20 + random() % (0x7F - 0x20 + 0x100 - 0xA0);
      platform::AppendUtf8(c, byte < 0x7F ? byte : byte - 0x7F + 0xA0);
      break;
    }
    default:
      platform::AppendUtf8(
          c, random() % 2 == 0 ? kBeyond[random() % kBeyond.size()] : U'a' + random() % 26);
  }
  return c;
}

// The longest text of `pieces` that `options` encode (at least one piece), by halving.
std::string LongestEncoded(const std::vector<std::string>& pieces, const EncodeOptions& options) {
  const auto prefix = [&](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += pieces[i];
    return text;
  };
  size_t low = 1;
  size_t high = pieces.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    try {
      Encode(prefix(mid), options);
      low = mid;
    } catch (const Error&) {
      high = mid - 1;
    }
  }
  return prefix(low);
}

std::vector<Case> QrCorpus() {
  std::mt19937 random(25);
  std::vector<Case> cases;
  const QrLevel levels[] = {QrLevel::kL, QrLevel::kM, QrLevel::kQ, QrLevel::kH};
  for (const QrLevel level : levels) {
    for (int kind = 0; kind < 5; ++kind) {
      Case c;
      c.options = EncodeOptions().symbology(Symbology::kQrCode).qr_level(level);
      if (kind == 4) {
        c.options.kind(DataKind::kGs1);
        c.text = testing_support::RandomGs1(random, 6, 20);
      } else {
        for (size_t n = 5 + random() % 120; n > 0; --n) c.text += RandomCharacter(random, kind);
      }
      cases.push_back(c);
    }
    // A version of each count-indicator range, as full as it holds.
    for (const int version : {1, 9, 10, 26, 27, 40}) {
      const int kind = (version + static_cast<int>(level)) % 4;
      std::vector<std::string> pieces;
      for (int i = 0; i < (version > 20 ? 4000 : 700); ++i) {
        pieces.push_back(RandomCharacter(random, kind));
      }
      Case c;
      c.options = EncodeOptions().symbology(Symbology::kQrCode).qr_level(level).qr_version(version);
      c.text = LongestEncoded(pieces, c.options);
      cases.push_back(c);
    }
  }
  for (Case& c : cases) {
    c.symbol = Encode(c.text, c.options);
    c.bytes = BytesOf(c.symbol->data());
    c.eci = !c.symbol->gs1() && c.bytes == c.symbol->data() &&
            std::any_of(c.bytes.begin(), c.bytes.end(), [](char b) { return (b & 0x80) != 0; });
    c.name = "QR Code " + std::to_string((c.symbol->matrix_width() - 17) / 4) + "-" +
             "LMQH"[static_cast<int>(c.options.qr_level())] + ": " + platform::Shown(c.text, 50);
  }
  return cases;
}

std::vector<Case> DmCorpus() {
  std::mt19937 random(16022);
  std::vector<Case> cases;
  int kind = 0;
  for (const encoding::DmSize& size : encoding::DmSizes()) {
    std::vector<std::string> pieces;
    for (int i = 0; i < 3200; ++i) pieces.push_back(RandomCharacter(random, kind % 4));
    Case c;
    c.options = EncodeOptions()
                    .symbology(Symbology::kDataMatrix)
                    .dm_size({size.rows, size.columns})
                    .dmre(size.dmre);
    c.text = LongestEncoded(pieces, c.options);
    c.dmre = size.dmre;
    ++kind;
    cases.push_back(c);
  }
  for (int i = 0; i < 6; ++i) {
    Case c;
    c.options = EncodeOptions()
                    .symbology(Symbology::kDataMatrix)
                    .kind(DataKind::kGs1)
                    .dm_shape(i % 2 == 0 ? DmShape::kSquare : DmShape::kAny);
    c.text = testing_support::RandomGs1(random, 8, 30);
    cases.push_back(c);
  }
  for (Case& c : cases) {
    c.symbol = Encode(c.text, c.options);
    c.bytes = BytesOf(c.symbol->data());
    c.eci = !c.symbol->gs1() && c.bytes == c.symbol->data() &&
            std::any_of(c.bytes.begin(), c.bytes.end(), [](char b) { return (b & 0x80) != 0; });
    c.name = "Data Matrix " + std::to_string(c.symbol->matrix_height()) + "x" +
             std::to_string(c.symbol->matrix_width()) + ": " + platform::Shown(c.text, 50);
  }
  return cases;
}

// One file a case: PNG from Render, or PDF rendered back to PNG by pdftoppm (one point a dot).
std::vector<std::string> Files(const std::vector<Case>& cases, const TempFolder& folder, bool pdf) {
  std::vector<std::string> files;
  const RenderOptions options = RenderOptions().module_width(3).dpi(72).human_readable(false);
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string stem = folder / ("m" + std::to_string(i));
    if (pdf) {
      const std::vector<std::uint8_t> bytes = ToPdf(*cases[i].symbol, options);
      testing_support::WriteAll(stem + ".pdf", std::string(bytes.begin(), bytes.end()));
      testing_support::Shell("pdftoppm -r 72 -png -singlefile " +
                             testing_support::Quoted(stem + ".pdf") + " " +
                             testing_support::Quoted(stem));
    } else {
      const std::vector<std::uint8_t> bytes = ToPng(Render(*cases[i].symbol, options));
      testing_support::WriteAll(stem + ".png", std::string(bytes.begin(), bytes.end()));
    }
    files.push_back(stem + ".png");
  }
  return files;
}

class MatrixReadBackTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    qr_ = new std::vector<Case>(QrCorpus());
    dm_ = new std::vector<Case>(DmCorpus());
  }
  static void TearDownTestSuite() {
    delete qr_;
    delete dm_;
  }
  static std::vector<Case>* qr_;
  static std::vector<Case>* dm_;
};
std::vector<Case>* MatrixReadBackTest::qr_ = nullptr;
std::vector<Case>* MatrixReadBackTest::dm_ = nullptr;

TEST_P(MatrixReadBackTest, ZxingReadsEveryQrCodeWithItsIdentifier) {
  STRIPEMARK_NEED_READER("ZXingReader");
  if (GetParam()) STRIPEMARK_NEED_READER("pdftoppm");
  const TempFolder folder("stripemark-qr-read-");
  const std::vector<std::string> files = Files(*qr_, folder, GetParam());
  const std::vector<std::optional<MatrixReading>> readings =
      testing_support::ReadWithZxing(files, "QRCode");
  int read = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const Case& c = (*qr_)[i];
    if (!readings[i]) {
      ADD_FAILURE() << "ZXingReader read nothing in " << c.name;
      continue;
    }
    const bool gs1 = c.symbol->gs1();
    // ZXingReader 1.4 drops the two characters after a "%%" of GS1 data (the encoding layer's
    // read-back says more): such symbols are counted as found, their bytes not compared.
    if (!(gs1 && c.text.find('%') != std::string::npos)) {
      EXPECT_EQ(readings[i]->bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(readings[i]->identifier, gs1 ? "]Q3" : "]Q1") << c.name;
    ++read;
  }
  EXPECT_EQ(read, static_cast<int>(files.size()));
}

TEST_P(MatrixReadBackTest, ZbarReadsEveryQrCode) {
  STRIPEMARK_NEED_READER("zbarimg");
  if (GetParam()) STRIPEMARK_NEED_READER("pdftoppm");
  const TempFolder folder("stripemark-qr-zbar-");
  const std::vector<std::string> files = Files(*qr_, folder, GetParam());
  const std::vector<std::optional<std::string>> data =
      testing_support::ReadWithZbar(files, 4, true);
  for (size_t i = 0; i < files.size(); ++i) {
    const Case& c = (*qr_)[i];
    ASSERT_TRUE(data[i]) << "zbarimg read nothing in " << c.name;
    EXPECT_EQ(*data[i], c.bytes) << c.name;
  }
}

TEST_P(MatrixReadBackTest, ZxingReadsEveryDataMatrixButTheLargest) {
  STRIPEMARK_NEED_READER("ZXingReader");
  if (GetParam()) STRIPEMARK_NEED_READER("pdftoppm");
  // ZXingReader 1.4 finds no 144x144 symbol (the encoding layer's read-back says more).
  std::vector<Case> cases;
  for (const Case& c : *dm_) {
    if (c.symbol->matrix_height() != 144) cases.push_back(c);
  }
  ASSERT_EQ(cases.size(), dm_->size() - 1);
  const TempFolder folder("stripemark-dm-read-");
  const std::vector<std::string> files = Files(cases, folder, GetParam());
  const std::vector<std::optional<MatrixReading>> readings =
      testing_support::ReadWithZxing(files, "DataMatrix");
  for (size_t i = 0; i < files.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(readings[i]) << "ZXingReader read nothing in " << c.name;
    // Its bytes leave out GS1's FNC1 first, which its identifier tells.
    const bool gs1 = c.symbol->gs1();
    EXPECT_EQ(readings[i]->bytes, c.bytes) << c.name;
    // ZXingReader marks the DMRE sizes with a modifier of its own, "]d7".
    EXPECT_EQ(readings[i]->identifier, c.dmre ? "]d7" : gs1 ? "]d2" : "]d1") << c.name;
  }
}

TEST_P(MatrixReadBackTest, DmtxreadReadsEveryDataMatrixOfTheSquareAndRectangularSizes) {
  STRIPEMARK_NEED_READER("dmtxread");
  if (GetParam()) STRIPEMARK_NEED_READER("pdftoppm");
  // dmtxread (libdmtx 0.7) knows no DMRE sizes.
  std::vector<Case> cases;
  for (const Case& c : *dm_) {
    if (!c.dmre) cases.push_back(c);
  }
  ASSERT_EQ(cases.size(), dm_->size() - 18);
  const TempFolder folder("stripemark-dm-dmtx-");
  const std::vector<std::string> files = Files(cases, folder, GetParam());
  const std::vector<std::optional<std::string>> data = testing_support::ReadWithDmtx(files, 4);
  for (size_t i = 0; i < files.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(data[i]) << "dmtxread read nothing in " << c.name;
    // dmtxread gives GS1's FNC1 first as GS, and ECI 26 as its number (a byte 26) before UTF-8.
    const std::string expected = (c.symbol->gs1() ? "\x1D" : c.eci ? "\x1A" : "") + c.bytes;
    EXPECT_EQ(*data[i], expected) << c.name;
  }
}

TEST(MatrixFormatsReadBackTest, EveryFormatAndASheetReadBackTurnedAndColoured) {
  STRIPEMARK_NEED_READER("ZXingReader");
  STRIPEMARK_NEED_READERS(testing_support::HaveImageTools(), "netpbm or rsvg-convert");
  STRIPEMARK_NEED_READER("gs");
  const TempFolder folder("stripemark-matrix-formats-");
  const struct {
    std::string text;
    EncodeOptions options;
    const char* format;
    const char* identifier;
  } symbols[] = {
      {"https://example.com/formats?q=1", EncodeOptions().symbology(Symbology::kQrCode), "QRCode",
       "]Q1"},
      {"(01)09501101530003(17)261231(10)LOT7",
       EncodeOptions().symbology(Symbology::kQrCode).kind(DataKind::kGs1), "QRCode", "]Q3"},
      {"Data Matrix \xC3\xA9 formats", EncodeOptions().symbology(Symbology::kDataMatrix),
       "DataMatrix", "]d1"},
      {"(01)09501101530003(21)SN-123",
       EncodeOptions().symbology(Symbology::kDataMatrix).kind(DataKind::kGs1), "DataMatrix", "]d2"},
  };
  const RenderOptions options = RenderOptions()
                                    .module_width(3)
                                    .dpi(72)
                                    .rotation(Rotation::k90)
                                    .foreground(Colour{0x20, 0x20, 0x60, true})
                                    .background(Colour{0xFF, 0xF8, 0xE0, true});
  std::vector<std::string> files;
  std::vector<size_t> of;
  for (size_t i = 0; i < std::size(symbols); ++i) {
    for (const Format format :
         {Format::kBmp, Format::kPng, Format::kSvg, Format::kPdf, Format::kEps, Format::kZpl}) {
      const std::string stem = folder / ("s" + std::to_string(files.size()));
      const std::string path = stem + std::string(InfoOf(format).extension);
      const std::vector<std::uint8_t> bytes =
          Draw(symbols[i].text, symbols[i].options, options, format);
      testing_support::WriteAll(path, std::string(bytes.begin(), bytes.end()));
      ASSERT_TRUE(testing_support::FileToPgm(path, format, 72, stem + ".pgm")) << path;
      files.push_back(stem + ".pgm");
      of.push_back(i);
    }
  }
  // A sheet of them, a page each, rendered page by page.
  const std::string sheet_path = folder / "sheet.pdf";
  {
    Sheet sheet;
    sheet.page_width = Length::Millimetres(100);
    sheet.page_height = Length::Millimetres(70);
    SheetWriter writer(sheet, RenderOptions().module_width(Length::Millimetres(0.4)).dpi(300),
                       std::filesystem::path(sheet_path));
    for (const auto& s : symbols) writer.Add(Encode(s.text, s.options));
    writer.Finish();
    ASSERT_EQ(writer.pages(), static_cast<int>(std::size(symbols)));
  }
  for (size_t i = 0; i < std::size(symbols); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string pgm = folder / ("page" + n + ".pgm");
    ASSERT_EQ(testing_support::Shell("pdftoppm -gray -r 300 -singlefile -f " + n + " -l " + n +
                                     " " + testing_support::Quoted(sheet_path) + " > " +
                                     testing_support::Quoted(pgm) + " 2>/dev/null")
                  .status,
              0);
    files.push_back(pgm);
    of.push_back(i);
  }
  for (const char* format : {"QRCode", "DataMatrix"}) {
    std::vector<std::string> these;
    std::vector<size_t> which;
    for (size_t k = 0; k < files.size(); ++k) {
      if (std::string(symbols[of[k]].format) == format) {
        these.push_back(files[k]);
        which.push_back(of[k]);
      }
    }
    const std::vector<std::optional<MatrixReading>> readings =
        testing_support::ReadWithZxing(these, format, false);
    for (size_t k = 0; k < these.size(); ++k) {
      const auto& s = symbols[which[k]];
      ASSERT_TRUE(readings[k]) << "ZXingReader read nothing in " << these[k];
      EXPECT_EQ(readings[k]->bytes, BytesOf(Encode(s.text, s.options).data())) << these[k];
      EXPECT_EQ(readings[k]->identifier, s.identifier) << these[k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PngAndPdf, MatrixReadBackTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Pdf") : std::string("Png");
                         });

}  // namespace
}  // namespace stripemark
