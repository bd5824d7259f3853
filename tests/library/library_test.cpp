// The typed library: encoding, refusals, the image's geometry, the turns, the three formats read
// back by programs written elsewhere, files, and many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/font.h"
#include "platform/raster.h"
#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/heap.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark {
namespace {

using testing_support::ParsePbm;
using testing_support::Pbm;
using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

// The number of the Error the action threw, or 0.
int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

uint32_t Field32(const std::vector<std::uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

TEST(EncodeTest, GivesTheModulesOfTheWorkedExampleWithTheLeadingZero) {
  const Symbol symbol =
      Encode("12345", EncodeOptions().kind(DataKind::kDigits).odd(OddDigits::kLeadingZero));
  EXPECT_EQ(symbol.label(), "12345");
  EXPECT_EQ(symbol.data(), "012345");
  EXPECT_TRUE(symbol.padded());
  EXPECT_EQ(symbol.modules(), "2112322221223121311131231211422331112");
  EXPECT_EQ(symbol.module_count(), 68);
  const Symbol even = Encode("12");
  EXPECT_FALSE(even.padded());
  EXPECT_EQ(even.modules(), "2112321122321222312331112");
}

TEST(EncodeTest, EncodesAnOddCountAsGivenByDefault) {
  // Start C, 12, 34, Code B, '5' (value 21), check (105 + 12 + 2 * 34 + 3 * 100 + 4 * 21) % 103 =
  // 54, stop.
  const Symbol symbol = Encode("12345");
  EXPECT_EQ(symbol.data(), "12345");
  EXPECT_EQ(symbol.label(), "12345");
  EXPECT_FALSE(symbol.padded());
  EXPECT_FALSE(symbol.gs1());
  EXPECT_EQ(symbol.modules(),
            "211232"
            "112232"
            "131123"
            "114131"
            "213212"
            "311123"
            "2331112");
}

TEST(EncodeTest, RefusesWithTheNumberOfTheTable) {
  struct Case {
    std::string digits;
    OddDigits odd;
    int number;
  };
  const Case cases[] = {
      {"", OddDigits::kLeadingZero, 5},      {"123", OddDigits::kRefuse, 5},
      {"12a4", OddDigits::kLeadingZero, 13}, {" 12", OddDigits::kExact, 13},
      {"-1", OddDigits::kLeadingZero, 13},   {std::string(1001, '9'), OddDigits::kExact, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        ErrorNumber([&] { Encode(c.digits, EncodeOptions().kind(DataKind::kDigits).odd(c.odd)); }),
        c.number)
        << c.digits;
  }
  EXPECT_EQ(ErrorNumber([] { Encode(std::string(1000, '9')); }), 0);
  EXPECT_EQ(ErrorNumber([] {
              Encode("1234", EncodeOptions().kind(DataKind::kDigits).odd(OddDigits::kRefuse));
            }),
            0);
}

TEST(EncodeTest, TellsWhatTheSymbolCarries) {
  const Symbol text = Encode("Tab\there\x7f\xc2\x85é", EncodeOptions().kind(DataKind::kText));
  EXPECT_EQ(text.data(), "Tab\there\x7f\xc2\x85é");
  EXPECT_EQ(text.label(), "Tab<HT>here<DEL><85>é");
  EXPECT_FALSE(text.gs1());
  const Symbol gs1 = Encode("(10)ABC(17)261231", EncodeOptions().kind(DataKind::kGs1));
  EXPECT_EQ(gs1.data(),
            "10ABC\x1d"
            "17261231");
  EXPECT_EQ(gs1.label(), "(10)ABC(17)261231");
  EXPECT_TRUE(gs1.gs1());
  // Digits as text are the same symbol as digits.
  EXPECT_EQ(Encode("0123", EncodeOptions().kind(DataKind::kText)).modules(),
            Encode("0123").modules());
}

// Files drawn by version 1, whose odd counts took a leading zero: the leading-zero policy draws
// them byte for byte (a PNG image for image: its image data is compressed another way since); the
// default now encodes the digits as given.
TEST(EncodeTest, TheLeadingZeroPolicyDrawsTheFilesOfVersion1) {
  const std::string folder = std::string(STRIPEMARK_SOURCE_DIR) + "/tests/library/version1/";
  RenderOptions turned;
  turned.rotation(Rotation::k90);
  turned.module_width(1);
  const EncodeOptions padded = EncodeOptions().odd(OddDigits::kLeadingZero);
  EXPECT_EQ(Text(Draw("4006381333931", padded, turned)), ReadAll(folder + "odd-turned.bmp"));
  EXPECT_NE(Text(Draw("4006381333931", {}, turned)), ReadAll(folder + "odd-turned.bmp"));
  TempFolder drawn("library_version1");
  const std::string png = drawn / "odd.png";
  WriteAll(png, Text(Draw("12345", padded, {}, Format::kPng)));
  const std::string image = Shell("pngtopnm " + Quoted(png) + " 2>&1").out;
  EXPECT_EQ(image.substr(0, 3), "P4\n");
  EXPECT_EQ(image, Shell("pngtopnm " + Quoted(folder + "odd.png") + " 2>&1").out);
}

// A label that is not digits alone is one run of text centred under the bars; one wider than
// the symbol widens the image on both sides alike.
TEST(RenderTest, ALabelOfTextIsCentredUnderTheBars) {
  for (const std::string& text : {std::string("AB-12"), std::string(30, 'W') + "\x01"}) {
    SCOPED_TRACE(text);
    const bool wide = text.size() > 5;
    RenderOptions options;
    options.quiet_zone(0);
    options.module_width(wide ? 1 : 2);
    options.font_size(wide ? 24 : 10);
    const Symbol symbol = Encode(text, EncodeOptions().kind(DataKind::kText));
    const Bitmap image = Render(symbol, options);
    int bars_left = image.width(), bars_right = -1, ink_left = image.width(), ink_right = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, 0)) bars_left = std::min(bars_left, x), bars_right = x;
      for (int y = SizesOf(options).bar_height; y < image.height(); ++y) {
        if (image.pixel(x, y)) ink_left = std::min(ink_left, x), ink_right = std::max(ink_right, x);
      }
    }
    ASSERT_GE(ink_right, 0);
    EXPECT_EQ(bars_right + 1 - bars_left, symbol.module_count() * SizesOf(options).module_width);
    // The centres of the bars and of the label's ink, within a pixel or two of the glyphs' sides.
    EXPECT_NEAR((bars_left + bars_right) / 2.0, (ink_left + ink_right) / 2.0, 2.0);
    EXPECT_EQ(image.width() > bars_right + 1 - bars_left, wide);
  }
}

TEST(SymbolTest, AHandBuiltSymbolIsChecked) {
  const Symbol made = Encode("(01)09501101530003", EncodeOptions().kind(DataKind::kGs1));
  const Symbol copy(made.modules(), "any label");
  EXPECT_EQ(copy.data(), made.data());
  EXPECT_TRUE(copy.gs1());
  EXPECT_EQ(copy.label(), "any label");
  std::string wrong = made.modules();
  wrong[7] = wrong[7] == '1' ? '2' : '1';
  wrong[8] = wrong[8] == '1' ? '2' : '1';
  for (const std::string& modules : {std::string("2152"), std::string(""), wrong}) {
    EXPECT_EQ(ErrorNumber([&] { Symbol(modules, "12"); }), 5) << modules;
  }
  EXPECT_EQ(ErrorNumber([&] { Symbol(made.modules(), "\xff"); }), 5);
}

TEST(ValidateTest, RefusesEveryValueOutsideItsRange) {
  const std::vector<std::function<void(RenderOptions&)>> changes = {
      [](RenderOptions& o) { o.module_width(kMinModuleWidth - 1); },
      [](RenderOptions& o) { o.module_width(kMaxModuleWidth + 1); },
      [](RenderOptions& o) { o.bar_height(kMinBarHeight - 1); },
      [](RenderOptions& o) { o.bar_height(kMaxBarHeight + 1); },
      [](RenderOptions& o) { o.font_size(-1); },  // 0 is kAutoFontSize, just below kMinFontSize
      [](RenderOptions& o) { o.font_size(kMaxFontSize + 1); },
      // kMinQuietZone - 1 is kAutoQuietZone, the symbology's own.
      [](RenderOptions& o) { o.quiet_zone(kAutoQuietZone - 1); },
      [](RenderOptions& o) { o.quiet_zone(kMaxQuietZone + 1); },
      [](RenderOptions& o) { o.dpi(kMinDpi - 1); },
      [](RenderOptions& o) { o.dpi(kMaxDpi + 1); },
      [](RenderOptions& o) { o.rotation(static_cast<Rotation>(4)); },
      [](RenderOptions& o) { o.module_width(Length::Millimetres(0.33)); },  // no resolution
      [](RenderOptions& o) { o.bar_height(Length::Dots(0.4)); },            // no dot
      [](RenderOptions& o) { o.foreground(kTransparent); },
  };
  TempFolder folder("library_test");
  for (size_t i = 0; i < changes.size(); ++i) {
    RenderOptions options;
    changes[i](options);
    EXPECT_EQ(ErrorNumber([&] { Validate(options); }), 380) << i;
    EXPECT_EQ(ErrorNumber([&] { Render(Encode("12"), options); }), 380) << i;
    EXPECT_EQ(ErrorNumber([&] { Draw("12", {}, options, Format::kSvg); }), 380) << i;
    // Nothing is written.
    EXPECT_EQ(ErrorNumber([&] { Save("12", folder / "refused.bmp", {}, options); }), 380) << i;
    EXPECT_FALSE(std::filesystem::exists(folder / "refused.bmp"));
  }
  RenderOptions edges;
  edges.module_width(kMaxModuleWidth);
  edges.font_size(kMaxFontSize);
  edges.quiet_zone(kMinQuietZone);
  edges.dpi(kMaxDpi);
  edges.human_readable(false);  // points are on paper: at kMaxDpi a label's em exceeds kMaxLabelEm
  EXPECT_EQ(ErrorNumber([&] { Validate(edges); }), 0);
  edges.human_readable(true);
  EXPECT_EQ(ErrorNumber([&] { Validate(edges); }), 380);
}

// The columns of the unturned image that hold a bar, read from the top row.
std::string TopRow(const Bitmap& image) {
  std::string row;
  for (int x = 0; x < image.width(); ++x) row += image.pixel(x, 0) ? '1' : '0';
  return row;
}

// The module widths as the columns of a row: each module `width` columns, bars 1.
std::string Expected(const std::string& modules, int width, int quiet) {
  std::string row(static_cast<size_t>(quiet * width), '0');
  for (size_t i = 0; i < modules.size(); ++i) {
    row.append(static_cast<size_t>((modules[i] - '0') * width), i % 2 == 0 ? '1' : '0');
  }
  row.append(static_cast<size_t>(quiet * width), '0');
  return row;
}

TEST(RenderTest, BarsAndQuietZonesAreWhereTheModulesSay) {
  for (const int width : {1, 2, 3, 7}) {
    for (const bool label : {false, true}) {
      RenderOptions options;
      options.module_width(width);
      options.human_readable(label);
      options.quiet_zone(10);
      options.bar_height(30);
      // A small font, so that the label fits over the bars and their quiet zones.
      options.font_size(6);
      const Symbol symbol = Encode("1234567890");
      const Bitmap image = Render(symbol, options);
      EXPECT_EQ(TopRow(image), Expected(symbol.modules(), width, 10)) << width << label;
      // Every bar runs bar_height rows, then the rows below hold nothing but the label.
      for (int x = 0; x < image.width(); ++x) {
        for (int y = 1; y < 30; ++y) ASSERT_EQ(image.pixel(x, y), image.pixel(x, 0));
      }
      if (label) {
        EXPECT_GT(image.height(), 30);
      } else {
        EXPECT_EQ(image.height(), 30);
      }
    }
  }
}

// Where the unturned pixel of a turned image lies: the turned image's (x, y) shows the unturned
// image's (ux, uy), the unturned image being w x h.
struct Unturned {
  int ux;
  int uy;
};
Unturned UnturnedOf(Rotation rotation, int x, int y, int w, int h) {
  switch (rotation) {
    case Rotation::k0:
      break;
    case Rotation::k90:
      return {y, h - 1 - x};
    case Rotation::k180:
      return {w - 1 - x, h - 1 - y};
    case Rotation::k270:
      return {w - 1 - y, x};
  }
  return {x, y};
}

TEST(RenderTest, EveryWidthTurnAndQuietZoneDrawsTheModulesColumns) {
  // Each case against the module widths themselves: within the bar height every pixel, turned
  // back, is black exactly where a bar's module lies; below it the label alone, as unturned.
  const Symbol symbol = Encode("1234567890");
  constexpr int kBarHeight = 13;
  for (int width = kMinModuleWidth; width <= kMaxModuleWidth; ++width) {
    for (const int quiet : {0, 1, 10}) {
      for (const bool label : {false, true}) {
        RenderOptions options;
        options.module_width(width);
        options.quiet_zone(quiet);
        options.human_readable(label);
        options.bar_height(kBarHeight);
        options.font_size(20);  // wider than the narrow symbols: the image is widened then
        const Bitmap upright = Render(symbol, options);
        const int w = upright.width();
        const int h = upright.height();
        const std::string row = Expected(symbol.modules(), width, quiet);
        ASSERT_GE(w, static_cast<int>(row.size()));
        const int margin = (w - static_cast<int>(row.size())) / 2;
        ASSERT_EQ(h > kBarHeight, label);
        for (const Rotation rotation :
             {Rotation::k0, Rotation::k90, Rotation::k180, Rotation::k270}) {
          SCOPED_TRACE("width " + std::to_string(width) + " quiet " + std::to_string(quiet) +
                       (label ? " label" : "") + " turn " +
                       std::to_string(static_cast<int>(rotation)));
          options.rotation(rotation);
          const Bitmap turned = Render(symbol, options);
          const bool quarter = rotation == Rotation::k90 || rotation == Rotation::k270;
          ASSERT_EQ(turned.width(), quarter ? h : w);
          ASSERT_EQ(turned.height(), quarter ? w : h);
          int differing = 0;
          for (int y = 0; y < turned.height(); ++y) {
            for (int x = 0; x < turned.width(); ++x) {
              const Unturned at = UnturnedOf(rotation, x, y, w, h);
              const bool expected = at.uy < kBarHeight
                                        ? at.ux >= margin &&
                                              at.ux - margin < static_cast<int>(row.size()) &&
                                              row[static_cast<size_t>(at.ux - margin)] == '1'
                                        : upright.pixel(at.ux, at.uy);
              differing += turned.pixel(x, y) != expected;
            }
          }
          ASSERT_EQ(differing, 0);
        }
      }
    }
  }
}

TEST(RenderTest, TheLabelIsNeverClipped) {
  // The label drawn on its own, set as the library sets it, on a raster with a wide margin, its
  // ink's top left corner where the image's label ink starts: all of that ink must lie inside the
  // image, below the bars, and be the image's label.
  constexpr int kMargin = 200;
  for (const int font_size : {1, 8, 20, 48, 72}) {
    for (const std::string digits : {"1", "12", "0123456789012", "1111111111"}) {
      SCOPED_TRACE(std::to_string(font_size) + " " + digits);
      RenderOptions options;
      options.font_size(font_size);
      options.quiet_zone(0);
      options.module_width(1);
      options.bold(font_size % 2 == 0);
      const int kBarHeight = 50;
      options.bar_height(kBarHeight);
      const Bitmap image = Render(Encode(digits), options);
      int left = image.width(), top = image.height(), label_ink = 0;
      for (int y = kBarHeight; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (!image.pixel(x, y)) continue;
          left = std::min(left, x), top = std::min(top, y);
          ++label_ink;
        }
      }
      const std::u16string text(digits.begin(), digits.end());
      const platform::TextInk set =
          platform::MeasureInk(text, float(font_size), options.bold(), platform::Spacing::kKerned);
      platform::Raster free(image.width() + 2 * kMargin, image.height() + 2 * kMargin,
                            platform::kWhite);
      platform::DrawText(free, kMargin + left - set.left, kMargin + top - set.top, text,
                         float(font_size), options.bold(), platform::kBlack);
      int ink = 0;
      for (int y = 0; y < free.height(); ++y) {
        for (int x = 0; x < free.width(); ++x) {
          if (free.Get(x, y) != platform::kBlack) continue;
          const int ix = x - kMargin, iy = y - kMargin;
          ++ink;
          ASSERT_TRUE(ix >= 0 && iy >= kBarHeight && ix < image.width() && iy < image.height())
              << "ink at " << ix << "," << iy;
          ASSERT_TRUE(image.pixel(ix, iy));
        }
      }
      EXPECT_GT(ink, 0);
      EXPECT_EQ(label_ink, ink);
    }
  }
}

TEST(RenderTest, TurnsTheWholeImageExactly) {
  RenderOptions options;
  options.font_size(9);
  options.quiet_zone(3);
  const Symbol symbol = Encode("9081726354");
  const Bitmap upright = Render(symbol, options);
  const int w = upright.width();
  const int h = upright.height();
  for (const Rotation rotation : {Rotation::k90, Rotation::k180, Rotation::k270}) {
    options.rotation(rotation);
    const Bitmap turned = Render(symbol, options);
    const bool quarter = rotation != Rotation::k180;
    ASSERT_EQ(turned.width(), quarter ? h : w);
    ASSERT_EQ(turned.height(), quarter ? w : h);
    for (int y = 0; y < turned.height(); ++y) {
      for (int x = 0; x < turned.width(); ++x) {
        bool expected = false;
        if (rotation == Rotation::k90) expected = upright.pixel(y, h - 1 - x);
        if (rotation == Rotation::k180) expected = upright.pixel(w - 1 - x, h - 1 - y);
        if (rotation == Rotation::k270) expected = upright.pixel(w - 1 - y, x);
        ASSERT_EQ(turned.pixel(x, y), expected)
            << static_cast<int>(rotation) << " " << x << "," << y;
      }
    }
  }
}

TEST(RenderTest, RefusesASymbolWithWidthsOutsideOneToFour) {
  EXPECT_EQ(ErrorNumber([] { Render(Symbol("2152", "12")); }), 5);
  EXPECT_EQ(ErrorNumber([] { Bitmap(-1, 2); }), 380);
}

// ---- The formats, read back by netpbm, zbar and librsvg. ----

class FormatTest : public ::testing::Test {
 protected:
  TempFolder folder_{"library_format_test"};

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_ / name;
    WriteAll(path, Text(bytes));
    return path;
  }
  static std::string Decoded(const std::string& path) {
    return Shell("zbarimg -q --raw " + Quoted(path) + " 2>/dev/null").out;
  }
  static void ExpectPixels(const std::string& pbm_text, const Bitmap& image) {
    Pbm pbm;
    ASSERT_TRUE(ParsePbm(pbm_text, pbm));
    ASSERT_EQ(pbm.width, image.width());
    ASSERT_EQ(pbm.height, image.height());
    for (int y = 0; y < pbm.height; ++y) {
      for (int x = 0; x < pbm.width; ++x) ASSERT_EQ(pbm.Black(x, y), image.pixel(x, y));
    }
  }
};

TEST_F(FormatTest, BmpHoldsThePixelsAndDecodes) {
  for (const Rotation rotation : {Rotation::k0, Rotation::k90}) {
    RenderOptions options;
    options.rotation(rotation);
    const Bitmap image = Render(Encode("12345678901234567890"), options);
    const std::vector<std::uint8_t> bytes = ToBmp(image);
    EXPECT_EQ(bytes, Draw("12345678901234567890", {}, options, Format::kBmp));
    const std::string path = Write("symbol.bmp", bytes);
    ExpectPixels(Shell("bmptopnm " + Quoted(path) + " 2>/dev/null").out, image);
    EXPECT_EQ(Decoded(path), "12345678901234567890\n");
    EXPECT_EQ(Field32(bytes, 38), 0u);
  }
}

TEST_F(FormatTest, BmpRowsTakeTheExportsAllowance) {
  // Widths whose rows the export sizes 4 bytes beyond the row size.
  for (const int width : {28, 31, 32, 33, 60, 64}) {
    Bitmap image(width, 3);
    image.set_pixel(0, 0, true);
    const std::vector<std::uint8_t> bytes = ToBmp(image);
    const uint32_t row = static_cast<uint32_t>((width + 36) / 32 * 4);
    EXPECT_EQ(Field32(bytes, 34), row * 3) << width;
    EXPECT_EQ(bytes.size(), 62 + row * 3) << width;
    EXPECT_EQ(Field32(bytes, 2), bytes.size());
    // The rows follow each other at the row size, the top row last (its first pixel black, the
    // bit 0); the bytes after the rows are zero.
    const size_t size = static_cast<size_t>((width + 31) / 32 * 4);
    EXPECT_EQ(bytes[62 + 2 * size] & 0x80, 0) << width;
    EXPECT_EQ(bytes[62] & 0x80, 0x80) << width;
    EXPECT_EQ(bytes[62 + size] & 0x80, 0x80) << width;
    for (size_t i = 62 + 3 * size; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << width;
  }
}

// Rows alike, runs of white, any byte but 0 reading as white: every bit of every row as a
// pixel-by-pixel packing gives it.
TEST_F(FormatTest, BmpBitsAreThePixelsOneByOne) {
  for (const int width : {1, 7, 8, 63, 64, 65, 130, 200}) {
    Bitmap image(width, 6);
    // Rows 0 and 1 alike, 2 white, 3 and 4 alike with a black pixel past the first 64, 5 with
    // grey bytes (white) and black at both ends.
    for (const int y : {0, 1}) {
      for (int x = 0; x < width; x += 3) image.set_pixel(x, y, true);
    }
    for (const int y : {3, 4}) image.set_pixel(width - 1, y, true);
    for (int x = 0; x < width; ++x) image.row(5)[static_cast<size_t>(x)] = x % 2 ? 1 : 128;
    image.set_pixel(0, 5, true);
    image.set_pixel(width - 1, 5, true);
    const std::vector<std::uint8_t> bytes = ToBmp(image);
    const size_t size = static_cast<size_t>((width + 31) / 32 * 4);
    for (int k = 0; k < image.height(); ++k) {
      const int y = image.height() - 1 - k;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t byte =
            bytes[62 + static_cast<size_t>(k) * size + static_cast<size_t>(x / 8)];
        const bool white = (byte >> (7 - x % 8)) & 1;
        ASSERT_EQ(white, !image.pixel(x, y)) << width << " " << x << "," << y;
      }
      for (int x = width; x < static_cast<int>(size * 8); ++x) {
        const std::uint8_t byte =
            bytes[62 + static_cast<size_t>(k) * size + static_cast<size_t>(x / 8)];
        ASSERT_EQ((byte >> (7 - x % 8)) & 1, 0) << width << " " << x << "," << y;
      }
    }
  }
}

TEST_F(FormatTest, DpiFillsTheResolutionFields) {
  RenderOptions options;
  options.dpi(300);
  const std::vector<std::uint8_t> bmp = Draw("1234", {}, options, Format::kBmp);
  EXPECT_EQ(Field32(bmp, 38), 11811u);  // 300 / 0.0254, to the nearest
  EXPECT_EQ(Field32(bmp, 42), 11811u);
  const std::vector<std::uint8_t> png = Draw("1234", {}, options, Format::kPng);
  const std::string text = Text(png);
  const size_t phys = text.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  EXPECT_EQ(text.substr(phys + 4, 9), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
  EXPECT_EQ(Text(Draw("1234", {}, {}, Format::kPng)).find("pHYs"), std::string::npos);
  const std::string svg = Text(Draw("1234", {}, options, Format::kSvg));
  EXPECT_NE(svg.find("mm\""), std::string::npos);
}

TEST_F(FormatTest, PngIsOneBitGreyAndHoldsThePixels) {
  for (const Rotation rotation : {Rotation::k0, Rotation::k270}) {
    RenderOptions options;
    options.rotation(rotation);
    options.module_width(3);
    const Bitmap image = Render(Encode("0042"), options);
    const std::string path = Write("symbol.png", ToPng(image));
    // IHDR: bit depth 1, colour type 0.
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.substr(24, 2), std::string("\x01\x00", 2));
    ExpectPixels(Shell("pngtopnm " + Quoted(path) + " 2>/dev/null").out, image);
    EXPECT_EQ(Decoded(path), "0042\n");
  }
}

// The PNG of any image reads back through libpng (pngtopnm) as exactly the image its BMP holds:
// symbols of every shape the options give, and made-up images whose rows do not repeat, whose
// width is no whole number of bytes, or which are a single pixel or a single column.
TEST_F(FormatTest, PngHoldsTheSameImageAsTheBmp) {
  struct Case {
    std::string digits;
    std::function<void(RenderOptions&)> change;
  };
  const Case cases[] = {
      {"12345678901234567890", [](RenderOptions&) {}},
      {"00", [](RenderOptions& o) { o.human_readable(false); }},
      {"400638133393", [](RenderOptions& o) { o.module_width(1); }},
      {"400638133393",
       [](RenderOptions& o) {
         o.module_width(3);
         o.bold(true);
       }},
      {"20261222", [](RenderOptions& o) { o.rotation(Rotation::k90); }},
      {"20261222",
       [](RenderOptions& o) {
         o.rotation(Rotation::k180);
         o.dpi(300);
       }},
      {"99",
       [](RenderOptions& o) {
         o.bar_height(1);
         o.quiet_zone(0);
       }},
      {"123456",
       [](RenderOptions& o) {
         o.font_size(30);
         o.bar_height(400);
       }},
      {std::string(60, '7'),
       [](RenderOptions& o) {
         o.module_width(7);
         o.rotation(Rotation::k270);
       }},
  };
  std::vector<Bitmap> images;
  for (const Case& c : cases) {
    RenderOptions options;
    c.change(options);
    images.push_back(Render(Encode(c.digits), options));
  }
  uint32_t noise = 12345;
  for (const auto& [width, height] :
       {std::pair{1, 1}, {7, 3}, {8, 2}, {9, 5}, {333, 77}, {1, 3000}}) {
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise = noise * 1103515245u + 12345u;
        image.set_pixel(x, y, (noise >> 16) % 3 == 0);
      }
    }
    images.push_back(std::move(image));
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string png = Write("image.png", ToPng(images[i]));
    const std::string bmp = Write("image.bmp", ToBmp(images[i]));
    const std::string from_png = Shell("pngtopnm " + Quoted(png) + " 2>&1").out;
    ExpectPixels(from_png, images[i]);
    EXPECT_EQ(from_png, Shell("bmptopnm " + Quoted(bmp) + " 2>/dev/null").out) << i;
    if (i < std::size(cases)) {
      EXPECT_EQ(Decoded(png), cases[i].digits + "\n") << i;
    }
  }
}

// PNG takes every image the library makes, however many rows, with no memory in proportion to
// the rows beyond the file's own bytes; an image over the pixel budget is refused before anything
// is allocated.
TEST_F(FormatTest, PngTakesImagesOfMoreThanAMillionRowsWithinTheBudget) {
  constexpr int kRows = 1'000'003;
  Bitmap tall(3, kRows);
  for (const int y : {0, 1, 500'000, kRows - 1}) tall.set_pixel(y % 3, y, true);
  const int64_t before = testing_support::HeapInUse();
  testing_support::ResetHeapPeak();
  const std::vector<std::uint8_t> png = ToPng(tall);
  const int64_t taken = testing_support::HeapPeak() - before;
  EXPECT_LT(taken, int64_t{1} << 20) << "PNG of " << png.size() << " bytes";
  const std::string path = Write("tall.png", png);
  Pbm pbm;
  // netpbm's reader keeps libpng's limit of a million rows; Pillow reads PNG with its own decoder.
  ASSERT_TRUE(ParsePbm(Shell("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                             "Image.open(sys.argv[1]).save(sys.stdout.buffer, \"PPM\")' " +
                             Quoted(path))
                           .out,
                       pbm));
  ASSERT_EQ(pbm.width, 3);
  ASSERT_EQ(pbm.height, kRows);
  for (const int y : {0, 1, 2, 500'000, kRows - 2, kRows - 1}) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pbm.Black(x, y), tall.pixel(x, y)) << x << "," << y;
  }

  testing_support::ResetHeapPeak();
  const int64_t idle = testing_support::HeapInUse();
  EXPECT_EQ(ErrorNumber([] { Bitmap(1, static_cast<int>(kMaxImagePixels + 1)); }), 380);
  EXPECT_EQ(ErrorNumber([] { Bitmap(1 << 15, 1 << 15); }), 380);
  // The error's own text is all that is taken.
  EXPECT_LT(testing_support::HeapPeak() - idle, 4096) << "no pixels for a refused image";
}

// A drawing over the pixel budget names its size, the budget and what to change.
TEST(LibraryTest, ADrawingOverThePixelBudgetSaysItsSizeAndTheBudget) {
  RenderOptions options;
  options.module_width(Length::Dots(16)).bar_height(Length::Dots(4000)).human_readable(false);
  const Symbol symbol = Encode(std::string(1000, '7'));
  // 502 characters of 11 modules, the stop's 13 and 10 of quiet zone each side, 16 dots each.
  const int64_t width = (502 * 11 + 13 + 20) * 16;
  ASSERT_GT(width * 4000, kMaxImagePixels);
  try {
    Render(symbol, options);
    FAIL() << "an image over the budget was drawn";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 6);
    EXPECT_EQ(error.cause(), Cause::kTooLarge);
    EXPECT_EQ(std::string(error.what()),
              "the image would be " + std::to_string(width) + " x 4000 dots, " +
                  std::to_string(width * 4000) +
                  " pixels, more than the 268435456 an image may "
                  "have: draw it with narrower modules, lower bars, a lower resolution or less "
                  "data");
  }
}

TEST_F(FormatTest, SvgDrawsTheSameBarsAsTheImage) {
  for (const Rotation rotation : {Rotation::k0, Rotation::k90, Rotation::k180}) {
    RenderOptions options;
    options.rotation(rotation);
    const Symbol symbol = Encode("555123");
    const std::string svg = Text(ToSvg(symbol, options));
    EXPECT_NE(svg.find("viewBox"), std::string::npos);
    EXPECT_NE(svg.find("text-anchor=\"middle\""), std::string::npos);
    EXPECT_NE(svg.find(">555123</text>"), std::string::npos);  // one text, set as type
    const std::string path = Write("symbol.svg", ToSvg(symbol, options));
    const std::string png = folder_ / "svg.png";
    ASSERT_EQ(Shell("rsvg-convert " + Quoted(path) + " -o " + Quoted(png)).status, 0);
    EXPECT_EQ(Decoded(png), "555123\n");
    // The bars fall on the image's pixels: compare a line through the bars.
    const Bitmap image = Render(symbol, options);
    Pbm pbm;
    ASSERT_TRUE(ParsePbm(
        Shell("pngtopnm " + Quoted(png) + " 2>/dev/null | ppmtopgm | pgmtopbm -threshold").out,
        pbm));
    ASSERT_EQ(pbm.width, image.width());
    ASSERT_EQ(pbm.height, image.height());
    const bool quarter = rotation == Rotation::k90;
    for (int i = 0; i < (quarter ? image.height() : image.width()); ++i) {
      const int x = quarter ? image.width() - 2 : i;
      const int y = quarter ? i : 1;
      if (rotation == Rotation::k180) {
        ASSERT_EQ(pbm.Black(x, image.height() - 2), image.pixel(x, image.height() - 2)) << i;
      } else {
        ASSERT_EQ(pbm.Black(x, y), image.pixel(x, y)) << i;
      }
    }
  }
}

// Spaces in a run or at the ends of the label are kept: librsvg sets "a     b" as wide as the
// image's label, not collapsed to "a b" (five spaces' advance narrower).
TEST_F(FormatTest, SvgKeepsTheLabelsRepeatedSpaces) {
  const auto ink = [](const auto& black, int width, int height) {
    int left = width, right = -1;
    for (int y = 52; y < height; ++y) {  // below the bars, 50 high
      for (int x = 0; x < width; ++x) {
        if (black(x, y)) left = std::min(left, x), right = std::max(right, x);
      }
    }
    return std::pair(left, right);
  };
  for (const char* text : {"a     b", "  ab", "ab  "}) {
    SCOPED_TRACE(text);
    const Symbol symbol = Encode(text, EncodeOptions().kind(DataKind::kText));
    const std::string path = Write("spaces.svg", ToSvg(symbol));
    const std::string png = folder_ / "spaces.png";
    ASSERT_EQ(Shell("rsvg-convert " + Quoted(path) + " -o " + Quoted(png)).status, 0);
    Pbm pbm;
    ASSERT_TRUE(ParsePbm(
        Shell("pngtopnm " + Quoted(png) + " 2>/dev/null | ppmtopgm | pgmtopbm -threshold").out,
        pbm));
    const Bitmap image = Render(symbol);
    ASSERT_EQ(pbm.width, image.width());
    const auto [svg_left, svg_right] =
        ink([&](int x, int y) { return pbm.Black(x, y); }, pbm.width, pbm.height);
    const auto [left, right] =
        ink([&](int x, int y) { return image.pixel(x, y); }, image.width(), image.height());
    EXPECT_NEAR(svg_left, left, 2);
    EXPECT_NEAR(svg_right, right, 2);
  }
  // A label of single spaces is written as before.
  EXPECT_EQ(Text(ToSvg(Encode("a b", EncodeOptions().kind(DataKind::kText)))).find("xml:space"),
            std::string::npos);
}

// A hand-made symbol's text is escaped as XML: the document parses and says the text as given.
TEST_F(FormatTest, SvgEscapesTheTextOfAHandMadeSymbol) {
  const std::string text = "<a>&\"'\xC3\xA9";
  const Symbol symbol(Encode("12").modules(), text);
  const std::string path = Write("text.svg", ToSvg(symbol));
  const testing_support::ShellRun said =
      Shell("xmllint --noout " + Quoted(path) + " && xmllint --xpath " +
            "'string(//*[local-name()=\"g\"])' " + Quoted(path));
  ASSERT_EQ(said.status, 0);
  std::string shown;
  for (const char c : said.out) {
    if (c != '\n') shown += c;
  }
  EXPECT_EQ(shown, text);
}

// A symbol that could not have come from Encode is refused when it is made: a label that is not
// UTF-8, or modules that are no Code 128 symbol (error 5).
TEST_F(FormatTest, SymbolsThatAreNoCode128SymbolAreRefused) {
  const std::string modules = Encode("1234").modules();
  // The check character of 1234 is 82; the pattern of 12 in its place.
  const std::string wrong_check = modules.substr(0, modules.size() - 13) + modules.substr(6, 6) +
                                  modules.substr(modules.size() - 7);
  struct Case {
    const char* name;
    std::string digits;
    std::string modules;
  };
  const Case cases[] = {
      {"text that is not UTF-8", "12\xFF", modules},
      {"a cut UTF-8 sequence", "\xC3", modules},
      {"no modules", "12", ""},
      {"a start character alone", "12", modules.substr(0, 6)},
      {"no stop pattern", "1234", modules.substr(0, modules.size() - 7)},
      {"widths outside 1 to 4", "12", "2152"},
      {"a wrong check character", "1234", wrong_check},
      {"a character that is no pattern", "1234",
       modules.substr(0, 6) + "111111" + modules.substr(12)},
      {"a stop pattern in the middle", "1234", modules + modules},
  };
  // What XML cannot carry is refused from an SVG document (and drawn in an image).
  EXPECT_EQ(ErrorNumber([&] { ToSvg(Symbol(modules, "1\x01")); }), 5);
  EXPECT_EQ(ErrorNumber([&] { Render(Symbol(modules, "1\x01")); }), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorNumber([&] { Symbol(c.modules, c.digits); }), 5);
  }
  EXPECT_EQ(Text(ToSvg(Symbol(modules, "1234"))), Text(ToSvg(Encode("1234"))));
}

TEST_F(FormatTest, SaveFollowsTheExtensionAndWritesWhole) {
  for (const char* name : {"a.bmp", "b.PNG", "c.Svg"}) {
    const std::string path = folder_ / name;
    Save("31415926", path);
    EXPECT_EQ(Decoded(std::string(name).ends_with("vg") ? path + ".png" : path),
              std::string(name).ends_with("vg") ? "" : "31415926\n");
  }
  EXPECT_EQ(ReadAll(folder_ / "a.bmp"), Text(Draw("31415926")));
  EXPECT_EQ(ReadAll(folder_ / "c.Svg"), Text(Draw("31415926", {}, {}, Format::kSvg)));
  // Refused: an unknown extension (5), bad digits (13), a missing folder (76); the file that
  // was there stays.
  WriteAll(folder_ / "keep.bmp", "old");
  EXPECT_EQ(ErrorNumber([&] { Save("12", folder_ / "x.gif"); }), 5);
  EXPECT_EQ(ErrorNumber([&] { Save("12", folder_ / "noext"); }), 5);
  EXPECT_EQ(ErrorNumber([&] { Save("1z", folder_ / "keep.bmp"); }), 13);
  EXPECT_EQ(ErrorNumber([&] { Save("12", folder_ / "none/x.bmp"); }), 76);
  EXPECT_EQ(ReadAll(folder_ / "keep.bmp"), "old");
  EXPECT_EQ(FormatOf("x.tar.PNG"), Format::kPng);
}

// A path is the operating system's bytes: a name that is not UTF-8 is written as it is.
TEST_F(FormatTest, SaveWritesThePathsBytesUnchanged) {
  const std::string name = "bad\xff\x80.bmp";
  Save("12", folder_ / name);
  EXPECT_EQ(ReadAll(folder_ / name), Text(Draw("12")));
  const testing_support::Tree written = testing_support::Snapshot(folder_.path());
  ASSERT_EQ(written.size(), 1u) << "no file under another name";
  EXPECT_EQ(written.begin()->first, name);
}

TEST(DrawTest, ARefusalLeavesNoBytes) {
  std::vector<std::uint8_t> out = {1, 2, 3};
  EXPECT_EQ(ErrorNumber([&] { Draw("12", {}, {}, static_cast<Format>(7), out); }), 5);
  EXPECT_TRUE(out.empty());
  Draw("12", {}, {}, Format::kBmp, out);
  EXPECT_EQ(out, Draw("12"));
  EXPECT_EQ(ErrorNumber([&] { Draw("1.2", {}, {}, Format::kBmp, out); }), 13);
  EXPECT_TRUE(out.empty());
  RenderOptions wide;
  wide.module_width(17);
  out = {1};
  EXPECT_EQ(ErrorNumber([&] { Draw("12", {}, wide, Format::kPng, out); }), 380);
  EXPECT_TRUE(out.empty());
}

TEST(ThreadTest, ManyThreadsDrawWhatOneDraws) {
  std::vector<std::string> digits;
  for (int i = 1; i <= 24; ++i) digits.push_back(std::string(static_cast<size_t>(i), '0' + i % 10));
  std::vector<std::vector<std::uint8_t>> alone;
  for (const std::string& d : digits) alone.push_back(Draw(d, {}, {}, Format::kPng));
  std::vector<std::vector<std::vector<std::uint8_t>>> results(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      RenderOptions options;
      options.bold(t % 2 == 0);
      std::vector<std::uint8_t> out;
      for (int round = 0; round < 5; ++round) {
        for (const std::string& d : digits) {
          Draw(d, {}, options, Format::kBmp, out);  // a different font between the threads
          results[t].push_back(Draw(d, {}, {}, Format::kPng));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), 5 * digits.size());
    for (size_t i = 0; i < result.size(); ++i) ASSERT_EQ(result[i], alone[i % digits.size()]);
  }
}

// An image's PNG bytes depend on its pixels alone: the same in a thread of its own, after every
// other image in one thread (A, then B, then A again), and in threads drawing the images in
// orders of their own at once.
TEST(ThreadTest, AnImageGivesTheSamePngBytesWhateverWasCompressedBefore) {
  std::vector<Bitmap> images;
  for (const char* digits : {"7", "12345678901234567890", "4006381333931",
                             "31415926535897932384626433832795028841971693993751058209749445923"}) {
    for (const Rotation rotation : {Rotation::k0, Rotation::k90}) {
      RenderOptions options;
      options.rotation(rotation);
      images.push_back(Render(Encode(digits), options));
      options.module_width(6).bar_height(Length::Dots(900)).human_readable(false);
      images.push_back(Render(Encode(digits), options));
    }
  }
  std::vector<std::vector<std::uint8_t>> alone(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::thread([&, i] { alone[i] = ToPng(images[i]); }).join();
  }
  for (std::size_t a = 0; a < images.size(); ++a) {
    for (std::size_t b = 0; b < images.size(); ++b) {
      std::thread([&] {
        EXPECT_EQ(ToPng(images[a]), alone[a]) << a;
        EXPECT_EQ(ToPng(images[b]), alone[b]) << b;
        EXPECT_EQ(ToPng(images[a]), alone[a]) << a << " after " << b;
      }).join();
    }
  }
  std::vector<int> differing(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < differing.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < 4 * images.size(); ++k) {
        const std::size_t i = (k * (2 * t + 1) + t) % images.size();
        if (ToPng(images[i]) != alone[i]) ++differing[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < differing.size(); ++t) EXPECT_EQ(differing[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace stripemark
