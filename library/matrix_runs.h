// The dark modules of a two-dimensional symbol as few rectangles: each row's runs of dark modules,
// a run merged with the same run in the rows below it; and those rectangles as the data of one SVG
// path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoding/bit_matrix.h"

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

// The rectangles that cover exactly the dark modules of `matrix`, none overlapping another: a run
// of dark modules in a row, from a light module (or the edge) to the next, taller by each row
// below that holds the same run with light modules (or the edges) beside it. Ordered by their top
// row, then their left column.
std::vector<ModuleRect> DarkRectangles(const encoding::BitMatrix& matrix);

// The path data of `rects` with each module `module` dots square (kMinModuleWidth to
// kMaxModuleWidth, else Error 380) and the matrix's top left corner at (`left`, `top`):
// "Mx yhwvhh-wz" for each rectangle, in whole dots, so that one path element draws them all.
std::string RectanglesPathData(std::span<const ModuleRect> rects, int32_t module, int64_t left,
                               int64_t top);

}  // namespace stripemark::library
