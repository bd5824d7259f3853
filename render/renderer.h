// The barcode renderer: draws the Code 128 code set C symbol of a digit string as one-unit black
// lines, optionally prints the digits under the bars, and sizes the surface from the drawn extent.
//
// The drawing steps are written once (DrawStripemark), generic over how they reach a surface: the
// control's PicBoxMakeStripemark calls its target by member name; the typed library draws on its
// own image directly.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/code_table.h"
#include "platform/arith.h"
#include "platform/automation.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::render {

inline constexpr platform::TrapSite kRendererSite{u"PicBoxMakeStripemark",
                                                  platform::ReportForm::kColon};

// What the drawing steps need of a surface, in the order of use: one-unit lines, the label's
// colour, size and bold flag, a character printed at the current point, and the outer size.
// LinesPerModule tells how many one-unit lines, one unit apart, draw a bar module of the given
// width; 0 draws nothing and does not advance.
template <typename T>
concept StripemarkTarget = requires(T t, double d, int16_t i16, int32_t i32, platform::Bool16 b,
                                    std::u16string_view text) {
  t.Line(d, d, d, d);
  t.ForeColor(i32);
  t.FontSize(i16);
  t.FontBold(b);
  t.PrintWord(text);
  t.Width(i32);
  t.Height(i32);
  { t.LinesPerModule(d) } -> std::convertible_to<int>;
};

// The control's rule for LinesPerModule: exactly one unit draws one line, exactly two units two,
// any other width nothing.
constexpr int ControlLinesPerModule(double dblWidth) {
  if (dblWidth == 1.0) return 1;
  if (dblWidth == 2.0) return 2;
  return 0;
}

// Where the label's characters go: character k (from 1) of a label of L characters is placed at
// offset + origin + PlaceOnLabel(layout, k).
struct LabelLayout {
  static constexpr int16_t kDefaultOffset = -5;
  int16_t spacing = 0;
  int16_t offset = kDefaultOffset;
  // Long labels only: the exact distance between two characters, in surface units.
  double pitch = 0.0;
  bool spread = false;
};

// The layout of a label of `length` characters at a module width of `dblWidth`; raises the
// overflow error when the spacing leaves the 16-bit range.
LabelLayout LabelLayoutFor(size_t length, double dblWidth);
// The distance of character k from the label's start, in whole units; 16-bit like the table's
// product.
int16_t PlaceOnLabel(const LabelLayout& layout, int16_t k);

// The drawing steps of PicBoxMakeStripemark, run under the caller's trap: the bar-length
// adjustment, the module-width string (`encode()`, called once, after the adjustment), the bar
// loop, the label spacing, the label and the sizing. Raises the run-time errors of the checked
// arithmetic and whatever the target raises.
template <StripemarkTarget T, typename Encode>
void DrawStripemark(T& target, Encode&& encode, std::u16string_view strCodeString, double dblBeginX,
                    double dblBeginY, double dblHeight, double dblWidth, int16_t intFontSize,
                    const platform::Bool16& blnFontBoold, double dblWspSizeHeight,
                    double dblWspSizeWidth, platform::Bool16 blnOrntHorizontal,
                    platform::Bool16 blnDescCodeBar) {
  using platform::AddDouble;
  using platform::AddInt16;
  using platform::IsExactlyFalse;
  using platform::IsExactlyTrue;
  using platform::MulDouble;
  using platform::SubDouble;
  using platform::ToInt16;
  using platform::ToInt32;
  constexpr int32_t kWhite = 0xFFFFFF;

  const bool horizontal = IsExactlyTrue(blnOrntHorizontal);

  // Without a label the bars also take the band the digits would have used.
  double bar_length = dblHeight;
  if (IsExactlyFalse(blnDescCodeBar)) {
    bar_length = AddDouble(AddDouble(intFontSize, dblHeight), 4.0);
  }

  const auto& modules = encode();

  const double label_origin = dblBeginX;
  double x = dblBeginX;
  double y = dblBeginY;
  const int16_t count = ToInt16(static_cast<double>(modules.size()));
  const int lines = target.LinesPerModule(dblWidth);
  for (int16_t i = 1; i <= count; i = AddInt16(i, 1)) {
    const int16_t w = static_cast<int16_t>(modules[static_cast<size_t>(i - 1)] - u'0');
    const int32_t colour = (AddInt16(i, 1) % 2) * kWhite;
    if (lines == 0) continue;  // the counting and its checks above still run
    for (int16_t j = 1; j <= w; ++j) {
      if (horizontal) {
        if (colour == 0) {
          const double bottom = AddDouble(y, bar_length);
          target.Line(x, y, x, bottom);
          for (int line = 1; line < lines; ++line) {
            const double next = AddDouble(x, line);
            target.Line(next, y, next, bottom);
          }
        }
        x = AddDouble(x, dblWidth);
      } else {
        if (colour == 0) {
          const double right = AddDouble(x, bar_length);
          target.Line(x, y, right, y);
          for (int line = 1; line < lines; ++line) {
            const double next = AddDouble(y, line);
            target.Line(x, next, right, next);
          }
        }
        y = AddDouble(y, dblWidth);
      }
    }
  }

  // Made for every symbol, with or without a label: its failures count either way.
  const LabelLayout layout = LabelLayoutFor(strCodeString.size(), dblWidth);

  if (horizontal && IsExactlyTrue(blnDescCodeBar)) {
    const int16_t length = ToInt16(static_cast<double>(strCodeString.size()));
    for (int16_t k = 1; k <= length; k = AddInt16(k, 1)) {
      target.ForeColor(int32_t{0});
      target.FontSize(intFontSize);
      target.FontBold(blnFontBoold);
      // A line of no length: it only moves the current point to where the character goes.
      const double at_x =
          AddDouble(AddDouble(layout.offset, label_origin), PlaceOnLabel(layout, k));
      const double at_y = AddDouble(dblBeginY, bar_length);
      target.Line(at_x, at_y, at_x, at_y);
      target.PrintWord(strCodeString.substr(static_cast<size_t>(k - 1), 1));
    }
  }

  // Neither the lengthening of the bars nor the label band counts in the outer size.
  if (horizontal) {
    target.Width(ToInt32(MulDouble(x, dblWspSizeWidth)));
    double drawn_height = bar_length;
    if (IsExactlyFalse(blnDescCodeBar)) {
      drawn_height = SubDouble(SubDouble(bar_length, intFontSize), 4.0);
    }
    target.Height(ToInt32(MulDouble(drawn_height, dblWspSizeHeight)));
  } else {
    target.Width(ToInt32(MulDouble(bar_length, dblWspSizeWidth)));
    target.Height(ToInt32(MulDouble(y, dblWspSizeHeight)));
  }
}

// The control that runs the renderer: its own pattern table, its own bold flag (the label's bold
// always goes there, whatever the target) and the notifier its reports go to.
class RendererOwner {
 public:
  virtual encoding::CodeTable& CodeTableC() = 0;
  virtual void PicBoxFontBold(platform::Bool16 blnFontBold) = 0;
  virtual platform::Notifier& notifier() = 0;

 protected:
  ~RendererOwner() = default;
};

// Returns True once drawing and sizing have finished, False after a reported failure.
platform::Bool16 PicBoxMakeStripemark(
    RendererOwner& owner, const platform::Ref<platform::Object>& opicBarCode,
    std::u16string strCodeString, double dblBeginX, double dblBeginY, double dblHeight,
    double dblWidth, int16_t intFontSize, platform::Bool16& blnFontBoold, double dblWspSizeHeight,
    double dblWspSizeWidth, platform::Bool16 blnOrntHorizontal, platform::Bool16 blnDescCodeBar);

}  // namespace stripemark::render
