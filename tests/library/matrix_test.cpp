// QR Code and Data Matrix through the typed library: the symbol carries the encoder's matrix, its
// refusals are Errors naming the value, and Render, SVG and PDF draw every module as a square of
// whole dots inside the quiet zone, turned, with a GS1 symbol's text below it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/data_matrix.h"
#include "encoding/qr_code.h"
#include "library/layout.h"
#include "stripemark/error.h"
#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/temp_folder.h"

namespace stripemark {
namespace {

EncodeOptions Qr(QrLevel level = QrLevel::kM) {
  return EncodeOptions().symbology(Symbology::kQrCode).qr_level(level);
}
EncodeOptions Dm() {
  return EncodeOptions().symbology(Symbology::kDataMatrix);
}

TEST(MatrixEncodeTest, CarriesTheEncodersMatrixAndData) {
  const struct {
    EncodeOptions options;
    std::string text;
    std::string data;   // what a reader gives
    std::string label;  // shown under the symbol
  } cases[] = {
      {Qr(), "https://example.com/a?b=c", "https://example.com/a?b=c", ""},
      {Qr(QrLevel::kH).qr_version(7).qr_mask(3), "01234567", "01234567", ""},
      {Qr().kind(DataKind::kGs1), "(01)09501101530003(10)AB12",
       "0109501101530003"
       "10AB12",
       "(01)09501101530003(10)AB12"},
      {Dm(), "caf\xC3\xA9 \xED\x95\x9C", "caf\xC3\xA9 \xED\x95\x9C", ""},
      {Dm().dm_shape(DmShape::kRectangle), "RECTANGLE 123", "RECTANGLE 123", ""},
      {Dm().dm_size({24, 24}), "123456", "123456", ""},
      {Dm().kind(DataKind::kGs1), "(10)AB%1(17)261231",
       "10AB%1\x1D"
       "17261231",
       "(10)AB%1(17)261231"},
  };
  for (const auto& c : cases) {
    const Symbol symbol = Encode(c.text, c.options);
    const bool qr = c.options.symbology() == Symbology::kQrCode;
    encoding::BitMatrix expected(1, 1);
    if (qr) {
      expected = encoding::EncodeQr(c.text, {static_cast<encoding::QrLevel>(c.options.qr_level()),
                                             c.options.qr_version(), c.options.qr_mask(),
                                             c.options.kind() == DataKind::kGs1})
                     .modules;
    } else {
      encoding::DmOptions dm;
      dm.shape = static_cast<encoding::DmShape>(c.options.dm_shape());
      dm.rows = c.options.dm_size().rows;
      dm.columns = c.options.dm_size().columns;
      dm.gs1 = c.options.kind() == DataKind::kGs1;
      expected = encoding::EncodeDataMatrix(c.text, dm).modules;
    }
    EXPECT_EQ(symbol.symbology(), c.options.symbology());
    ASSERT_EQ(symbol.matrix_width(), expected.width()) << c.text;
    ASSERT_EQ(symbol.matrix_height(), expected.height()) << c.text;
    for (int y = -1; y <= expected.height(); ++y) {
      for (int x = -1; x <= expected.width(); ++x) {
        ASSERT_EQ(symbol.dark(x, y), expected.get(x, y)) << c.text << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(symbol.data(), c.data);
    EXPECT_EQ(symbol.label(), c.label);
    EXPECT_EQ(symbol.gs1(), c.options.kind() == DataKind::kGs1);
    EXPECT_EQ(symbol.module_count(), expected.width());
    EXPECT_TRUE(symbol.modules().empty());
    EXPECT_EQ(symbol.quiet_zone_left(), qr ? 4 : 1);
    EXPECT_EQ(symbol.quiet_zone_right(), qr ? 4 : 1);
  }
  EXPECT_EQ(Encode("x", Qr().qr_version(9)).matrix_width(), 17 + 4 * 9);
  EXPECT_EQ(Encode("x", Dm().dm_size({16, 48})).matrix_height(), 16);
}

TEST(MatrixEncodeTest, RefusesNamingTheValue) {
  const struct {
    EncodeOptions options;
    std::string text;
    ErrorCode code;
    Cause cause;
    std::string words;
  } cases[] = {
      {Qr(), "ab\xC3", ErrorCode::kInvalidCall, Cause::kNotUtf8,
       "'ab\\xc3' is not UTF-8 from byte 3"},
      {Dm(), "", ErrorCode::kInvalidCall, Cause::kNoData,
       "'' holds no data: Data Matrix needs at least one character"},
      {Qr().kind(DataKind::kGs1), "(01)09501101530004", ErrorCode::kInvalidCall, Cause::kGs1Rule,
       "AI (01) GTIN: the check digit of '09501101530004' is 4, expected 3"},
      {Qr(QrLevel::kL), std::string(7090, '1'), ErrorCode::kOverflow, Cause::kDoesNotFit,
       "QR Code: the data needs 23,652 bits, more than version 40-L holds (23,648 bits, 2,956 "
       "data codewords)"},
      {Qr().qr_version(1), std::string(35, '7'), ErrorCode::kOverflow, Cause::kDoesNotFit,
       "QR Code: the data needs 131 bits, more than version 1-M holds (128 bits, 16 data "
       "codewords)"},
      {Dm().dm_size({10, 10}), "1234567", ErrorCode::kOverflow, Cause::kDoesNotFit,
       "Data Matrix: "},
      {Dm(), std::string(3118, '1'), ErrorCode::kOverflow, Cause::kDoesNotFit,
       "Data Matrix: the data needs 1,559 codewords, more than the 1,558 of a 144x144 symbol"},
      {Dm().dm_size({10, 12}), "1", ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
       "dm_size=10x12 is not a Data Matrix size"},
      {Qr().qr_mask(8), "1", ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
       "qr_mask=8 is outside 0 to 7"},
      {Qr().qr_version(41), "1", ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
       "qr_version=41 is outside 1 to 40"},
  };
  for (const auto& c : cases) {
    try {
      Encode(c.text, c.options);
      ADD_FAILURE() << c.words << ": taken";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.words;
      EXPECT_EQ(e.cause(), c.cause) << c.words;
      EXPECT_EQ(std::string(e.what()).find(c.words), 0u) << e.what();
    }
  }
}

// The modules' place in a rendered image: module (x, y) of the matrix covers the square of
// `module` pixels from ((quiet + x) module, (quiet + y) module) of the unturned image.
bool UnturnedBlack(const Bitmap& image, Rotation rotation, int x, int y) {
  const int w = image.width();
  const int h = image.height();
  switch (rotation) {
    case Rotation::k0:
      return image.pixel(x, y);
    case Rotation::k90:  // unturned (x, y) lands at (H - 1 - y, x), H the unturned height
      return image.pixel(w - 1 - y, x);
    case Rotation::k180:
      return image.pixel(w - 1 - x, h - 1 - y);
    case Rotation::k270:
      return image.pixel(y, h - 1 - x);
  }
  return false;
}

TEST(MatrixRenderTest, DrawsEachModuleAsASquareOfWholeDotsInsideTheQuietZone) {
  const Symbol symbols[] = {Encode("https://example.com/render", Qr()),
                            Encode("RENDER 2026", Dm().dm_shape(DmShape::kRectangle))};
  for (const Symbol& symbol : symbols) {
    for (const int module : {1, 2, 3, 5}) {
      // QR Code draws a quiet zone narrower than its own, Data Matrix none narrower than 1.
      const bool qr = symbol.symbology() == Symbology::kQrCode;
      for (const int quiet : {kAutoQuietZone, qr ? 0 : 1, 2, 7}) {
        for (const Rotation rotation :
             {Rotation::k0, Rotation::k90, Rotation::k180, Rotation::k270}) {
          const RenderOptions options =
              RenderOptions().module_width(module).quiet_zone(quiet).rotation(rotation);
          const Bitmap image = Render(symbol, options);
          const int q = quiet == kAutoQuietZone ? symbol.quiet_zone_left() : quiet;
          const int w = (symbol.matrix_width() + 2 * q) * module;
          const int h = (symbol.matrix_height() + 2 * q) * module;
          const bool quarter = rotation == Rotation::k90 || rotation == Rotation::k270;
          ASSERT_EQ(image.width(), quarter ? h : w);
          ASSERT_EQ(image.height(), quarter ? w : h);
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              const bool dark = symbol.dark(x / module - q, y / module - q);
              ASSERT_EQ(UnturnedBlack(image, rotation, x, y), dark)
                  << NameOf(symbol.symbology()) << " module " << module << " quiet " << quiet
                  << " turn " << static_cast<int>(rotation) << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(MatrixRenderTest, ShowsTheTextOfGs1SymbolsBelowThemOnly) {
  const Symbol gs1 = Encode("(01)09501101530003(17)261231", Dm().kind(DataKind::kGs1));
  const Symbol text = Encode("(01)09501101530003(17)261231", Dm());
  const library::Layout with = library::LayoutOf(gs1, {});
  ASSERT_EQ(with.runs.size(), 1u);
  EXPECT_EQ(with.runs[0].text, u"(01)09501101530003(17)261231");
  // Below the matrix and its quiet zone, centred on the matrix within a pixel.
  const int module = SizesOf({}).module_width;
  const int64_t matrix_bottom = int64_t{gs1.matrix_height() + 2} * module;
  EXPECT_GT(with.runs[0].y, matrix_bottom - with.runs[0].ascender);
  EXPECT_GT(with.height, matrix_bottom);
  const library::Layout without = library::LayoutOf(gs1, RenderOptions().human_readable(false));
  EXPECT_TRUE(without.runs.empty());
  EXPECT_EQ(without.height, matrix_bottom);
  EXPECT_TRUE(library::LayoutOf(text, {}).runs.empty());
  // The modules are where they are without the text, shifted by the margin a wide text needs.
  const int64_t margin = (with.width - without.width) / 2;
  ASSERT_EQ(with.rects.size(), without.rects.size());
  for (size_t i = 0; i < with.rects.size(); ++i) {
    library::Rect r = without.rects[i];
    r.x += margin;
    EXPECT_EQ(with.rects[i], r);
  }
  const Bitmap image = Render(gs1, {});
  EXPECT_EQ(image.height(), with.height);
}

// What rsvg-convert draws of an SVG document, as black and white pixels.
std::optional<testing_support::Picture> DrawnSvg(const std::vector<std::uint8_t>& svg,
                                                 const std::string& folder) {
  const std::string path = folder + "/m.svg";
  testing_support::WriteAll(path, std::string(svg.begin(), svg.end()));
  const std::string pnm = folder + "/m.pnm";
  if (!testing_support::ConvertToPnm(path, ".svg", pnm)) return std::nullopt;
  return testing_support::ParsePnm(testing_support::ReadAll(pnm));
}

TEST(MatrixSvgTest, IsOnePathOfRunsThatDrawsTheRenderedModules) {
  STRIPEMARK_NEED_READERS(testing_support::HaveImageTools(), "rsvg-convert or netpbm");
  testing_support::TempFolder folder("stripemark-matrix-svg-");
  const Symbol symbols[] = {Encode("SVG 0123456789 https://example.com", Qr(QrLevel::kQ)),
                            Encode("Data Matrix in SVG", Dm())};
  for (const Symbol& symbol : symbols) {
    for (const Rotation rotation : {Rotation::k0, Rotation::k90}) {
      const RenderOptions options = RenderOptions().module_width(3).rotation(rotation);
      const std::vector<std::uint8_t> svg = ToSvg(symbol, options);
      const std::string text(svg.begin(), svg.end());
      EXPECT_EQ(text.find("<path"), text.rfind("<path"));
      ASSERT_NE(text.find("<path d=\"M"), std::string::npos);
      // The background alone is a rect.
      EXPECT_EQ(text.find("<rect"), text.rfind("<rect"));
      const std::optional<testing_support::Picture> drawn = DrawnSvg(svg, folder.path());
      ASSERT_TRUE(drawn);
      const Bitmap image = Render(symbol, options);
      ASSERT_EQ(drawn->width, image.width());
      ASSERT_EQ(drawn->height, image.height());
      int differ = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) differ += drawn->Black(x, y) != image.pixel(x, y);
      }
      EXPECT_EQ(differ, 0) << NameOf(symbol.symbology()) << " turned "
                           << static_cast<int>(rotation);
    }
  }
}

TEST(MatrixQuietZoneTest, DataMatrixTakesOneModuleAtLeastAndQrCodeWarnsBelowFour) {
  const Symbol dm = Encode("1", Dm());
  EXPECT_NO_THROW(Render(dm, RenderOptions().quiet_zone(1)));
  try {
    Render(dm, RenderOptions().quiet_zone(0));
    ADD_FAILURE() << "a Data Matrix without a quiet zone drawn";
  } catch (const Error& e) {
    EXPECT_EQ(e.cause(), Cause::kOutOfRange);
    EXPECT_STREQ(e.what(), "quiet_zone=0 is outside 1 to 100 for Data Matrix");
  }
  const Symbol qr = Encode("1", Qr());
  EXPECT_NO_THROW(Render(qr, RenderOptions().quiet_zone(0)));
  EXPECT_EQ(QuietZoneWarning(Symbology::kQrCode, RenderOptions().quiet_zone(2)),
            "quiet_zone=2 is below the 4 modules QR Code asks for: some readers will not find "
            "the symbol");
  for (const int quiet : {kAutoQuietZone, 4, 10}) {
    EXPECT_EQ(QuietZoneWarning(Symbology::kQrCode, RenderOptions().quiet_zone(quiet)), "");
  }
  EXPECT_EQ(QuietZoneWarning(Symbology::kDataMatrix, RenderOptions().quiet_zone(1)), "");
  EXPECT_EQ(QuietZoneWarning(Symbology::kCode128, RenderOptions().quiet_zone(2)), "");
}

}  // namespace
}  // namespace stripemark
