// A matrix's dark modules as rectangles of runs, and the SVG path data of those rectangles.
#include "library/matrix_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "library/layout.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {
namespace {

// A matrix of modules row by row, 1 dark, with its sides; get() light outside it.
struct Matrix {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> modules;
  Matrix(int w, int h) : width(w), height(h), modules(static_cast<size_t>(w * h), 0) {}
  bool get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           modules[static_cast<size_t>(y * width + x)];
  }
  void set(int x, int y, bool dark = true) { modules[static_cast<size_t>(y * width + x)] = dark; }
  std::string ToText() const {
    std::string text;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) text += get(x, y) ? '#' : '.';
      text += '\n';
    }
    return text;
  }
  bool operator==(const Matrix&) const = default;
};

Matrix FromRows(const std::vector<std::string>& rows) {
  Matrix m(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      m.set(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '#');
    }
  }
  return m;
}

std::vector<ModuleRect> RectanglesOf(const Matrix& m) {
  return DarkRectangles(m.modules, m.width, m.height);
}

// The rectangles at `module` pixels a module, the matrix's corner at (left, top).
std::vector<Rect> InPixels(const std::vector<ModuleRect>& rects, int64_t module, int64_t left,
                           int64_t top) {
  std::vector<Rect> out;
  for (const ModuleRect& r : rects) {
    out.push_back({left + r.x * module, top + r.y * module, r.width * module, r.height * module});
  }
  return out;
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
    EXPECT_EQ(RectanglesOf(FromRows(c.rows)), c.rects) << FromRows(c.rows).ToText();
  }
}

TEST(DarkRectanglesTest, CoverEveryDarkModuleOnceAndCannotGrow) {
  std::mt19937 random(2626);
  for (int round = 0; round < 300; ++round) {
    const int w = 1 + static_cast<int>(random() % 60);
    const int h = 1 + static_cast<int>(random() % 60);
    const unsigned density = random() % 11;  // of 10
    Matrix m(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) m.set(x, y, random() % 10 < density);
    }
    const std::vector<ModuleRect> rects = RectanglesOf(m);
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
Matrix Painted(const std::string& data, int w, int h, int64_t module, int64_t left, int64_t top) {
  Matrix m(w, h);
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

TEST(PathDataTest, DrawsEachRectangleInWholePixels) {
  const Matrix m = FromRows({"##.#", "##.#", "#..."});
  EXPECT_EQ(PathData(InPixels(RectanglesOf(m), 3, 12, 6)),
            "M12 6h6v6h-6z M21 6h3v6h-3z M12 12h3v3h-3z");
  EXPECT_EQ(PathData({}), "");
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Matrix r(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40));
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) r.set(x, y, random() % 2 == 0);
    }
    const int module = 1 + static_cast<int>(random() % 16);
    EXPECT_EQ(Painted(PathData(InPixels(RectanglesOf(r), module, 4 * module, 5)), r.width, r.height,
                      module, 4 * module, 5),
              r);
  }
  EXPECT_THROW(DarkRectangles(std::vector<uint8_t>(5, 1), 2, 3), Error);
}

}  // namespace
}  // namespace stripemark::library
