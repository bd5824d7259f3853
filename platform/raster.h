// The drawing surface: a rectangle of 24-bit colours held in memory, with the few primitives the
// barcode renderer needs (pixels, fills and straight lines). Sizes are bounded so that a surface
// can never take more than a fixed memory budget; a size outside the bounds is refused before
// anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stripemark::platform {

// Red in the lowest byte, green next, blue third, top byte 0.
using Colour = uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;

// A picture of width x height pixels, one Colour each, rows top first.
class Raster {
 public:
  static constexpr int32_t kMaxSide = 32767;               // pixels a side, at most
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;  // 67,108,864 pixels (256 MiB)

  // True when both sides are within 0..kMaxSide and the area is within kMaxPixels.
  static bool Fits(int64_t width, int64_t height);

  Raster() = default;  // 0 x 0
  // Raises "Invalid property value" (380) unless Fits(width, height), allocating nothing then.
  // Running out of memory raises error 7.
  Raster(int32_t width, int32_t height, Colour fill);

  Raster(const Raster& other) = default;
  Raster& operator=(const Raster& other);
  // A raster moved from is left 0 x 0.
  Raster(Raster&& other) noexcept;
  Raster& operator=(Raster&& other) noexcept;
  ~Raster() = default;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  bool Contains(int64_t x, int64_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }
  // Precondition: Contains(x, y).
  Colour Get(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
  // A pixel outside the raster is ignored.
  void Set(int64_t x, int64_t y, Colour c) {
    if (Contains(x, y)) pixels_[Index(static_cast<int32_t>(x), static_cast<int32_t>(y))] = c;
  }
  void Fill(Colour c);
  // Precondition: 0 <= y < height().
  std::span<const Colour> Row(int32_t y) const;

  // Changes the size, keeping the pixels where they still fit and filling new area with `fill`.
  // A size that does not Fit raises 380 and leaves the raster exactly as it was, allocating
  // nothing; running out of memory raises error 7, also leaving the raster as it was.
  void Resize(int32_t width, int32_t height, Colour fill);

  // A straight line from (x1, y1) to (x2, y2), the end pixel left out, so that lines drawn end to
  // end do not mark their joints twice: a line from (10, 5) to (10, 25) covers rows 5..24, and a
  // line of zero length marks nothing. Coordinates may lie anywhere in the 64-bit range; the line
  // is clipped to the raster without stepping through its off-raster part. Lines that are not
  // horizontal or vertical follow Bresenham's rule: one pixel per step along the longer axis,
  // the other coordinate rounded to the nearest, halves going back toward the start.
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Colour c);

 private:
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  void HorizontalRun(int64_t y, int64_t from, int64_t to, Colour c);
  void VerticalRun(int64_t x, int64_t from, int64_t to, Colour c);

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<Colour> pixels_;
};

}  // namespace stripemark::platform
