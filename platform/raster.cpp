#include "platform/raster.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/error.h"

namespace stripemark::platform {
namespace {

// Line arithmetic runs in 128 bits so that any pair of 64-bit end points has an exact length and
// an exact slope.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

using Pixels = std::vector<Colour>;

// A new pixel store of the given size; a size that does not fit is refused before allocating.
Pixels NewPixels(int32_t width, int32_t height, Colour fill) {
  if (!Raster::Fits(width, height)) Raise(err::kInvalidPropertyValue);
  try {
    return Pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    Raise(err::kOutOfMemory);
  }
}

// The minor-axis offset of step i of a line that moves `minor` pixels across over `major` steps
// (0 < minor <= major): i * minor / major rounded to the nearest, halves down.
UInt128 MinorOffset(UInt128 i, UInt128 minor, UInt128 major) {
  const UInt128 product = i * minor;  // i < major < 2^64 and minor <= major: no overflow
  const UInt128 remainder = product % major;
  return product / major + (2 * remainder > major ? 1 : 0);
}

// Walks the steps of a line that are inside a limit_a x limit_b rectangle. The line starts at
// (a1, b1) and moves da along its major axis and db along its minor axis, |db| <= |da|, da != 0,
// db != 0; its steps are i = 0 .. |da| - 1. `plot(a, b)` is called once for each visible step.
template <typename Plot>
void WalkLine(int64_t a1, int64_t b1, Int128 da, Int128 db, int32_t limit_a, int32_t limit_b,
              Plot plot) {
  // A raster without rows or columns shows no step; the bisection below needs at least one of
  // each, or it would take a step outside for the first visible one.
  if (limit_a <= 0 || limit_b <= 0) return;
  const int sa = da > 0 ? 1 : -1;
  const int sb = db > 0 ? 1 : -1;
  const UInt128 major = static_cast<UInt128>(da > 0 ? da : -da);
  const UInt128 minor = static_cast<UInt128>(db > 0 ? db : -db);

  // Steps whose major coordinate a1 + sa * i lies in 0 .. limit_a - 1.
  Int128 first = sa > 0 ? -Int128{a1} : Int128{a1} - (limit_a - 1);
  Int128 last = sa > 0 ? Int128{limit_a - 1} - a1 : Int128{a1};
  first = std::max<Int128>(first, 0);
  last = std::min<Int128>(last, static_cast<Int128>(major) - 1);
  if (first > last) return;

  // Minor offsets k for which b1 + sb * k lies in 0 .. limit_b - 1. The offset never decreases
  // along the line, so the visible steps are found by bisection.
  const Int128 k_low = sb > 0 ? -Int128{b1} : Int128{b1} - (limit_b - 1);
  const Int128 k_high = sb > 0 ? Int128{limit_b - 1} - b1 : Int128{b1};
  auto offset = [&](Int128 i) {
    return static_cast<Int128>(MinorOffset(static_cast<UInt128>(i), minor, major));
  };
  if (offset(last) < k_low || offset(first) > k_high) return;
  Int128 lo = first;  // first step with offset >= k_low
  for (Int128 hi = last; lo < hi;) {
    const Int128 mid = lo + (hi - lo) / 2;
    if (offset(mid) >= k_low) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // The offset rises by at most one a step, so offset(lo) is k_low or, when lo is first, at most
  // k_high: step lo is visible.
  Int128 end = lo;  // last step with offset <= k_high
  for (Int128 hi = last; end < hi;) {
    const Int128 mid = end + (hi - end + 1) / 2;
    if (offset(mid) <= k_high) {
      end = mid;
    } else {
      hi = mid - 1;
    }
  }

  // Bresenham's walk over the visible steps: i * minor = q * major + r, 0 <= r < major.
  const UInt128 start = static_cast<UInt128>(lo);
  UInt128 q = start * minor / major;
  UInt128 r = start * minor % major;
  for (Int128 i = lo; i <= end; ++i) {
    const Int128 k = static_cast<Int128>(q + (2 * r > major ? 1 : 0));
    plot(static_cast<int32_t>(a1 + sa * i), static_cast<int32_t>(b1 + sb * k));
    r += minor;
    if (r >= major) {
      r -= major;
      ++q;
    }
  }
}

}  // namespace

bool Raster::Fits(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

Raster::Raster(int32_t width, int32_t height, Colour fill)
    : width_(width), height_(height), pixels_(NewPixels(width, height, fill)) {}

Raster& Raster::operator=(const Raster& other) {
  if (this != &other) {
    Raster copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Raster::Raster(Raster&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
  other.pixels_.clear();
}

Raster& Raster::operator=(Raster&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_ = Pixels();
  }
  return *this;
}

void Raster::Fill(Colour c) {
  std::fill(pixels_.begin(), pixels_.end(), c);
}

std::span<const Colour> Raster::Row(int32_t y) const {
  return std::span<const Colour>(pixels_).subspan(Index(0, y), static_cast<size_t>(width_));
}

void Raster::Resize(int32_t width, int32_t height, Colour fill) {
  if (width == width_ && height == height_) return;  // nothing to keep or fill
  Pixels pixels = NewPixels(width, height, fill);
  const int32_t keep_width = std::min(width, width_);
  const int32_t keep_height = std::min(height, height_);
  for (int32_t y = 0; y < keep_height; ++y) {
    const auto row = pixels_.begin() + static_cast<ptrdiff_t>(Index(0, y));
    std::copy(row, row + keep_width,
              pixels.begin() + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(width));
  }
  width_ = width;
  height_ = height;
  pixels_.swap(pixels);
}

void Raster::HorizontalRun(int64_t y, int64_t from, int64_t to, Colour c) {
  if (y < 0 || y >= height_) return;
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, width_ - 1);
  if (from > to) return;
  const auto row = pixels_.begin() + static_cast<ptrdiff_t>(Index(0, static_cast<int32_t>(y)));
  std::fill(row + from, row + to + 1, c);
}

void Raster::VerticalRun(int64_t x, int64_t from, int64_t to, Colour c) {
  if (x < 0 || x >= width_) return;
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, height_ - 1);
  for (int64_t y = from; y <= to; ++y) {
    pixels_[Index(static_cast<int32_t>(x), static_cast<int32_t>(y))] = c;
  }
}

void Raster::DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Colour c) {
  // The end pixel is left out: a run from a to b covers a .. b - 1 going up, b + 1 .. a going down.
  if (y1 == y2) {
    if (x1 < x2) HorizontalRun(y1, x1, x2 - 1, c);
    if (x1 > x2) HorizontalRun(y1, x2 + 1, x1, c);
    return;
  }
  if (x1 == x2) {
    if (y1 < y2) VerticalRun(x1, y1, y2 - 1, c);
    if (y1 > y2) VerticalRun(x1, y2 + 1, y1, c);
    return;
  }
  const Int128 dx = Int128{x2} - x1;
  const Int128 dy = Int128{y2} - y1;
  if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    WalkLine(x1, y1, dx, dy, width_, height_,
             [&](int32_t x, int32_t y) { pixels_[Index(x, y)] = c; });
  } else {
    WalkLine(y1, x1, dy, dx, height_, width_,
             [&](int32_t y, int32_t x) { pixels_[Index(x, y)] = c; });
  }
}

}  // namespace stripemark::platform
