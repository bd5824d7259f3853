#include "library/matrix_runs.h"

#include "library/guard.h"

namespace stripemark::library {

std::vector<ModuleRect> DarkRectangles(const encoding::BitMatrix& matrix) {
  std::vector<ModuleRect> rects;
  // The rectangles still open, by the run of the row above that they end in: their index in
  // `rects`, in the order of their left columns.
  std::vector<size_t> open;
  std::vector<size_t> next;
  for (int y = 0; y < matrix.height(); ++y) {
    next.clear();
    size_t above = 0;  // the first open rectangle that may continue here
    for (int x = 0; x < matrix.width();) {
      if (!matrix.get(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < matrix.width() && matrix.get(end, y)) ++end;
      while (above < open.size() && rects[open[above]].x < x) ++above;
      if (above < open.size() && rects[open[above]].x == x && rects[open[above]].width == end - x) {
        ++rects[open[above]].height;
        next.push_back(open[above]);
      } else {
        next.push_back(rects.size());
        rects.push_back({x, y, end - x, 1});
      }
      x = end;
    }
    open.swap(next);
  }
  // Each rectangle was made at its top row, left to right: they are in order already.
  return rects;
}

std::string RectanglesPathData(std::span<const ModuleRect> rects, int32_t module, int64_t left,
                               int64_t top) {
  if (module < kMinModuleWidth || module > kMaxModuleWidth) {
    Fail(platform::err::kInvalidPropertyValue, Cause::kOutOfRange,
         "a module of " + std::to_string(module) + " dots is outside " +
             std::to_string(kMinModuleWidth) + " to " + std::to_string(kMaxModuleWidth));
  }
  std::string data;
  data.reserve(rects.size() * 24);
  for (const ModuleRect& r : rects) {
    if (!data.empty()) data += ' ';
    const std::string width = std::to_string(r.width * module);
    data += 'M';
    data += std::to_string(left + r.x * module);
    data += ' ';
    data += std::to_string(top + r.y * module);
    data += 'h';
    data += width;
    data += 'v';
    data += std::to_string(r.height * module);
    data += "h-";
    data += width;
    data += 'z';
  }
  return data;
}

}  // namespace stripemark::library
