// The middle tier's second half: a Symbol drawn, through the one set of drawing steps, on an
// image of one byte a pixel, and turned.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "encoding/code_table.h"
#include "library/guard.h"
#include "library/layout.h"
#include "platform/arith.h"
#include "platform/error.h"
#include "platform/font.h"
#include "platform/text.h"
#include "render/renderer.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

using platform::Bool16;

// The pixel a coordinate falls on.
int64_t PixelOf(double coordinate) {
  return static_cast<int64_t>(std::floor(coordinate + 0.5));
}

// Follows the drawing steps without drawing: where each label character goes and the box its
// ink takes, relative to where the steps start.
class Measure {
 public:
  void Line(double, double, double x2, double y2) {
    x_ = PixelOf(x2);
    y_ = PixelOf(y2);
  }
  void ForeColor(int32_t) {}
  void FontSize(int16_t size) { font_size_ = size; }
  void FontBold(Bool16 bold) { bold_ = bold != platform::kFalse; }
  void PrintWord(std::u16string_view word) {
    const platform::TextInk ink = platform::MeasureInk(word, font_size_, bold_);
    characters.push_back({static_cast<int32_t>(x_), static_cast<int32_t>(y_)});
    ascender = ink.ascender;
    // The whole line, and any ink beyond it.
    Grow(x_, y_, x_ + ink.extent.width, y_ + ink.extent.height);
    if (ink.right > ink.left) Grow(x_ + ink.left, y_ + ink.top, x_ + ink.right, y_ + ink.bottom);
  }
  void Width(int32_t) {}
  void Height(int32_t) {}
  int LinesPerModule(double module_width) const { return static_cast<int>(module_width); }

  std::vector<LabelCharacter> characters;
  int32_t ascender = 0;
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;

 private:
  void Grow(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (!any) {
      left = l, top = t, right = r, bottom = b;
      any = true;
      return;
    }
    left = std::min(left, l), top = std::min(top, t);
    right = std::max(right, r), bottom = std::max(bottom, b);
  }

  int64_t x_ = 0, y_ = 0;
  int16_t font_size_ = 0;
  bool bold_ = false;
};

// Draws the steps' lines and characters on the image, seen through `plane` (turned as the
// options say): lines in black, the end pixel left out, as the control's surfaces draw them.
class Canvas {
 public:
  Canvas(platform::BytePlane plane, int module_width)
      : plane_(plane), module_width_(module_width) {}

  void Line(double x1, double y1, double x2, double y2) {
    const int64_t ax = PixelOf(x1), ay = PixelOf(y1), bx = PixelOf(x2), by = PixelOf(y2);
    x_ = bx;
    y_ = by;
    if (ax == bx) {
      if (ax < 0 || ax >= plane_.width) return;
      const int64_t from = std::max<int64_t>(std::min(ay, by), 0);
      const int64_t to = std::min<int64_t>(std::max(ay, by), plane_.height);
      if (to <= from) return;
      if (Defer(from, to)) {
        plane_.at(ax, from) = Bitmap::kBlack;
        return;
      }
      Run(&plane_.at(ax, from), plane_.y_step, to - from);
    } else if (ay == by) {
      Flush();
      if (ay < 0 || ay >= plane_.height) return;
      const int64_t from = std::max<int64_t>(std::min(ax, bx), 0);
      const int64_t to = std::min<int64_t>(std::max(ax, bx), plane_.width);
      Run(&plane_.at(from, ay), plane_.x_step, to - from);
    }
  }
  void ForeColor(int32_t) {}  // the label is always black
  void FontSize(int16_t size) { font_size_ = size; }
  void FontBold(Bool16 bold) { bold_ = bold != platform::kFalse; }
  void PrintWord(std::u16string_view word) {
    Flush();
    platform::DrawText(plane_, x_, y_, word, font_size_, bold_, Bitmap::kBlack);
  }
  void Width(int32_t) {}
  void Height(int32_t) {}
  int LinesPerModule(double) const { return module_width_; }

  // Bars of the same rows, drawn before anything else, are drawn on their first row only while
  // the rows lie whole in memory (no quarter turn); Flush copies that row over the others, before
  // anything else is drawn and once the steps are done.
  void Flush() {
    if (deferring_) {
      const std::uint8_t* first = RowStart(from_);
      for (int64_t y = from_ + 1; y < to_; ++y) {
        std::memcpy(RowStart(y), first, static_cast<size_t>(plane_.width));
      }
    }
    deferring_ = false;
    done_ = true;
  }

 private:
  bool Defer(int64_t from, int64_t to) {
    if (done_ || (plane_.x_step != 1 && plane_.x_step != -1)) return false;
    if (!deferring_) {
      deferring_ = true;
      from_ = from;
      to_ = to;
      return true;
    }
    if (from == from_ && to == to_) return true;
    Flush();
    return false;
  }
  std::uint8_t* RowStart(int64_t y) const {
    return plane_.x_step == 1 ? &plane_.at(0, y) : &plane_.at(plane_.width - 1, y);
  }
  static void Run(std::uint8_t* pixel, ptrdiff_t step, int64_t count) {
    if (count <= 0) return;
    if (step == 1 || step == -1) {
      std::memset(step == 1 ? pixel : pixel - (count - 1), Bitmap::kBlack,
                  static_cast<size_t>(count));
      return;
    }
    for (int64_t i = 0; i < count; ++i, pixel += step) *pixel = Bitmap::kBlack;
  }

  platform::BytePlane plane_;
  int module_width_;
  int64_t x_ = 0, y_ = 0;
  int16_t font_size_ = 0;
  bool bold_ = false;
  bool deferring_ = false;
  bool done_ = false;
  int64_t from_ = 0, to_ = 0;
};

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

template <typename Target>
void RunSteps(Target& target, const Layout& layout, const Options& options) {
  const Bool16 bold = platform::ToBool16(options.bold);
  render::DrawStripemark(target, [&]() -> const std::u16string& { return layout.modules; },
                         {.digits = layout.text,
                          .begin_x = layout.begin_x,
                          .begin_y = layout.begin_y,
                          .bar_height = layout.height_argument,
                          .module_width = static_cast<double>(options.module_width),
                          .font_size = static_cast<int16_t>(options.font_size),
                          .bold = bold,
                          .height_factor = 1.0,
                          .width_factor = 1.0,
                          .horizontal = platform::kTrue,
                          .label = platform::ToBool16(layout.label)});
}

}  // namespace

Layout LayOut(const Symbol& symbol, const Options& options) {
  Validate(options);
  // A hand-made symbol is drawn only when Encode could have made it: modules that form a Code 128
  // symbol, and text in UTF-8.
  const std::string& modules = symbol.modules();
  Layout layout;
  layout.modules.assign(modules.begin(), modules.end());
  if (!encoding::IsCode128Symbol(layout.modules) || platform::FirstInvalidUtf8(symbol.digits())) {
    Fail(platform::err::kInvalidCall);
  }
  layout.text = platform::FromUtf8(symbol.digits());
  layout.label = options.label;
  layout.bar_height = options.bar_height;
  // Without a label the steps lengthen the bars by the font size and 4; the bars are to be
  // bar_height all the same.
  layout.height_argument =
      options.label ? options.bar_height : options.bar_height - options.font_size - 4.0;
  layout.em = std::max(1, static_cast<int>(std::lround(options.font_size * 96.0 / 72.0)));

  const int64_t quiet = int64_t{options.quiet_zone} * options.module_width;
  const int64_t bars = int64_t{symbol.module_count()} * options.module_width;
  int64_t shift = 0;  // to the right, for ink left of the bars' start
  int64_t drop = 0;   // downwards, for ink above the top
  int64_t width = 2 * quiet + bars;
  int64_t height = options.bar_height;
  Measure measure;
  if (options.label) {
    layout.begin_x = static_cast<double>(quiet);
    AsLibraryErrors([&] { RunSteps(measure, layout, options); });
    if (measure.any) {
      shift = std::max<int64_t>(0, -measure.left);
      drop = std::max<int64_t>(0, -measure.top);
      width = std::max(width, measure.right) + shift;
      height = std::max(height, measure.bottom) + drop;
    }
  }
  if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels) {
    Fail(platform::err::kOverflow);
  }
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(height);
  layout.begin_x = static_cast<double>(quiet + shift);
  layout.begin_y = static_cast<double>(drop);
  layout.ascender = measure.ascender;
  layout.characters = std::move(measure.characters);
  for (LabelCharacter& character : layout.characters) {
    character.x += static_cast<int32_t>(shift);
    character.y += static_cast<int32_t>(drop);
  }
  return layout;
}

}  // namespace library

Bitmap::Bitmap(int width, int height) {
  if (width < 0 || height < 0 || int64_t{width} * int64_t{height} > kMaxImagePixels) {
    library::Fail(platform::err::kInvalidPropertyValue);
  }
  width_ = width;
  height_ = height;
  data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
}

Bitmap Render(const Symbol& symbol, const Options& options) {
  const library::Layout layout = library::LayOut(symbol, options);
  const bool quarter = options.rotation == Rotation::k90 || options.rotation == Rotation::k270;
  Bitmap image(quarter ? layout.height : layout.width, quarter ? layout.width : layout.height);
  // Drawn turned: every pixel lands where the turn of the unturned image puts it.
  library::Canvas canvas(library::Turned(image, layout.width, layout.height, options.rotation),
                         options.module_width);
  library::AsLibraryErrors([&] { library::RunSteps(canvas, layout, options); });
  canvas.Flush();
  image.set_dpi(options.dpi);
  return image;
}

}  // namespace stripemark
