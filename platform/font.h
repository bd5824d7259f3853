// Text on a raster: a line of characters in the system's sans-serif face (the face fontconfig
// gives for "sans-serif", or "sans-serif:bold"), rendered by FreeType in one colour with no grey
// edges, the way a one-bit picture wants it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/raster.h"

namespace stripemark::platform {

// The pen advance and the line height of a run of text, in pixels.
struct TextExtent {
  int32_t width;
  int32_t height;
};

// Sizes are in points at 96 pixels per inch: the em is points * 96 / 72 pixels, rounded to the
// nearest whole pixel (and at least one). Sizes above this raise "Invalid property value" (380).
inline constexpr float kMaxTextPoints = 3072.0f;  // an em of 4096 pixels

// Draws `text` (UTF-16; an unpaired surrogate shows as U+FFFD) with the top of its line, the
// ascender line, at y and the pen starting at x. Every pixel of ink is set to `colour`; all other
// pixels are left untouched. Ink falling outside the raster is clipped. A size of 0 or less (or
// not a number), or an empty text, draws nothing and measures 0 x 0. Raises "File not found" (53)
// when no usable font can be found or loaded.
TextExtent DrawText(Raster& raster, int64_t x, int64_t y, std::u16string_view text, float points,
                    bool bold, Colour colour);

// What DrawText would return, without drawing.
TextExtent MeasureText(std::u16string_view text, float points, bool bold);

}  // namespace stripemark::platform
