#include "library/matrix_runs.h"

#include "library/guard.h"

namespace stripemark::library {

std::vector<ModuleRect> DarkRectangles(std::span<const uint8_t> modules, int width, int height) {
  if (width < 0 || height < 0 ||
      modules.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    Fail(platform::err::kInvalidCall, Cause::kUnspecified,
         "a matrix of " + std::to_string(width) + " by " + std::to_string(height) + " modules is " +
             std::to_string(width * height) + " modules, not " + std::to_string(modules.size()));
  }
  std::vector<ModuleRect> rects;
  // The rectangles still open after the row above, in the order of their left columns (indices
  // in `rects`), and those that stay open after this row.
  std::vector<size_t> open;
  std::vector<size_t> next;
  // Room for the runs of a row, and for as many rectangles as a symbol of random-looking data
  // has (about one for four modules).
  open.reserve(static_cast<size_t>(width) / 2 + 1);
  next.reserve(static_cast<size_t>(width) / 2 + 1);
  rects.reserve(modules.size() / 4 + 1);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = modules.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    next.clear();
    size_t above = 0;  // the first open rectangle that may continue here
    for (int x = 0; x < width;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < width && row[end] != 0) ++end;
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

std::string PathData(std::span<const Rect> rects) {
  std::string data;
  data.reserve(rects.size() * 24);
  for (const Rect& r : rects) {
    if (!data.empty()) data += ' ';
    const std::string width = std::to_string(r.width);
    data += 'M';
    data += std::to_string(r.x);
    data += ' ';
    data += std::to_string(r.y);
    data += 'h';
    data += width;
    data += 'v';
    data += std::to_string(r.height);
    data += "h-";
    data += width;
    data += 'z';
  }
  return data;
}

}  // namespace stripemark::library
