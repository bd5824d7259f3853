#include "platform/font.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/font_file.h"
#include "platform/text.h"
#include "support/errors.h"
#include "support/heap.h"

// FreeType's loading and rendering of glyphs, counted on their way to the library: the code under
// test calls these two, the tests' own look-ups go through others.
namespace {
std::atomic<int> glyph_loads{0};
std::atomic<int> glyph_renders{0};
}  // namespace

extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags) {
  static const auto real =
      reinterpret_cast<FT_Error (*)(FT_Face, FT_UInt, FT_Int32)>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
  ++glyph_loads;
  return real(face, glyph_index, load_flags);
}

extern "C" FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode render_mode) {
  static const auto real = reinterpret_cast<FT_Error (*)(FT_GlyphSlot, FT_Render_Mode)>(
      dlsym(RTLD_NEXT, "FT_Render_Glyph"));
  ++glyph_renders;
  return real(slot, render_mode);
}

namespace stripemark::platform {
namespace {

constexpr Colour kPaper = 0xC0C0C0;
constexpr Colour kInk = 0x2A5F13;

// The rectangle around every pixel of a raster that is not `background`, and their count.
struct Ink {
  int32_t left = std::numeric_limits<int32_t>::max();
  int32_t top = std::numeric_limits<int32_t>::max();
  int32_t right = -1;  // inclusive
  int32_t bottom = -1;
  int64_t pixels = 0;
  int32_t rows() const { return pixels == 0 ? 0 : bottom - top + 1; }
};

Ink FindInk(const Raster& raster, Colour background = kPaper) {
  Ink ink;
  for (int32_t y = 0; y < raster.height(); ++y) {
    for (int32_t x = 0; x < raster.width(); ++x) {
      if (raster.Get(x, y) == background) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.pixels;
    }
  }
  return ink;
}

// The design metrics of the face fontconfig picks for "sans-serif", read straight from the font
// file, in ems. For DejaVu Sans: ascender 1901/2048, descender -483/2048, cap height 1493/2048.
class FontTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::optional<platform::FontFile> file = platform::FindFontFile("sans-serif");
    ASSERT_TRUE(file);
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, file->path.c_str(), file->index, &face_), 0);
    // The cap height is the top of the unhinted "H" in font units (DejaVu's OS/2 table is too
    // old to record it).
    ASSERT_EQ(FT_Load_Char(face_, U'H', FT_LOAD_NO_SCALE), 0);
    const double units = face_->units_per_EM;
    ascender_ = face_->ascender / units;
    descender_ = face_->descender / units;
    cap_height_ = face_->glyph->metrics.horiBearingY / units;
    ASSERT_GT(cap_height_, 0.5);
  }
  static void TearDownTestSuite() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  // FreeType's hinted advance, in whole pixels, of one character at a pixel em.
  static int32_t Advance(char32_t c, int32_t em) {
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em)), 0);
    EXPECT_EQ(FT_Load_Char(face_, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO), 0);
    return static_cast<int32_t>((face_->glyph->advance.x + 32) >> 6);
  }
  // FreeType's line height at a pixel em: ascender and descender, each a whole number of pixels.
  static int32_t LineHeight(int32_t em) {
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em)), 0);
    return static_cast<int32_t>((face_->size->metrics.ascender - face_->size->metrics.descender) >>
                                6);
  }

  static inline FT_Library library_ = nullptr;
  static inline FT_Face face_ = nullptr;
  static inline double ascender_ = 0;
  static inline double descender_ = 0;
  static inline double cap_height_ = 0;
};

// An "H" has flat top and bottom, so its ink spans the cap height exactly, from the baseline up;
// with the line's top at y the ink starts (ascender - cap height) below y.
TEST_F(FontTest, CapitalHSitsUnderTheGivenTopLineAtTheCapHeight) {
  struct Case {
    float points;
    int32_t em;  // pixels: points * 96 / 72
    int64_t x, y;
  };
  const Case cases[] = {{12, 16, 10, 7}, {12, 16, 3, 30}, {24, 32, 10, 7}, {24, 32, 40, 21}};
  int32_t rows_at[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " pt at y " + std::to_string(c.y));
    Raster raster(120, 80, kPaper);
    const TextExtent extent = DrawText(raster, c.x, c.y, u"H", c.points, false, kInk);
    const Ink ink = FindInk(raster);
    ASSERT_GT(ink.pixels, 0);
    EXPECT_NEAR(ink.rows(), cap_height_ * c.em, 1.0);
    EXPECT_GT(ink.top, c.y);
    EXPECT_NEAR(ink.top - c.y, (ascender_ - cap_height_) * c.em, 1.0);
    EXPECT_NEAR(ink.bottom + 1 - c.y, ascender_ * c.em, 1.0);  // the baseline
    EXPECT_NEAR(extent.height, (ascender_ - descender_) * c.em, 2.0);
    EXPECT_GE(ink.left, c.x);  // the stems stand a little right of the pen
    EXPECT_LT(ink.right, c.x + extent.width);
    rows_at[c.em == 32] = ink.rows();
  }
  EXPECT_NEAR(rows_at[1], 2.0 * rows_at[0], 1.0);
}

TEST_F(FontTest, OnlyTheInkColourAppears) {
  for (bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    Raster raster(400, 60, kPaper);
    DrawText(raster, 4, 4, u"Stripemark 0123456789 &@%gjQ", 19.5f, bold, kInk);
    int64_t inked = 0;
    for (int32_t y = 0; y < raster.height(); ++y) {
      for (Colour pixel : raster.Row(y)) {
        ASSERT_TRUE(pixel == kPaper || pixel == kInk) << std::hex << pixel;
        inked += pixel == kInk;
      }
    }
    EXPECT_GT(inked, 500);
  }
}

TEST_F(FontTest, BoldInkCoversMoreThanRegular) {
  for (const std::u16string text : {u"H", u"0123456789", u"Il1"}) {
    Raster regular(300, 60, kPaper);
    Raster bold(300, 60, kPaper);
    DrawText(regular, 5, 5, text, 18, false, kInk);
    DrawText(bold, 5, 5, text, 18, true, kInk);
    EXPECT_GT(FindInk(bold).pixels, FindInk(regular).pixels * 5 / 4) << ToUtf8(text);
    EXPECT_GE(MeasureText(text, 18, true).width, MeasureText(text, 18, false).width);
  }
}

// Characters stand side by side with whole-pixel advances, so the advance of a text is the sum
// of its parts, and drawing reports what measuring does.
TEST_F(FontTest, AdvanceIsTheSumOfTheCharacters) {
  struct Case {
    std::u16string left, right;
    float points;
    bool bold;
  };
  const Case cases[] = {{u"1", u"2", 12, false},
                        {u"12", u"345", 12, false},
                        {u"0123", u"456789", 9.75f, true},
                        {u"Code ", u"128", 30, false}};
  for (const Case& c : cases) {
    const std::u16string whole = c.left + c.right;
    SCOPED_TRACE(ToUtf8(whole));
    const TextExtent left = MeasureText(c.left, c.points, c.bold);
    const TextExtent right = MeasureText(c.right, c.points, c.bold);
    const TextExtent both = MeasureText(whole, c.points, c.bold);
    EXPECT_GT(left.width, 0);
    EXPECT_GT(right.width, 0);
    EXPECT_EQ(both.width, left.width + right.width);
    EXPECT_EQ(both.height, left.height);
    Raster raster(10, 10, kPaper);
    const TextExtent drawn = DrawText(raster, 2, 2, whole, c.points, c.bold, kInk);
    EXPECT_EQ(drawn.width, both.width);
    EXPECT_EQ(drawn.height, both.height);
  }
}

// The em is the size in points times 96 / 72, to the nearest pixel; the extent follows the face's
// own advances and line height at that em.
TEST_F(FontTest, ExtentFollowsTheFaceAtTheNearestPixelEm) {
  struct Case {
    float points;
    int32_t em;
  };
  const Case cases[] = {{12, 16}, {11, 15}, {14, 19}, {8.25f, 11}, {36, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " pt");
    int32_t digits = 0;
    for (char32_t digit = U'0'; digit <= U'9'; ++digit) digits += Advance(digit, c.em);
    const TextExtent extent = MeasureText(u"0123456789", c.points, false);
    EXPECT_EQ(extent.width, digits);
    EXPECT_EQ(extent.height, LineHeight(c.em));
  }
}

// Text set as type moves the pen by the face's own kerning between each two characters as well,
// as FreeType gives it at the em (grid-fitted, whole pixels), and draws its ink there: "AV" and
// "To" close up, and the kerned run's ink is the kerned measure's.
TEST_F(FontTest, KernedTextTakesTheFacesKerning) {
  ASSERT_TRUE(FT_HAS_KERNING(face_));
  for (const float points : {12.0f, 36.0f, 72.0f}) {
    const auto em = static_cast<int32_t>(std::lround(points * 96.0 / 72.0));
    for (const std::u16string pair : {u"AV", u"To", u"12"}) {
      SCOPED_TRACE(ToUtf8(pair) + " at " + std::to_string(points) + " pt");
      ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em)), 0);
      FT_Vector delta{0, 0};
      ASSERT_EQ(FT_Get_Kerning(face_, FT_Get_Char_Index(face_, pair[0]),
                               FT_Get_Char_Index(face_, pair[1]), FT_KERNING_DEFAULT, &delta),
                0);
      const int32_t kerning = static_cast<int32_t>((delta.x + 32) >> 6);
      if (pair != u"12") {
        EXPECT_LT(kerning, 0);
      }
      const TextInk plain = MeasureInk(pair, points, false);
      const TextInk kerned = MeasureInk(pair, points, false, Spacing::kKerned);
      EXPECT_EQ(kerned.extent.width, Advance(pair[0], em) + Advance(pair[1], em) + kerning);
      EXPECT_EQ(plain.extent.width, Advance(pair[0], em) + Advance(pair[1], em));
      // The second glyph's ink moves by the kerning; twice, so that the thread's kept kerning
      // serves too.
      for (int pass = 0; pass < 2; ++pass) {
        const int32_t width = kerned.right + 20, height = kerned.bottom + 20;
        std::vector<uint8_t> bytes(static_cast<size_t>(width * height), 255);
        const BytePlane plane{bytes.data(), width, height, 1, width};
        DrawText(plane, 10, 10, pair, points, false, 0, Spacing::kKerned);
        int32_t right = -1;
        for (int32_t y = 0; y < plane.height; ++y) {
          for (int32_t x = 0; x < plane.width; ++x) {
            if (plane.at(x, y) == 0) right = std::max(right, x);
          }
        }
        EXPECT_EQ(right + 1, 10 + kerned.right);
        EXPECT_EQ(plain.right - kerned.right, -kerning);
      }
    }
  }
}

// A surrogate pair is one character; a surrogate on its own reads as U+FFFD.
TEST_F(FontTest, SurrogatePairsAreDecoded) {
  const int32_t replacement = MeasureText(u"\uFFFD", 12, false).width;
  ASSERT_GT(replacement, 0);
  EXPECT_EQ(MeasureText(u"\U0001F600", 12, false).width, Advance(U'\U0001F600', 16));
  const std::u16string lone_high(1, char16_t{0xD83D});
  const std::u16string lone_low(1, char16_t{0xDE00});
  const std::u16string reversed = lone_low + lone_high;
  EXPECT_EQ(MeasureText(lone_high, 12, false).width, replacement);
  EXPECT_EQ(MeasureText(lone_low, 12, false).width, replacement);
  EXPECT_EQ(MeasureText(reversed, 12, false).width, 2 * replacement);
  EXPECT_EQ(MeasureText(lone_high + u"A", 12, false).width,
            replacement + MeasureText(u"A", 12, false).width);
}

// Text drawn across the raster's edges shows exactly the part of it that falls inside.
TEST_F(FontTest, TextIsClippedAtTheEdges) {
  constexpr int64_t kX = 50, kY = 20;
  Raster whole(200, 80, kPaper);
  DrawText(whole, kX, kY, u"H1g", 14, true, kInk);
  const Ink all = FindInk(whole);
  ASSERT_GT(all.pixels, 0);

  struct Window {
    int32_t left, top;
  };
  std::vector<Window> windows = {{all.left + 3, all.top + 4},        // cuts the left and top edges
                                 {all.right - 35, all.bottom - 24},  // cuts the right and bottom
                                 {all.left - 2, all.top + 2}};       // cuts the top and the right
  // Edges at every column of a glyph's byte of ink, on the left and the right.
  for (int32_t d = 1; d <= 9; ++d) {
    windows.push_back({all.left + d, all.top});
    windows.push_back({all.right - 30 - d, all.top});
  }
  for (const Window& w : windows) {
    SCOPED_TRACE(std::to_string(w.left) + "," + std::to_string(w.top));
    Raster part(30, 20, kPaper);
    DrawText(part, kX - w.left, kY - w.top, u"H1g", 14, true, kInk);
    const Ink ink = FindInk(part);
    EXPECT_GT(ink.pixels, 0);
    EXPECT_LT(ink.pixels, all.pixels);
    for (int32_t y = 0; y < part.height(); ++y) {
      for (int32_t x = 0; x < part.width(); ++x) {
        ASSERT_EQ(part.Get(x, y), whole.Get(x + w.left, y + w.top)) << x << "," << y;
      }
    }
  }

  // Pens at the ends of the 64-bit range draw nothing, and still measure the text.
  const TextExtent measured = MeasureText(u"H1g", 14, true);
  const int64_t far[][2] = {{std::numeric_limits<int64_t>::max(), 0},
                            {std::numeric_limits<int64_t>::min(), 0},
                            {0, std::numeric_limits<int64_t>::max()},
                            {0, std::numeric_limits<int64_t>::min()}};
  for (const auto& [x, y] : far) {
    Raster raster(30, 20, kPaper);
    const TextExtent extent = DrawText(raster, x, y, u"H1g", 14, true, kInk);
    EXPECT_EQ(FindInk(raster).pixels, 0);
    EXPECT_EQ(extent.width, measured.width);
  }
}

// A text of more characters than the glyph cache holds measures as the sum of its parts, and
// text drawn after the cache has been emptied looks as it did before.
TEST_F(FontTest, OverflowingTheGlyphCacheChangesNothing) {
  Raster before(60, 40, kPaper);
  DrawText(before, 3, 3, u"H1g", 20, false, kInk);
  std::u16string many;
  int32_t parts = 0;
  for (char16_t chunk = 0x0100; chunk < 0x2500; chunk += 0x0200) {
    std::u16string part;
    for (char16_t c = chunk; c < chunk + 0x0200; ++c) part += c;
    parts += MeasureText(part, 20, false).width;
    many += part;
  }
  EXPECT_EQ(MeasureText(many, 20, false).width, parts);
  Raster after(60, 40, kPaper);
  DrawText(after, 3, 3, u"H1g", 20, false, kInk);
  for (int32_t y = 0; y < after.height(); ++y) {
    EXPECT_TRUE(std::ranges::equal(after.Row(y), before.Row(y))) << "row " << y;
  }
}

// Threads drawing at once, at sizes of their own, get what one thread alone gets.
TEST_F(FontTest, ThreadsDrawTheSameAsOneThread) {
  const float sizes[] = {9, 12, 15.75f, 24};
  std::vector<Raster> expected;
  for (float points : sizes) {
    expected.emplace_back(200, 50, kPaper);
    DrawText(expected.back(), 2, 2, u"0123456789 Stripemark", points, points > 12, kInk);
  }
  std::vector<int> mismatches(std::size(sizes), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(sizes); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        Raster raster(200, 50, kPaper);
        DrawText(raster, 2, 2, u"0123456789 Stripemark", sizes[t], sizes[t] > 12, kInk);
        for (int32_t y = 0; y < raster.height(); ++y) {
          mismatches[t] += !std::ranges::equal(raster.Row(y), expected[t].Row(y));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < std::size(sizes); ++t) EXPECT_EQ(mismatches[t], 0) << sizes[t] << " pt";
}

// A thread keeps one set of the glyphs it has used, whatever it does with them: text it has drawn
// on a raster is then drawn on a byte picture and measured without anything more being kept.
TEST_F(FontTest, AThreadKeepsOneSetOfGlyphsForDrawingAndMeasuring) {
  int64_t kept_by_the_others = -1;
  std::thread([&] {
    Raster raster(200, 50, kPaper);
    DrawText(raster, 2, 2, u"Stripemark 0123", 14.25f, true, kInk);
    std::vector<uint8_t> bytes(200 * 50, 0);
    const BytePlane plane{bytes.data(), 200, 50, 1, 200};
    const int64_t before = testing_support::HeapInUse();
    DrawText(plane, 2, 2, u"Stripemark 0123", 14.25f, true, 1);
    MeasureText(u"Stripemark 0123", 14.25f, true);
    MeasureInk(u"Stripemark 0123", 14.25f, true);
    kept_by_the_others = testing_support::HeapInUse() - before;
  }).join();
  EXPECT_EQ(kept_by_the_others, 0);
}

TEST_F(FontTest, EmptyTextOrNoSizeDrawsNothing) {
  struct Case {
    std::u16string text;
    float points;
  };
  const Case cases[] = {{u"", 12},
                        {u"H", 0},
                        {u"H", -4},
                        {u"H", std::nanf("")},
                        {u"H", -std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " at " + std::to_string(c.points));
    Raster raster(40, 40, kPaper);
    const TextExtent extent = DrawText(raster, 5, 5, c.text, c.points, false, kInk);
    EXPECT_EQ(extent.width, 0);
    EXPECT_EQ(extent.height, 0);
    EXPECT_EQ(FindInk(raster).pixels, 0);
    EXPECT_EQ(MeasureText(c.text, c.points, true).width, 0);
  }
}

TEST_F(FontTest, SizesBeyondTheLimitAreRefused) {
  for (float points : {kMaxTextPoints * 1.01f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(testing_support::ErrorOf([&] { MeasureText(u"H", points, false); }),
              err::kInvalidPropertyValue)
        << points << " pt";
  }
}

// Characters the face has no glyph for all show its one missing-glyph shape: it is rendered once,
// however many distinct characters ask for it.
TEST_F(FontTest, DistinctMissingCharactersShareOneRendering) {
  std::u16string missing;
  for (char32_t c = 0xF0000; c < 0xF0000 + 40000; ++c) {
    ASSERT_EQ(FT_Get_Char_Index(face_, c), 0u) << static_cast<uint32_t>(c);
    missing += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    missing += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  const int32_t one = MeasureText(missing.substr(0, 2), 2160, false).width;
  ASSERT_GT(one, 0);

  Raster raster(16, 24, kPaper);
  const int loads = glyph_loads;
  const int renders = glyph_renders;
  const TextExtent extent = DrawText(raster, 0, 0, missing, 2160, false, kInk);
  EXPECT_LE(glyph_loads - loads, 2);
  EXPECT_LE(glyph_renders - renders, 1);
  EXPECT_EQ(extent.width, 40000 * one);
}

// A glyph whose ink would fall wholly outside the surface is measured but never rendered; what
// does fall inside looks as it would alone.
TEST_F(FontTest, GlyphsOutsideTheSurfaceAreNotRendered) {
  std::u16string text;
  for (char16_t c = 0x21; c < 0x7F; ++c) text += c;
  for (char16_t c = 0xA1; c < 0x250; ++c) text += c;
  const int renders = glyph_renders;
  const TextExtent measured = MeasureText(text, 200, false);
  EXPECT_EQ(glyph_renders - renders, 0) << "measuring renders nothing";
  Raster raster(16, 24, kPaper);
  // The pen and the line placed so that part of the first glyph's ink lies on the surface.
  constexpr int64_t kX = -40, kY = -100;
  const TextExtent extent = DrawText(raster, kX, kY, text, 200, false, kInk);
  EXPECT_LE(glyph_renders - renders, 2);
  EXPECT_EQ(extent.width, measured.width);

  Raster alone(16, 24, kPaper);
  DrawText(alone, kX, kY, text.substr(0, 1), 200, false, kInk);
  EXPECT_GT(FindInk(alone).pixels, 0);
  for (int32_t y = 0; y < raster.height(); ++y) {
    EXPECT_TRUE(std::ranges::equal(raster.Row(y), alone.Row(y))) << "row " << y;
  }

  // Far to the left, above and below, only the measure is taken.
  for (const auto& [x, y] :
       {std::pair<int64_t, int64_t>{-measured.width - 500, 0}, {0, -2000}, {0, 5000}}) {
    Raster off(16, 24, kPaper);
    const int before = glyph_renders;
    DrawText(off, x, y, text, 200, false, kInk);
    EXPECT_EQ(glyph_renders - before, 0);
    EXPECT_EQ(FindInk(off).pixels, 0);
  }
}

// A line of text drawn in a face on a byte picture of its own, one byte a pixel (1 for ink).
std::vector<uint8_t> Drawn(std::u16string_view text, FontId font, float points = 20) {
  constexpr int32_t kWidth = 400, kHeight = 60;
  std::vector<uint8_t> bytes(size_t{kWidth} * kHeight, 0);
  DrawText(BytePlane{bytes.data(), kWidth, kHeight, 1, kWidth}, 3, 3, text, points, font, 1,
           Spacing::kAdvances);
  return bytes;
}

int64_t InkOf(const std::vector<uint8_t>& bytes) {
  return std::ranges::count(bytes, uint8_t{1});
}

// A face named by fontconfig or by its file draws, and draws what the same face does under any
// other name; asked again, a name gives the id it gave first.
TEST_F(FontTest, NamedFacesAndFontFilesDrawAndKeepTheirIds) {
  const std::string sans_file = FileOf(kSansFont).path;
  const std::string bold_file = FileOf(kSansBoldFont).path;
  ASSERT_NE(sans_file, bold_file) << "the system has a bold sans-serif face of its own";
  struct Case {
    std::string name;
    FontId same_as;  // a face that draws the same
  };
  const Case cases[] = {{"sans-serif", kSansFont},
                        {sans_file, kSansFont},
                        {"DejaVu Sans", kSansFont},
                        {"DejaVu Sans:bold", kSansBoldFont},
                        {bold_file, kSansBoldFont},
                        {"OCR B", kOcrBFont},
                        {"/usr/share/fonts/opentype/ocr-b/OCRB.otf", kOcrBFont}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontId id = FontNamed(c.name);
    EXPECT_EQ(FontNamed(c.name), id);
    const std::vector<uint8_t> drawn = Drawn(u"Stripemark 0123456789", id);
    EXPECT_GT(InkOf(drawn), 300);
    EXPECT_EQ(drawn, Drawn(u"Stripemark 0123456789", c.same_as));
    EXPECT_EQ(FileOf(id).path, FileOf(c.same_as).path);
  }
  EXPECT_EQ(FontNamed("sans-serif"), kSansFont);
  EXPECT_EQ(FontNamed("OCR B:style=Regular"), kOcrBFont);
  EXPECT_NE(FontNamed("DejaVu Serif"), FontNamed("DejaVu Sans"));
  EXPECT_NE(Drawn(u"Stripemark", FontNamed("DejaVu Serif")),
            Drawn(u"Stripemark", FontNamed("DejaVu Sans")));
}

// What cannot be drawn is refused by name, and takes no id: a file that is missing or is no font,
// a family the system lacks (rather than another face in its place).
TEST_F(FontTest, FacesThatCannotBeFoundAreRefused) {
  const std::string not_a_font = ::testing::TempDir() + "/not-a-font.ttf";
  {
    FILE* file = std::fopen(not_a_font.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a font\n", file);
    std::fclose(file);
  }
  for (const std::string& name :
       {std::string("/no/such/folder/font.ttf"), not_a_font, std::string("No Such Family Xq7")}) {
    SCOPED_TRACE(name);
    const std::optional<RuntimeError> error = testing_support::ErrorFrom([&] { FontNamed(name); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), err::kFileNotFound);
    EXPECT_NE(ToUtf8(error->description()).find(name), std::string::npos)
        << ToUtf8(error->description());
    // Asked again, it is looked for again and refused again.
    EXPECT_EQ(testing_support::ErrorOf([&] { FontNamed(name); }), err::kFileNotFound);
  }
  std::remove(not_a_font.c_str());
  EXPECT_EQ(testing_support::ErrorOf([] { FileOf(FontId{kMaxFonts}); }), err::kInvalidCall);
}

// OCR-B is its own face: the digits the human-readable lines of retail symbols use are drawn
// differently from the sans-serif ones, at a width of their own.
TEST_F(FontTest, OcrBDigitsDifferFromTheSansSerifOnes) {
  EXPECT_NE(FileOf(kOcrBFont).path.find("OCRB"), std::string::npos) << FileOf(kOcrBFont).path;
  for (const char16_t* digits : {u"0123456789", u"5901234123457"}) {
    SCOPED_TRACE(ToUtf8(digits));
    const std::vector<uint8_t> ocr_b = Drawn(digits, kOcrBFont);
    const std::vector<uint8_t> sans = Drawn(digits, kSansFont);
    EXPECT_GT(InkOf(ocr_b), 200);
    EXPECT_NE(ocr_b, sans);
    const TextInk ocr_b_ink = MeasureInk(digits, 20, kOcrBFont, Spacing::kAdvances);
    const TextInk sans_ink = MeasureInk(digits, 20, kSansFont, Spacing::kAdvances);
    EXPECT_GT(ocr_b_ink.right, ocr_b_ink.left);
    EXPECT_NE(ocr_b_ink.extent.width, sans_ink.extent.width);
  }
}

}  // namespace
}  // namespace stripemark::platform
