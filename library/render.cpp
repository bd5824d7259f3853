// The middle tier's second half: a Symbol laid out as rectangles and runs of text, and drawn on an
// image of one byte a pixel, turned.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "encoding/code39.h"
#include "encoding/itf.h"
#include "encoding/linear.h"
#include "library/guard.h"
#include "library/layout.h"
#include "library/matrix_runs.h"
#include "library/messages.h"
#include "library/symbol_data.h"
#include "platform/error.h"
#include "platform/font.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

// The unturned image of width w and height h, as seen on `image`, its turn: for k90 the turned
// pixel (x, y) is the unturned pixel (y, H - 1 - x); for k180 (W - 1 - x, H - 1 - y); for k270
// (W - 1 - y, x).
platform::BytePlane Turned(Bitmap& image, int32_t w, int32_t h, Rotation rotation) {
  std::uint8_t* data = image.data().data();
  const ptrdiff_t wide = w, high = h;
  switch (rotation) {
    case Rotation::k0:
      return {data, w, h, 1, wide};
    case Rotation::k90:
      return {data + (high - 1), w, h, high, -1};
    case Rotation::k180:
      return {data + (high - 1) * wide + (wide - 1), w, h, -1, -wide};
    case Rotation::k270:
      return {data + (wide - 1) * high, w, h, -high, 1};
  }
  return {data, w, h, 1, wide};
}

// The rectangles of one band (Layout::one_band), black on the white image, turned as `rotation`
// says. The band's rows are all alike: unturned (or half turned) one row is drawn and copied over
// the others; quarter turned each rectangle's columns are rows of the image, each filled along the
// band at once.
void DrawBand(Bitmap& image, const Layout& layout, Rotation rotation) {
  if (layout.rects.empty()) return;
  std::uint8_t* const data = image.data().data();
  const size_t wide = static_cast<size_t>(layout.width);
  const size_t high = static_cast<size_t>(layout.height);
  const size_t top = static_cast<size_t>(layout.rects.front().y);
  const size_t band = static_cast<size_t>(layout.rects.front().height);
  auto fill = [](std::uint8_t* from, int64_t count) {
    std::memset(from, Bitmap::kBlack, static_cast<size_t>(count));
  };
  switch (rotation) {
    case Rotation::k0:
    case Rotation::k180: {
      // Unturned the band's first row is the row `top`; half turned, the row H - 1 - top,
      // mirrored, and the band goes upwards from it.
      const bool half = rotation == Rotation::k180;
      std::uint8_t* const first = half ? data + (high - 1 - top) * wide : data + top * wide;
      for (const Rect& r : layout.rects) {
        fill(half ? first + (static_cast<int64_t>(wide) - r.x - r.width) : first + r.x, r.width);
      }
      for (size_t y = 1; y < band; ++y) {
        std::memcpy(half ? first - y * wide : first + y * wide, first, wide);
      }
      return;
    }
    case Rotation::k90:
      // The unturned column x is the row x, the unturned row y its column H - 1 - y.
      for (const Rect& r : layout.rects) {
        for (int64_t x = r.x; x < r.x + r.width; ++x) {
          fill(data + static_cast<size_t>(x) * high + (high - top - band),
               static_cast<int64_t>(band));
        }
      }
      return;
    case Rotation::k270:
      // The unturned column x is the row W - 1 - x, the unturned row y its column y.
      for (const Rect& r : layout.rects) {
        for (int64_t x = r.x; x < r.x + r.width; ++x) {
          fill(data + (wide - 1 - static_cast<size_t>(x)) * high + top, static_cast<int64_t>(band));
        }
      }
      return;
  }
}

// Any rectangles, each filled where the turn puts it. Unturned (or half turned) the image is
// drawn in slabs of rows that the same rectangles cover: the first row of each slab drawn, the
// others copied from it; quarter turned a column of the unturned image is a row of the image,
// each rectangle's columns filled along its height at once.
void DrawRects(Bitmap& image, const Layout& layout, Rotation rotation) {
  std::uint8_t* const data = image.data().data();
  const int64_t wide = layout.width;
  const int64_t high = layout.height;
  auto fill = [](std::uint8_t* from, int64_t count) {
    std::memset(from, Bitmap::kBlack, static_cast<size_t>(count));
  };
  if (rotation == Rotation::k0 || rotation == Rotation::k180) {
    const bool half = rotation == Rotation::k180;
    // The unturned row y as drawn: its first byte, and the step to the next unturned row.
    const auto row = [&](int64_t y) { return data + (half ? high - 1 - y : y) * wide; };
    const ptrdiff_t step = half ? -wide : wide;
    if (layout.few_rows) {
      // The rectangles come by their top rows: a sweep down the edges keeps those that cover the
      // slab from one edge to the next (in order, those that end dropped), draws the slab's first
      // row and copies it over the others.
      const auto by_top = [](const Rect& a, const Rect& b) { return a.y < b.y; };
      if (!std::is_sorted(layout.rects.begin(), layout.rects.end(), by_top)) {
        for (const Rect& r : layout.rects) {
          for (int64_t y = r.y; y < r.y + r.height; ++y) {
            fill(half ? row(y) + (wide - r.x - r.width) : row(y) + r.x, r.width);
          }
        }
        return;
      }
      std::vector<const Rect*> active;
      size_t next = 0;
      int64_t top = layout.rects.empty() ? 0 : layout.rects.front().y;
      while (next < layout.rects.size() || !active.empty()) {
        if (active.empty()) top = std::max(top, layout.rects[next].y);
        while (next < layout.rects.size() && layout.rects[next].y == top) {
          active.push_back(&layout.rects[next++]);
        }
        int64_t bottom = next < layout.rects.size() ? layout.rects[next].y : high;
        for (const Rect* r : active) bottom = std::min(bottom, r->y + r->height);
        std::uint8_t* const first = row(top);
        for (const Rect* r : active)
          fill(half ? first + (wide - r->x - r->width) : first + r->x, r->width);
        for (int64_t y = 1; y < bottom - top; ++y) {
          std::memcpy(first + y * step, first, static_cast<size_t>(wide));
        }
        std::erase_if(active, [&](const Rect* r) { return r->y + r->height <= bottom; });
        top = bottom;
      }
      return;
    }
    // The distinct edges in order: bars, guard bars and bearer bars have a few of them, each kept
    // in place as it comes.
    std::vector<int64_t> edges;
    edges.reserve(2 * layout.rects.size());
    const auto add_edge = [&edges](int64_t edge) {
      const auto at = std::lower_bound(edges.begin(), edges.end(), edge);
      if (at == edges.end() || *at != edge) edges.insert(at, edge);
    };
    for (const Rect& r : layout.rects) {
      add_edge(r.y);
      add_edge(r.y + r.height);
    }
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
      const int64_t top = edges[k], bottom = edges[k + 1];
      std::uint8_t* const first = row(top);
      bool any = false;
      for (const Rect& r : layout.rects) {
        if (r.y > top || r.y + r.height < bottom) continue;
        fill(half ? first + (wide - r.x - r.width) : first + r.x, r.width);
        any = true;
      }
      if (!any) continue;
      for (int64_t y = 1; y < bottom - top; ++y) {
        std::memcpy(first + y * step, first, static_cast<size_t>(wide));
      }
    }
    return;
  }
  for (const Rect& r : layout.rects) {
    for (int64_t x = r.x; x < r.x + r.width; ++x) {
      if (rotation == Rotation::k90) {
        fill(data + x * high + (high - r.y - r.height), r.height);
      } else {
        fill(data + (wide - 1 - x) * high + r.y, r.height);
      }
    }
  }
}

// A matrix's modules straight from its grid, unturned or half turned: each row of modules drawn
// as its runs of dark modules on the first row of pixels it takes, copied over the others.
void DrawGrid(Bitmap& image, const Layout& layout, Rotation rotation) {
  std::uint8_t* const data = image.data().data();
  const Layout::Grid& grid = layout.grid;
  const int64_t wide = layout.width;
  const int64_t high = layout.height;
  const int64_t m = grid.module;
  const bool half = rotation == Rotation::k180;
  for (int32_t y = 0; y < grid.rows; ++y) {
    const std::uint8_t* modules = grid.modules + static_cast<size_t>(y) * grid.columns;
    const int64_t top = grid.top + y * m;
    std::uint8_t* const first = data + (half ? high - 1 - top : top) * wide;
    bool any = false;
    for (int32_t x = 0; x < grid.columns;) {
      if (modules[x] == 0) {
        ++x;
        continue;
      }
      int32_t end = x + 1;
      while (end < grid.columns && modules[end] != 0) ++end;
      const int64_t from = grid.left + x * m;
      const int64_t count = (end - x) * m;
      std::memset(half ? first + (wide - from - count) : first + from, Bitmap::kBlack,
                  static_cast<size_t>(count));
      any = true;
      x = end;
    }
    if (!any) continue;
    const ptrdiff_t step = half ? -wide : wide;
    for (int64_t row = 1; row < m; ++row) {
      std::memcpy(first + row * step, first, static_cast<size_t>(wide));
    }
  }
}

int64_t FloorHalf(int64_t value) {
  return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// The ink of a run of `text` in `font` at `points`.
platform::TextInk InkOf(std::u16string_view text, float points, platform::FontId font) {
  return AsLibraryErrors(
      [&] { return platform::MeasureInk(text, points, font, platform::Spacing::kKerned); });
}

// The ink of a short run at a whole em, kept by each thread: EAN and UPC measure the same few
// characters at the same few sizes for every symbol. Looked up along the runs kept, the latest
// first, without a copy of the text.
platform::TextInk KeptInkOf(std::u16string_view text, int32_t em, platform::FontId font) {
  struct Kept {
    std::u16string text;
    int32_t em;
    platform::FontId font;
    platform::TextInk ink;
  };
  constexpr size_t kMostKept = 128;
  thread_local std::vector<Kept> kept;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (it->em == em && it->font == font && it->text == text) return it->ink;
  }
  const platform::TextInk ink = InkOf(text, static_cast<float>(em * 0.75), font);
  if (kept.size() >= kMostKept) kept.clear();
  kept.push_back({std::u16string(text), em, font, ink});
  return ink;
}

[[noreturn]] void TooLarge(int64_t width, int64_t height) {
  Fail(platform::err::kOverflow, Cause::kTooLarge, ImageTooLarge(width, height));
}

void SetSize(Layout& layout, int64_t width, int64_t height) {
  if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels) {
    TooLarge(width, height);
  }
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(height);
}

// The quiet zone drawn, in modules: the options', or the symbol's own.
int QuietOf(const Symbol& symbol, const RenderOptions& options, bool left) {
  if (options.quiet_zone() != kAutoQuietZone) return options.quiet_zone();
  return left ? symbol.quiet_zone_left() : symbol.quiet_zone_right();
}

// The bearer bars ITF draws: their style and width in modules.
struct Bearers {
  Bearer style = Bearer::kNone;
  int modules = 0;
};

Bearers BearersOf(Symbology symbology, const RenderOptions& options) {
  if (symbology != Symbology::kItf14 && symbology != Symbology::kItf) return {};
  Bearer style = options.bearer();
  if (style == Bearer::kDefault)
    style = symbology == Symbology::kItf14 ? Bearer::kFrame : Bearer::kNone;
  if (style == Bearer::kNone) return {};
  int width = options.bearer_width();
  if (width == kAutoBearerWidth) width = symbology == Symbology::kItf14 ? 5 : 2;
  return {style, width};
}

// The symbol's label, set in the sans face under an image of `symbol_width` pixels that ends at
// row `height`, its ink centred on the `span` pixels from `offset` (the bars, the matrix), added
// to `layout`: `margin` becomes the white the image needs on each side for a label wider than it
// (the gap of kLabelGap em kept beside the ink), and `height` grows by the label and its gaps.
void LabelUnder(const Symbol& symbol, const RenderOptions& options, const DrawnSizes& sizes,
                int64_t offset, int64_t span, int64_t symbol_width, Layout& layout, int64_t& margin,
                int64_t& height) {
  TextRun run;
  run.text = platform::FromUtf8(symbol.label());
  run.font = options.bold() ? platform::kSansBoldFont : platform::kSansFont;
  run.points = static_cast<float>(sizes.font_size * static_cast<double>(sizes.dpi) / kScreenDpi);
  run.em = std::max(1, LabelEm(sizes.font_size, sizes.dpi));
  const platform::TextInk ink = InkOf(run.text, run.points, run.font);
  run.ascender = ink.ascender;
  run.advance = ink.extent.width;
  const int64_t gap = std::max<int64_t>(1, std::lround(run.em * kLabelGap));
  const int64_t ink_width = int64_t{ink.right} - ink.left;
  // The ink's left edge from the image's, centred on the span.
  const int64_t left = offset + FloorHalf(span - ink_width);
  // A label wider than the symbol and its quiet zones keeps the gap beside it too.
  margin = std::max({int64_t{0}, gap - left, left + ink_width + gap - symbol_width});
  run.x = margin + left - ink.left;
  run.y = height + gap - ink.top;
  height += gap + (int64_t{ink.bottom} - ink.top) + gap;
  layout.runs.push_back(std::move(run));
}

// Whether a matrix symbol's layout holds the rectangles of its dark modules, or only its grid
// (Layout::grid) for the raster to draw the modules straight.
enum class MatrixRects { kMade, kLeftOut };

// A matrix symbol (QR Code, Data Matrix): each module a square of module_width dots, the quiet
// zone of light modules all round, the dark modules as the rectangles of their merged runs; a GS1
// symbol's human-readable text centred under it.
Layout MatrixLayout(const Symbol& symbol, const RenderOptions& options, MatrixRects made) {
  Layout layout;
  layout.sizes = SizesOf(options);
  const int64_t x = layout.sizes.module_width;
  const int64_t quiet = int64_t{QuietOf(symbol, options, true)} * x;
  const int64_t across = int64_t{symbol.matrix_width()} * x;
  const int64_t down = int64_t{symbol.matrix_height()} * x;
  const int64_t symbol_width = 2 * quiet + across;
  int64_t margin = 0;
  int64_t height = 2 * quiet + down;
  if (options.human_readable() && !symbol.label().empty()) {
    LabelUnder(symbol, options, layout.sizes, quiet, across, symbol_width, layout, margin, height);
  }
  SetSize(layout, symbol_width + 2 * margin, height);
  layout.few_rows = true;
  const std::vector<std::uint8_t>& matrix = SymbolAccess::Of(symbol).matrix;
  layout.grid = {matrix.data(), symbol.matrix_width(), symbol.matrix_height(), x, margin + quiet,
                 quiet};
  if (made == MatrixRects::kLeftOut) return layout;
  const std::vector<ModuleRect> runs =
      DarkRectangles(matrix, symbol.matrix_width(), symbol.matrix_height());
  layout.rects.reserve(runs.size());
  for (const ModuleRect& r : runs) {
    layout.rects.push_back({margin + quiet + r.x * x, quiet + r.y * x, r.width * x, r.height * x});
  }
  return layout;
}

// A linear symbol of bars in a row, its label centred under them: Code 128, ITF, Code 39.
// `count` elements, bars first, `width_of(i)` dots wide; `quiet` the quiet zone on each side in
// dots.
template <typename WidthOf>
Layout RowLayout(const Symbol& symbol, const RenderOptions& options, const DrawnSizes& sizes,
                 size_t count, WidthOf width_of, int64_t quiet, int64_t bearer_dots,
                 Bearer bearer) {
  Layout layout;
  layout.sizes = sizes;
  int64_t bars = 0;
  for (size_t i = 0; i < count; ++i) bars += width_of(i);
  const int64_t frame = bearer == Bearer::kFrame ? bearer_dots : 0;
  const int64_t across = bearer != Bearer::kNone ? bearer_dots : 0;  // above and below
  const int64_t symbol_width = 2 * quiet + bars + 2 * frame;
  const int64_t bars_top = across;
  const int64_t bars_bottom = bars_top + sizes.bar_height;
  int64_t margin = 0;  // white beyond the quiet zones, on each side, for a wider label
  int64_t height = bars_bottom + across;
  if (options.human_readable()) {
    LabelUnder(symbol, options, sizes, frame + quiet, bars, symbol_width, layout, margin, height);
  }
  const int64_t width = symbol_width + 2 * margin;
  SetSize(layout, width, height);
  const size_t bearers = bearer == Bearer::kNone ? 0 : frame > 0 ? 4 : 2;
  layout.rects.resize((count + 1) / 2 + bearers);
  Rect* rect = layout.rects.data();
  int64_t at = margin + frame + quiet;
  for (size_t i = 0; i < count; ++i) {
    const int64_t element = width_of(i);
    if (i % 2 == 0) *rect++ = {at, bars_top, element, sizes.bar_height};
    at += element;
  }
  layout.one_band = bearer == Bearer::kNone;
  if (bearer != Bearer::kNone) {
    const int64_t left = margin, right = margin + symbol_width;
    *rect++ = {left, 0, symbol_width, across};
    if (frame > 0) {
      *rect++ = {left, bars_top, frame, sizes.bar_height};
      *rect++ = {right - frame, bars_top, frame, sizes.bar_height};
    }
    *rect++ = {left, bars_bottom, symbol_width, across};
  }
  return layout;
}

// The characters EAN and UPC set: the digits, and the light margin indicators.
constexpr std::u16string_view kDigits = u"0123456789";
constexpr std::u16string_view kIndicators = u"<>";

bool IsIndicator(char c) {
  return c == '<' || c == '>';
}

// The largest em (in pixels) at which each of `characters` in `face` fits `width` pixels and
// `height` pixels of ink, at most `most`: scaled from the ink at a reference size, then made
// smaller while one is too wide.
int32_t SearchFittingEm(platform::FontId face, std::u16string_view characters, int64_t width,
                        int64_t height, int32_t most) {
  constexpr int32_t kReference = 200;
  const auto widest = [face, characters](int32_t em) {
    int64_t wide = 0;
    for (const char16_t c : characters) {
      const platform::TextInk ink = KeptInkOf({&c, 1}, em, face);
      wide = std::max<int64_t>(wide, ink.right - ink.left);
    }
    return wide;
  };
  const platform::TextInk all = KeptInkOf(characters, kReference, face);
  const double per_width = static_cast<double>(widest(kReference)) / kReference;
  const double per_height = static_cast<double>(all.bottom - all.top) / kReference;
  int32_t em = most;
  if (per_width > 0) em = std::min<int32_t>(em, static_cast<int32_t>(width / per_width));
  if (per_height > 0) em = std::min<int32_t>(em, static_cast<int32_t>(height / per_height));
  em = std::max(em, 1);
  while (em > 1 && widest(em) > width) --em;
  return em;
}

// The same, kept by each thread for the few cells and sizes a program draws, looked up without a
// copy of the characters.
int32_t FittingEm(platform::FontId face, std::u16string_view characters, int64_t width,
                  int64_t height, int32_t most) {
  struct Kept {
    platform::FontId face;
    std::u16string characters;
    int64_t width;
    int64_t height;
    int32_t most;
    int32_t em;
  };
  constexpr size_t kMostKept = 64;
  thread_local std::vector<Kept> kept;
  for (const Kept& k : kept) {
    if (k.width == width && k.height == height && k.most == most && k.face == face &&
        k.characters == characters) {
      return k.em;
    }
  }
  const int32_t em = SearchFittingEm(face, characters, width, height, most);
  if (kept.size() >= kMostKept) kept.clear();
  kept.push_back({face, std::u16string(characters), width, height, most, em});
  return em;
}

// EAN and UPC: the main symbol's bars (the guard bars reaching kGuardExtension modules lower), the
// add-on's, and the digits in their cells.
Layout EanUpcLayout(const Symbol& symbol, const RenderOptions& options, const DrawnSizes& drawn) {
  Layout layout;
  layout.sizes = drawn;
  const DrawnSizes& sizes = layout.sizes;
  const int64_t x = sizes.module_width;
  const int64_t quiet_left = int64_t{QuietOf(symbol, options, true)} * x;
  const int64_t quiet_right = int64_t{QuietOf(symbol, options, false)} * x;
  const int64_t origin = quiet_left;  // the first bar's column
  const int64_t bar_height = sizes.bar_height;
  const int64_t extended = bar_height + kGuardExtension * x;
  const int64_t gap = std::max<int64_t>(1, (x + 1) / 2);
  const bool text = options.human_readable();
  const bool has_addon = !symbol.addon().empty();

  std::vector<TextPlace> places;
  if (text) {
    for (const TextPlace& place : symbol.text_places()) {
      if (!IsIndicator(place.character) || options.margin_indicators()) places.push_back(place);
    }
  }
  // The em of each kind of character: the largest at which every one keeps half a module (and at
  // least a dot) clear of each side of its cell, so that it never touches a guard bar beside it,
  // and stays within nine modules' height; the digits at most the font size asked, the smaller
  // digits and the indicators (clear on the side of the bars only) at most the digits'.
  const int64_t clear = 2 * std::max<int64_t>(1, x / 2);
  enum Kind { kNormal, kSmall, kIndicator };
  const auto kind_of = [](const TextPlace& place) {
    return IsIndicator(place.character)          ? kIndicator
           : place.line == TextLine::kBelowSmall ? kSmall
                                                 : kNormal;
  };
  int64_t cells[3] = {0, 0, 0};
  for (const TextPlace& place : places) {
    int64_t& cell = cells[kind_of(place)];
    const int64_t width = int64_t{place.right - place.left} * x;
    cell = cell == 0 ? width : std::min(cell, width);
  }
  const int32_t most = options.font_size() != kAutoFontSize
                           ? std::max(1, LabelEm(sizes.font_size, sizes.dpi))
                           : static_cast<int32_t>(std::min<int64_t>(kMaxLabelEm, 16 * x));
  int32_t ems[3] = {0, 0, 0};
  if (cells[kNormal] > 0)
    ems[kNormal] = FittingEm(platform::kOcrBFont, kDigits, cells[kNormal] - clear, 9 * x, most);
  const int32_t below = ems[kNormal] > 0 ? ems[kNormal] : most;
  if (cells[kSmall] > 0) {
    ems[kSmall] = FittingEm(platform::kOcrBFont, kDigits, cells[kSmall] - clear, 9 * x,
                            std::max(1, below * 4 / 5));
  }
  if (cells[kIndicator] > 0) {
    ems[kIndicator] =
        FittingEm(platform::kOcrBFont, kIndicators, cells[kIndicator] - clear / 2, 9 * x, below);
  }
  const int32_t em = below;
  const platform::TextInk all =
      !places.empty() ? KeptInkOf(kDigits, em, platform::kOcrBFont) : platform::TextInk{};
  const int64_t ink_height = int64_t{all.bottom} - all.top;

  // Above the add-on: its digits, then a gap, then its bars.
  const bool addon_text =
      has_addon && std::any_of(places.begin(), places.end(),
                               [](const TextPlace& p) { return p.line == TextLine::kAbove; });
  const int64_t addon_top = addon_text ? ink_height + gap : 0;
  // Below: the digits' ink from a gap under the bars; the image ends a gap under the lower of
  // the ink and the guard bars.
  const int64_t baseline = bar_height + gap - all.top + all.ascender;
  int64_t height = extended;
  if (!places.empty()) height = std::max(height, bar_height + gap + ink_height + gap);

  // The bars.
  const std::string& modules = symbol.modules();
  const std::string& flags = symbol.extended();
  layout.rects.reserve((modules.size() + symbol.addon_modules().size()) / 2 + 2);
  layout.runs.reserve(places.size());
  int64_t at = origin;
  for (size_t i = 0; i < modules.size(); ++i) {
    const int64_t element = (modules[i] - '0') * x;
    if (i % 2 == 0) {
      const bool reaches = i < flags.size() && flags[i] == '1';
      layout.rects.push_back({at, 0, element, reaches ? extended : bar_height});
    }
    at += element;
  }
  int64_t end = at;
  if (has_addon) {
    at += int64_t{symbol.addon_gap()} * x;
    const std::string& addon = symbol.addon_modules();
    for (size_t i = 0; i < addon.size(); ++i) {
      const int64_t element = (addon[i] - '0') * x;
      if (i % 2 == 0) layout.rects.push_back({at, addon_top, element, extended - addon_top});
      at += element;
    }
    end = at;
  }
  const int64_t width = std::max(
      end + quiet_right, places.empty() ? int64_t{0} : origin + int64_t{places.back().right} * x);
  SetSize(layout, width, height);

  // The characters, each centred in its cell: below on one baseline, above from the top.
  for (const TextPlace& place : places) {
    TextRun run;
    run.text = std::u16string(1, static_cast<char16_t>(place.character));
    run.font = platform::kOcrBFont;
    run.em = ems[kind_of(place)];
    run.points = static_cast<float>(run.em * 0.75);
    const platform::TextInk ink = KeptInkOf(run.text, run.em, run.font);
    run.ascender = ink.ascender;
    run.advance = ink.extent.width;
    const int64_t left = origin + int64_t{place.left} * x;
    const int64_t cell = int64_t{place.right - place.left} * x;
    // An indicator keeps its clearance on the side of the bars only, the quiet zone beyond it.
    if (place.character == '>') {
      run.x = left + clear / 2 - ink.left;
    } else if (place.character == '<') {
      run.x = left + cell - clear / 2 - ink.right;
    } else {
      run.x = left + FloorHalf(cell - (int64_t{ink.right} - ink.left)) - ink.left;
    }
    run.y = place.line == TextLine::kAbove ? -all.top : baseline - ink.ascender;
    layout.runs.push_back(std::move(run));
  }
  return layout;
}

}  // namespace

WideNarrow WideNarrowOf(Symbology symbology, const RenderOptions& options, int module_width) {
  const double ratio = options.wide_ratio();
  encoding::WideNarrowDots dots;
  if (symbology == Symbology::kItf14 || symbology == Symbology::kItf) {
    dots = encoding::ItfDots(module_width, ratio == kAutoWideRatio ? kDefaultItfRatio : ratio);
  } else if (symbology == Symbology::kCode39) {
    dots =
        encoding::Code39Dots(module_width, ratio == kAutoWideRatio ? kDefaultCode39Ratio : ratio);
  } else {
    return {module_width, module_width, 1.0};
  }
  return {dots.narrow, dots.wide, dots.ratio};
}

namespace {

Layout LayoutWith(const Symbol& symbol, const RenderOptions& options, MatrixRects matrix_rects) {
  const Symbology symbology = symbol.symbology();
  Validate(options, symbology);
  const DrawnSizes sizes = ValidatedSizes(options);
  const int module = sizes.module_width;
  const std::string& modules = symbol.modules();
  switch (symbology) {
    case Symbology::kCode128:
      // Every Symbol was checked when it was made (a Code 128 symbol, a label in UTF-8).
      return RowLayout(
          symbol, options, sizes, modules.size(),
          [&modules, module](size_t i) { return int64_t{modules[i] - '0'} * module; },
          int64_t{QuietOf(symbol, options, true)} * module, 0, Bearer::kNone);
    case Symbology::kItf14:
    case Symbology::kItf:
    case Symbology::kCode39: {
      const WideNarrow dots = WideNarrowOf(symbology, options, module);
      const Bearers bearers = BearersOf(symbology, options);
      return RowLayout(
          symbol, options, sizes, modules.size(),
          [&modules, dots](size_t i) {
            return int64_t{modules[i] == 'w' ? dots.wide : dots.narrow};
          },
          int64_t{QuietOf(symbol, options, true)} * dots.narrow,
          int64_t{bearers.modules} * dots.narrow, bearers.style);
    }
    case Symbology::kEan13:
    case Symbology::kEan8:
    case Symbology::kUpcA:
    case Symbology::kUpcE:
      return EanUpcLayout(symbol, options, sizes);
    case Symbology::kQrCode:
    case Symbology::kDataMatrix:
      return MatrixLayout(symbol, options, matrix_rects);
  }
  Fail(platform::err::kInvalidCall, Cause::kNotForSymbology,
       std::string(NameOf(symbology)) + " is not drawn yet");
}

}  // namespace

Layout LayoutOf(const Symbol& symbol, const RenderOptions& options) {
  return LayoutWith(symbol, options, MatrixRects::kMade);
}

void DrawRun(platform::BytePlane plane, const TextRun& run) {
  AsLibraryErrors([&] {
    platform::DrawText(plane, run.x, run.y, run.text, run.points, run.font, Bitmap::kBlack,
                       platform::Spacing::kKerned);
  });
}

}  // namespace library

Bitmap::Bitmap(int width, int height) {
  if (width < 0 || height < 0 || int64_t{width} * int64_t{height} > kMaxImagePixels) {
    library::Fail(platform::err::kInvalidPropertyValue, Cause::kTooLarge);
  }
  width_ = width;
  height_ = height;
  data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
}

Bitmap Render(const Symbol& symbol, const RenderOptions& options) {
  const bool quarter = options.rotation() == Rotation::k90 || options.rotation() == Rotation::k270;
  // Unturned or half turned, a matrix's modules are drawn from its grid, row by row: its
  // rectangles are left out.
  const library::Layout layout = library::LayoutWith(
      symbol, options, quarter ? library::MatrixRects::kMade : library::MatrixRects::kLeftOut);
  Bitmap image(quarter ? layout.height : layout.width, quarter ? layout.width : layout.height);
  // Drawn turned: every pixel lands where the turn of the unturned image puts it.
  if (layout.grid.modules != nullptr && !quarter) {
    library::DrawGrid(image, layout, options.rotation());
  } else if (layout.one_band) {
    library::DrawBand(image, layout, options.rotation());
  } else {
    library::DrawRects(image, layout, options.rotation());
  }
  const platform::BytePlane plane =
      library::Turned(image, layout.width, layout.height, options.rotation());
  for (const library::TextRun& run : layout.runs) library::DrawRun(plane, run);
  image.set_dpi(options.dpi());
  image.set_colours(options.foreground(), options.background());
  return image;
}

WideNarrow WideNarrowOf(const Symbol& symbol, const RenderOptions& options) {
  return library::WideNarrowOf(symbol.symbology(), options, SizesOf(options).module_width);
}

}  // namespace stripemark
