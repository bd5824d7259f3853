// A matrix's dark modules as rectangles of runs, and the SVG path data of those rectangles.
#include "library/matrix_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"

namespace stripemark::library {
namespace {

using encoding::BitMatrix;

BitMatrix FromRows(const std::vector<std::string>& rows) {
  BitMatrix m(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      m.set(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '#');
    }
  }
  return m;
}

TEST(DarkRectanglesTest, MergesEachRunWithTheSameRunBelowIt) {
  const struct {
    std::vector<std::string> rows;
    std::vector<ModuleRect> rects;
  } cases[] = {
      {{"##.#", "##.#", "#..."}, {{0, 0, 2, 2}, {3, 0, 1, 2}, {0, 2, 1, 1}}},
      // A run that grows below is a new rectangle; one that shrinks, too.
      {{".##.", "####", ".##."}, {{1, 0, 2, 1}, {0, 1, 4, 1}, {1, 2, 2, 1}}},
      // A run below another's gap continues the one it matches, not the first.
      {{"#.#", "..#", "#.#"}, {{0, 0, 1, 1}, {2, 0, 1, 3}, {0, 2, 1, 1}}},
      {{"...", "..."}, {}},
      {{"###", "###"}, {{0, 0, 3, 2}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DarkRectangles(FromRows(c.rows)), c.rects) << FromRows(c.rows).ToText();
  }
}

TEST(DarkRectanglesTest, CoverEveryDarkModuleOnceAndCannotGrow) {
  std::mt19937 random(2626);
  for (int round = 0; round < 300; ++round) {
    const int w = 1 + static_cast<int>(random() % 60);
    const int h = 1 + static_cast<int>(random() % 60);
    const unsigned density = random() % 11;  // of 10
    BitMatrix m(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) m.set(x, y, random() % 10 < density);
    }
    const std::vector<ModuleRect> rects = DarkRectangles(m);
    std::vector<int> cover(static_cast<size_t>(w * h), 0);
    for (size_t i = 0; i < rects.size(); ++i) {
      const ModuleRect& r = rects[i];
      ASSERT_GE(r.width, 1);
      ASSERT_GE(r.height, 1);
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      if (i > 0) {
        const ModuleRect& p = rects[i - 1];
        EXPECT_TRUE(p.y < r.y || (p.y == r.y && p.x < r.x)) << i;
      }
      for (int y = r.y; y < r.y + r.height; ++y) {
        // A whole run in each of its rows: light (or the edge) on both sides.
        EXPECT_FALSE(m.get(r.x - 1, y));
        EXPECT_FALSE(m.get(r.x + r.width, y));
        for (int x = r.x; x < r.x + r.width; ++x) ++cover[static_cast<size_t>(y * w + x)];
      }
      // The row below does not hold the same run: else the rectangle would take it.
      const int below = r.y + r.height;
      bool same = below < h && !m.get(r.x - 1, below) && !m.get(r.x + r.width, below);
      for (int x = r.x; x < r.x + r.width && same; ++x) same = m.get(x, below);
      EXPECT_FALSE(same) << r.x << "," << r.y;
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(cover[static_cast<size_t>(y * w + x)], m.get(x, y) ? 1 : 0) << x << "," << y;
      }
    }
  }
}

// The modules a path of "Mx yhwvhh-wz" rectangles paints, at `module` dots each from (left, top).
BitMatrix Painted(const std::string& data, int w, int h, int64_t module, int64_t left,
                  int64_t top) {
  BitMatrix m(w, h);
  std::istringstream in(data);
  char op = 0;
  while (in >> op) {
    EXPECT_EQ(op, 'M');
    int64_t x = 0, y = 0, width = 0, height = 0, back = 0;
    char h1 = 0, v = 0, h2 = 0, z = 0;
    in >> x >> y >> h1 >> width >> v >> height >> h2 >> back >> z;
    EXPECT_EQ(std::string() + h1 + v + h2 + z, "hvhz");
    EXPECT_EQ(back, -width);
    EXPECT_EQ((x - left) % module, 0);
    EXPECT_EQ((y - top) % module, 0);
    EXPECT_EQ(width % module, 0);
    EXPECT_EQ(height % module, 0);
    for (int64_t j = 0; j < height / module; ++j) {
      for (int64_t i = 0; i < width / module; ++i) {
        m.set(static_cast<int>((x - left) / module + i), static_cast<int>((y - top) / module + j));
      }
    }
  }
  return m;
}

TEST(RectanglesPathDataTest, DrawsTheRectanglesInWholeDots) {
  const BitMatrix m = FromRows({"##.#", "##.#", "#..."});
  const std::vector<ModuleRect> rects = DarkRectangles(m);
  EXPECT_EQ(RectanglesPathData(rects, 3, 12, 6), "M12 6h6v6h-6z M21 6h3v6h-3z M12 12h3v3h-3z");
  EXPECT_EQ(RectanglesPathData({}, 3, 0, 0), "");
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    BitMatrix r(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40));
    for (int y = 0; y < r.height(); ++y) {
      for (int x = 0; x < r.width(); ++x) r.set(x, y, random() % 2 == 0);
    }
    const int module = 1 + static_cast<int>(random() % 16);
    EXPECT_EQ(Painted(RectanglesPathData(DarkRectangles(r), module, 4 * module, 5), r.width(),
                      r.height(), module, 4 * module, 5),
              r);
  }
  for (const int module : {kMinModuleWidth - 1, kMaxModuleWidth + 1}) {
    try {
      RectanglesPathData(rects, module, 0, 0);
      ADD_FAILURE() << module;
    } catch (const Error& e) {
      EXPECT_EQ(e.cause(), Cause::kOutOfRange);
    }
  }
}

}  // namespace
}  // namespace stripemark::library
