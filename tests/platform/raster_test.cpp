#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "support/errors.h"
#include "support/heap.h"

namespace stripemark::platform {
namespace {

using testing_support::HeapInUse;
using testing_support::HeapPeak;
using testing_support::ResetHeapPeak;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr Colour kInk = 0x3366CC;

using Pixel = std::pair<int32_t, int32_t>;

// The pixels of a raster that are not `background`.
std::set<Pixel> Marked(const Raster& raster, Colour background = kWhite) {
  std::set<Pixel> marked;
  for (int32_t y = 0; y < raster.height(); ++y) {
    for (int32_t x = 0; x < raster.width(); ++x) {
      if (raster.Get(x, y) != background) marked.insert({x, y});
    }
  }
  return marked;
}

// Pixel (x, y) holds x + 100 * y + 1, so that every pixel can be told apart.
Raster Numbered(int32_t width, int32_t height) {
  Raster raster(width, height, kWhite);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) raster.Set(x, y, static_cast<Colour>(x + 100 * y + 1));
  }
  return raster;
}

void ExpectNumberedError(int32_t number, const std::function<void()>& action) {
  EXPECT_EQ(testing_support::ErrorOf(action), number);
}

TEST(RasterTest, FitsAcceptsSidesAndAreasWithinTheBounds) {
  struct Case {
    int64_t width, height;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, true},        {32767, 1, true},    {1, 32767, true},     {32768, 1, false},
      {1, 32768, false},   {-1, 5, false},      {5, -1, false},       {8192, 8192, true},
      {8192, 8193, false}, {32767, 2048, true}, {32767, 2049, false}, {32767, 32767, false},
      {kMax, kMax, false}, {kMin, kMin, false}, {0, 32767, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Raster::Fits(c.width, c.height), c.fits) << c.width << " x " << c.height;
  }
}

TEST(RasterTest, ConstructionTakesItsBytesAndARefusedSizeAllocatesNothing) {
  const int64_t before = HeapInUse();
  {
    Raster raster(7, 3, kBlack);
    EXPECT_EQ(HeapInUse() - before, 7 * 3 * int64_t{sizeof(Colour)});
    EXPECT_EQ(raster.width(), 7);
    EXPECT_EQ(raster.height(), 3);
    EXPECT_EQ(Marked(raster, kBlack).size(), 0u);
  }
  EXPECT_EQ(HeapInUse(), before);

  const Pixel refused[] = {{32768, 1}, {-1, 1}, {1, -5}, {8192, 8193}, {32767, 32767}};
  for (const auto& [width, height] : refused) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const int64_t in_use = HeapInUse();
    ResetHeapPeak();
    ExpectNumberedError(err::kInvalidPropertyValue,
                        [&] { static_cast<void>(Raster(width, height, kWhite)); });
    EXPECT_LT(HeapPeak() - in_use, 4096) << "no pixels allocated";
  }
}

TEST(RasterTest, CopiesAndMovesHoldTheirPixelsOnce) {
  const int64_t before = HeapInUse();
  const int64_t one = 4 * 5 * int64_t{sizeof(Colour)};
  {
    Raster original = Numbered(4, 5);
    Raster copy = original;
    EXPECT_EQ(HeapInUse() - before, 2 * one);
    EXPECT_EQ(Marked(copy), Marked(original));
    EXPECT_EQ(copy.Get(3, 4), original.Get(3, 4));

    Raster moved = std::move(copy);
    EXPECT_EQ(HeapInUse() - before, 2 * one);
    EXPECT_EQ(copy.width(), 0);  // NOLINT(bugprone-use-after-move): moved-from is 0 x 0
    EXPECT_EQ(copy.height(), 0);
    EXPECT_EQ(moved.Get(2, 3), original.Get(2, 3));

    Raster assigned(1, 1, kBlack);
    assigned = original;
    EXPECT_EQ(HeapInUse() - before, 3 * one);
    EXPECT_EQ(assigned.width(), 4);
    EXPECT_EQ(assigned.Get(1, 2), original.Get(1, 2));
    assigned = std::move(moved);
    EXPECT_EQ(HeapInUse() - before, 2 * one);
  }
  EXPECT_EQ(HeapInUse(), before);
}

TEST(RasterTest, ResizeKeepsTheOverlapAndFillsTheNewArea) {
  struct Case {
    int32_t width, height;
  };
  const Case cases[] = {{5, 4}, {2, 1}, {5, 1}, {1, 6}, {0, 0}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Raster before = Numbered(3, 2);
    Raster raster = before;
    const int64_t bytes = HeapInUse();
    raster.Resize(c.width, c.height, kInk);
    EXPECT_EQ(HeapInUse() - bytes, (c.width * c.height - 6) * int64_t{sizeof(Colour)});
    ASSERT_EQ(raster.width(), c.width);
    ASSERT_EQ(raster.height(), c.height);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const Colour expected = before.Contains(x, y) ? before.Get(x, y) : kInk;
        EXPECT_EQ(raster.Get(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(RasterTest, RefusedResizeLeavesTheRasterAsItWas) {
  const Raster original = Numbered(3, 2);
  Raster raster = original;
  const Pixel refused[] = {{32768, 2}, {3, -1}, {32767, 32767}};
  for (const auto& [width, height] : refused) {
    const int64_t before = HeapInUse();
    ResetHeapPeak();
    ExpectNumberedError(err::kInvalidPropertyValue,
                        [&, w = width, h = height] { raster.Resize(w, h, kInk); });
    EXPECT_LT(HeapPeak() - before, 4096) << "no pixels allocated";
    EXPECT_EQ(HeapInUse(), before);
    ASSERT_EQ(raster.width(), 3);
    ASSERT_EQ(raster.height(), 2);
    for (int32_t y = 0; y < 2; ++y) {
      EXPECT_TRUE(std::ranges::equal(raster.Row(y), original.Row(y)));
    }
  }
}

TEST(RasterTest, SetOutsideIsIgnoredAndRowsReadBack) {
  Raster raster(4, 3, kWhite);
  const Pixel outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}};
  for (const auto& [x, y] : outside) raster.Set(x, y, kInk);
  raster.Set(kMin, kMax, kInk);
  EXPECT_TRUE(Marked(raster).empty());
  raster.Set(2, 1, kInk);
  ASSERT_EQ(raster.Row(1).size(), 4u);
  EXPECT_EQ(raster.Row(1)[2], kInk);
  EXPECT_EQ(Marked(raster), (std::set<Pixel>{{2, 1}}));
  raster.Fill(kBlack);
  EXPECT_TRUE(Marked(raster, kBlack).empty());
}

// Lines on an 8 x 6 raster, the expected pixels worked out by hand: the end pixel is left out,
// and the minor coordinate is i * minor / major rounded to the nearest, halves toward the start.
TEST(RasterTest, LinesCoverExactlyTheirPixels) {
  struct Case {
    const char* name;
    int64_t x1, y1, x2, y2;
    std::set<Pixel> pixels;
  };
  const Case cases[] = {
      {"vertical down", 2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}}},
      {"vertical up", 2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}}},
      {"horizontal right", 1, 3, 5, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"horizontal left", 5, 3, 1, 3, {{5, 3}, {4, 3}, {3, 3}, {2, 3}}},
      {"one pixel", 6, 5, 7, 5, {{6, 5}}},
      {"zero length", 3, 3, 3, 3, {}},
      {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"anti-diagonal", 4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
      {"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
      {"shallow with halves", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"halves back toward the start", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {"steep", 1, 0, 3, 5, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}}},
      {"steep up-left", 3, 5, 1, 0, {{3, 5}, {3, 4}, {2, 3}, {2, 2}, {1, 1}}},
      {"horizontal clipped",
       -3,
       2,
       10,
       2,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
      {"vertical clipped", 7, -4, 7, 20, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}}},
      {"diagonal from outside", -2, -2, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"end outside, start inside", 5, 4, 9, 0, {{5, 4}, {6, 3}, {7, 2}}},
      {"row below", 0, 6, 8, 6, {}},
      {"column to the left", -1, 0, -1, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster raster(8, 6, kWhite);
    raster.DrawLine(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(Marked(raster), c.pixels);
  }
}

// Every step of the line, walked one at a time and clipped pixel by pixel.
std::set<Pixel> ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t width,
                              int32_t height) {
  std::set<Pixel> pixels;
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  const int64_t m = std::min(std::abs(dx), std::abs(dy));
  for (int64_t i = 0; i < n; ++i) {
    const int64_t k = (2 * i * m + n - 1) / (2 * n);  // nearest, halves down
    const int64_t major = i, minor = k;
    int64_t x = std::abs(dx) >= std::abs(dy) ? major : minor;
    int64_t y = std::abs(dx) >= std::abs(dy) ? minor : major;
    x = x1 + (dx < 0 ? -x : x);
    y = y1 + (dy < 0 ? -y : y);
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
  }
  return pixels;
}

TEST(RasterTest, ClippedLinesMatchAStepByStepWalk) {
  const int64_t xs[] = {-37, -5, -1, 0, 3, 11, 19, 20, 44};
  const int64_t ys[] = {-29, -2, 0, 7, 14, 15, 31};
  int lines_seen = 0;
  for (int64_t x1 : xs) {
    for (int64_t y1 : ys) {
      for (int64_t x2 : xs) {
        for (int64_t y2 : ys) {
          Raster raster(20, 15, kWhite);
          raster.DrawLine(x1, y1, x2, y2, kInk);
          const std::set<Pixel> expected = ReferenceLine(x1, y1, x2, y2, 20, 15);
          ASSERT_EQ(Marked(raster), expected)
              << "(" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << ")";
          lines_seen += expected.empty() ? 0 : 1;
        }
      }
    }
  }
  EXPECT_GT(lines_seen, 1000);  // the set is not dominated by lines that miss the raster
}

// Lines whose ends are billions of pixels away, or at the ends of the 64-bit range. What is
// visible follows from the line's equation.
TEST(RasterTest, FarOffLinesAreClippedExactly) {
  struct Case {
    const char* name;
    int64_t x1, y1, x2, y2;
    std::function<bool(int32_t, int32_t)> marked;
  };
  const Case cases[] = {
      {"horizontal", -2'000'000'000, 4, 2'000'000'000, 4,
       [](int32_t, int32_t y) { return y == 4; }},
      {"vertical, full range", 3, kMin, 3, kMax, [](int32_t x, int32_t) { return x == 3; }},
      {"horizontal, full range, leftwards", kMax, 0, kMin, 0,
       [](int32_t, int32_t y) { return y == 0; }},
      {"diagonal, full range", kMin, kMin, kMax, kMax, [](int32_t x, int32_t y) { return x == y; }},
      // y = x / 2 exactly; at odd x the half goes back toward the start, below.
      {"half slope", -4'000'000'000, -2'000'000'000, 4'000'000'000, 2'000'000'000,
       [](int32_t x, int32_t y) { return y == x / 2; }},
      // Step i = x + 2^63 of 2^64 - 1 steps rises by one just past half way, at x = 0.
      {"one row over the whole range", kMin, 0, kMax, 1, [](int32_t, int32_t y) { return y == 1; }},
      {"steep, full range", 0, kMax, 1, kMin, [](int32_t x, int32_t) { return x == 0; }},
      {"passes by", -2'000'000'000, -1'000'000'000, -1'000'000'000, 2'000'000'000,
       [](int32_t, int32_t) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster raster(20, 15, kWhite);
    raster.DrawLine(c.x1, c.y1, c.x2, c.y2, kInk);
    for (int32_t y = 0; y < 15; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        EXPECT_EQ(raster.Get(x, y) == kInk, c.marked(x, y)) << x << "," << y;
      }
    }
  }
}

// Rasters with a side of zero pixels (or one) take every line: nothing to draw, or a single row or
// column of it.
TEST(RasterTest, LinesOnRastersWithoutRowsOrColumnsMarkNothing) {
  const int64_t xs[] = {-37, -1, 0, 1, 10, 44};
  const int64_t ys[] = {-29, -1, 0, 1, 10, 31};
  const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {100, 0}, {0, 100}, {1, 0},
                                               {0, 1}, {1, 1},   {1, 15},  {20, 1}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    for (int64_t x1 : xs) {
      for (int64_t y1 : ys) {
        for (int64_t x2 : xs) {
          for (int64_t y2 : ys) {
            Raster raster(width, height, kWhite);
            raster.DrawLine(x1, y1, x2, y2, kInk);
            ASSERT_EQ(Marked(raster), ReferenceLine(x1, y1, x2, y2, width, height))
                << "(" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << ")";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace stripemark::platform
