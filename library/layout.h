// Where the parts of a symbol's image go, before any turn: its dark rectangles (bars, guard bars,
// bearer bars, a matrix's runs of modules) and its runs of text, all in whole pixels. Every format
// draws from it: the raster, SVG, PDF, EPS and the label sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

// A dark rectangle of the unturned image, in whole pixels: columns [x, x + width), rows
// [y, y + height).
struct Rect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const Rect&) const = default;
};

// A run of text set as type: where its pen starts and the top of its line (the baseline lies the
// ascender below), its advance, its size as the font takes it, and its face (platform::kSansFont
// or kSansBoldFont for a label, kOcrBFont for EAN and UPC's digits).
struct TextRun {
  std::u16string text;
  int64_t x = 0;
  int64_t y = 0;
  float points = 0.0f;  // at 96 pixels per inch
  int32_t em = 0;       // pixels
  platform::FontId font = platform::kSansFont;
  int32_t ascender = 0;
  int32_t advance = 0;
};

struct Layout {
  int32_t width = 0;   // pixels, unturned
  int32_t height = 0;  // pixels, unturned
  DrawnSizes sizes;
  std::vector<Rect> rects;  // left to right, top to bottom
  std::vector<TextRun> runs;
  // True when every rectangle takes the same rows (Code 128's bars): the raster draws one row of
  // them and copies it over the others.
  bool one_band = false;
  // True when the rectangles are many and each of a few rows (a matrix's runs of modules): the
  // raster fills each one row by row rather than in slabs of rows alike.
  bool few_rows = false;
  // A matrix symbol's modules as the raster draws them straight, without rectangles: `modules`
  // (the symbol's, row by row, non-zero dark; null for a linear symbol) of `columns` by `rows`,
  // each `module` pixels square, the first one's top left corner at (left, top).
  struct Grid {
    const std::uint8_t* modules = nullptr;
    int32_t columns = 0;
    int32_t rows = 0;
    int64_t module = 0;
    int64_t left = 0;
    int64_t top = 0;
  } grid;
};

// The gap between the bars and the top of the label's ink, and below the ink to the image's edge,
// as a fraction of the em.
inline constexpr double kLabelGap = 0.25;

// The layout of `symbol` drawn as `options` say (the rotation aside): the quiet zones beside the
// bars, the label centred under the bars (its ink centred on theirs, within half a pixel), a gap
// of kLabelGap em above, below and beside it; the image is wider than the symbol and its quiet
// zones only when the label is, by the same on both sides. EAN and UPC: the guard bars reaching
// kGuardExtension modules below the others, the digits in OCR-B in their cells, the add-on's
// digits above it. ITF: the bearer bars. Refuses options outside their ranges (380), for the
// symbology too, and an image of more than kMaxImagePixels (6).
Layout LayoutOf(const Symbol& symbol, const RenderOptions& options);

// The sizes of options Validate has passed (SizesOf without the check again).
DrawnSizes ValidatedSizes(const RenderOptions& options);

// The narrow and wide elements ITF and Code 39 draw with, in dots.
WideNarrow WideNarrowOf(Symbology symbology, const RenderOptions& options, int module_width);

}  // namespace stripemark::library
