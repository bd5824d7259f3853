// Text on a raster: a line of characters in a face of the process (the system's sans-serif faces,
// OCR-B, or one named by the caller), rendered by FreeType in one colour with no grey edges, the
// way a one-bit picture wants it.
//
// Safe from many threads at once: the faces and the cache of rendered glyphs are the process's,
// under one lock; each thread keeps its own copy of the glyphs it has used (for drawing and
// measuring alike) and draws those without taking the lock or touching anything shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/font_file.h"
#include "platform/raster.h"

namespace stripemark::platform {

// A face of the process, found once and kept: the sans-serif faces, OCR-B, or one named.
enum class FontId : std::uint16_t {};
// The faces fontconfig gives for "sans-serif" and "sans-serif:bold" (the regular face emboldened
// when it has no bold face), and for "OCR B:style=Regular" (Debian's fonts-ocr-b).
inline constexpr FontId kSansFont{0}, kSansBoldFont{1}, kOcrBFont{2};
// The most faces a process holds; FontNamed raises "Too many files" (67) past it.
inline constexpr size_t kMaxFonts = 256;

// The face fontconfig gives for a name ("DejaVu Sans:bold", "OCR B"), or a font file's path (a
// name with a '/'), found at the first call and kept: the same name gives the same id. A name
// whose family is not a generic one (sans-serif, serif, monospace, ...) must match a family of the
// face fontconfig gives, so that a missing font is not silently drawn in another. Raises "File not
// found" (53), naming the font, when no usable face can be found; the faces above are found at
// their first use and raise the same then.
FontId FontNamed(std::string_view name);

// The file and face index of a font (for embedding it in a document), finding it if it is not
// yet. A bold face that the regular face stands in for has `embolden` set.
FontFile FileOf(FontId font);

// The pen advance and the line height of a run of text, in pixels.
struct TextExtent {
  int32_t width;
  int32_t height;
};

// Sizes are in points at 96 pixels per inch: the em is points * 96 / 72 pixels, rounded to the
// nearest whole pixel (and at least one). Sizes above this raise "Invalid property value" (380).
inline constexpr float kMaxTextPoints = 3072.0f;  // an em of 4096 pixels

// How the pen moves from one character to the next: by the glyph's advance (the control's text),
// or by the advance and the face's kerning between the two (text set as type). Both are whole
// pixels, as FreeType's hinting gives them.
enum class Spacing { kAdvances, kKerned };

// Draws `text` (UTF-16; an unpaired surrogate shows as U+FFFD) with the top of its line, the
// ascender line, at y and the pen starting at x. Every pixel of ink is set to `colour`; all other
// pixels are left untouched. Ink falling outside the raster is clipped. A size of 0 or less (or
// not a number), or an empty text, draws nothing and measures 0 x 0. Raises "File not found" (53)
// when no usable font can be found or loaded.
TextExtent DrawText(Raster& raster, int64_t x, int64_t y, std::u16string_view text, float points,
                    bool bold, Colour colour);

// A picture of one byte a pixel, seen through its own coordinates: pixel (x, y) is the byte at
// origin + x * x_step + y * y_step, for 0 <= x < width and 0 <= y < height. Rows top first and
// `stride` bytes apart are steps of 1 and stride; other steps draw on a turned or mirrored image.
struct BytePlane {
  uint8_t* origin;
  int32_t width;
  int32_t height;
  ptrdiff_t x_step;
  ptrdiff_t y_step;

  uint8_t& at(int64_t x, int64_t y) const {
    return origin[static_cast<ptrdiff_t>(x) * x_step + static_cast<ptrdiff_t>(y) * y_step];
  }
};

// The same on a picture of one byte a pixel: every pixel of ink is set to `value`.
TextExtent DrawText(BytePlane plane, int64_t x, int64_t y, std::u16string_view text, float points,
                    bool bold, uint8_t value, Spacing spacing = Spacing::kAdvances);
// The same in any face (bold is kSansBoldFont).
TextExtent DrawText(BytePlane plane, int64_t x, int64_t y, std::u16string_view text, float points,
                    FontId font, uint8_t value, Spacing spacing);

// What DrawText would return, without drawing.
TextExtent MeasureText(std::u16string_view text, float points, bool bold);

// Where a run of text drawn with the top of its line at 0 and the pen starting at 0 puts its ink.
struct TextInk {
  // A box that holds every pixel of ink (the glyphs' bitmaps), right and bottom exclusive; all 0
  // without ink.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t ascender = 0;  // from the top of the line down to the baseline
  TextExtent extent{0, 0};
};

// The ink box, the ascender and what DrawText would return, without drawing.
TextInk MeasureInk(std::u16string_view text, float points, bool bold,
                   Spacing spacing = Spacing::kAdvances);
TextInk MeasureInk(std::u16string_view text, float points, FontId font, Spacing spacing);

// A glyph of a run of text where DrawText sets it: its index in the face, the character it
// shows, and the pen's place before it in pixels from the run's start.
struct SetGlyph {
  uint32_t index = 0;
  char32_t character = 0;
  int64_t pen = 0;
};

// The glyphs of `text` in `font` as DrawText would set them, one a character, into `glyphs`
// (emptied first), and what MeasureInk would return.
TextInk SetGlyphs(std::u16string_view text, float points, FontId font, Spacing spacing,
                  std::vector<SetGlyph>& glyphs);

}  // namespace stripemark::platform
