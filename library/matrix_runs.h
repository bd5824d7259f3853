// The dark modules of a two-dimensional symbol as few rectangles: each row's runs of dark modules,
// a run merged with the same run in the rows below it; and rectangles as the data of one SVG path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/layout.h"

namespace stripemark::library {

// A rectangle of dark modules: its left column and top row, and its width and height in modules
// (each at least 1).
struct ModuleRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ModuleRect&) const = default;
};

// The rectangles that cover exactly the dark modules of a matrix of `width` by `height` modules
// (`modules` row by row, non-zero dark; width * height of them), none overlapping another: a run
// of dark modules in a row, from a light module (or the edge) to the next, taller by each row
// below that holds the same run with light modules (or the edges) beside it. Ordered by their top
// row, then their left column.
std::vector<ModuleRect> DarkRectangles(std::span<const uint8_t> modules, int width, int height);

// The data of one SVG path that fills `rects` (whole pixels): "Mx yhwvhh-wz" for each, apart by a
// space.
std::string PathData(std::span<const Rect> rects);

}  // namespace stripemark::library
