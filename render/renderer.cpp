#include "render/renderer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/encoder.h"
#include "platform/error.h"

namespace stripemark::render {
namespace {

using platform::AddDouble;
using platform::AddInt16;
using platform::Bool16;
using platform::DivDouble;
using platform::IsExactlyFalse;
using platform::IsExactlyTrue;
using platform::MemberKind;
using platform::MulDouble;
using platform::MulInt16;
using platform::Object;
using platform::Ref;
using platform::SubDouble;
using platform::ToInt16;
using platform::ToInt32;
using platform::Variant;

// The target's members, looked up by name at every call.
constexpr std::u16string_view kLine = u"PicBoxLine";
constexpr std::u16string_view kForeColor = u"PicBoxForeColor";
constexpr std::u16string_view kFontSize = u"PicBoxFontSize";
constexpr std::u16string_view kPrintWord = u"PicBoxPrintWord";
constexpr std::u16string_view kWidth = u"PicBoxWidth";
constexpr std::u16string_view kHeight = u"PicBoxHeight";

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int16_t kDefaultOffset = -5;
// Labels longer than this are spread over the symbol's width (LabelLayoutFor).
constexpr size_t kLongestTabledLabel = 39;

// The argument lists live on the stack (an initializer list of variants holding doubles), so a bar
// costs no allocation of ours.
void Line(const Ref<Object>& target, double x1, double y1, double x2, double y2) {
  platform::CallByName(target, kLine, MemberKind::kMethod, {x1, y1, x2, y2});
}

struct LabelLayout {
  int16_t spacing = 0;
  int16_t offset = kDefaultOffset;
  // Long labels only: the exact distance between two characters, in surface units.
  double pitch = 0.0;
  bool spread = false;
};

// Multiplier and offset of the labels of 1 to 39 characters; 0 below the first row.
struct LabelRow {
  int16_t multiplier;
  int16_t offset;
};

LabelRow TabledRow(size_t length) {
  if (length == 1) return {6, -5};
  if (length == 2) return {16, -5};
  if (length == 3) return {15, -5};
  if (length == 4) return {13, -5};
  if (length == 5) return {12, -5};
  if (length <= 7) return {10, -5};
  if (length <= 9) return {9, -5};
  if (length == 14) return {8, -8};
  if (length <= 15) return {8, -5};
  if (length == 16) return {7, -2};
  if (length <= 25) return {7, -5};
  return {6, 2};
}

// The modules of the symbol that `length` digits encode: start character, one character per
// digit pair (an odd count takes a leading zero), check character, 13 modules of stop pattern.
int64_t SymbolModules(size_t length) {
  const int64_t pairs = static_cast<int64_t>((length + 1) / 2);
  return 11 * (pairs + 2) + 13;
}

LabelLayout LabelLayoutFor(size_t length, double dblWidth) {
  LabelLayout layout;
  if (length == 0) return layout;
  if (length <= kLongestTabledLabel) {
    const LabelRow row = TabledRow(length);
    layout.spacing = ToInt16(MulDouble(dblWidth, row.multiplier));
    layout.offset = row.offset;
    return layout;
  }
  // Longer labels: the characters are spread evenly over the width the symbol takes at this
  // module width, L characters at L + 1 equal steps, so the first and the last stand one step in
  // from the ends of the bars. The multiplier continues the table (6.2 modules a character at 40,
  // nearing 5.5). Each character's place is rounded on its own (PlaceOnLabel): a rounded step
  // would drift, at 330 digits by 130 units past the last bar. The step's own 16-bit rounding is
  // still made here, so that a module width too large for the label fails at this point, as for
  // the shorter labels.
  const double multiplier =
      DivDouble(static_cast<double>(SymbolModules(length)), static_cast<double>(length + 1));
  layout.pitch = MulDouble(dblWidth, multiplier);
  layout.spacing = ToInt16(layout.pitch);
  layout.spread = true;
  return layout;
}

// The distance of character k from the label's start, in whole units; 16-bit like the table's
// product.
int16_t PlaceOnLabel(const LabelLayout& layout, int16_t k) {
  if (layout.spread) return ToInt16(MulDouble(layout.pitch, k));
  return MulInt16(layout.spacing, k);
}

}  // namespace

Bool16 PicBoxMakeStripemark(RendererOwner& owner, const Ref<Object>& opicBarCode,
                            std::u16string strCodeString, double dblBeginX, double dblBeginY,
                            double dblHeight, double dblWidth, int16_t intFontSize,
                            Bool16& blnFontBoold, double dblWspSizeHeight, double dblWspSizeWidth,
                            Bool16 blnOrntHorizontal, Bool16 blnDescCodeBar) {
  // Our own reference: the caller's may be dropped by a member we call.
  const Ref<Object> target = opicBarCode;
  return platform::RunTrapped(owner.notifier(), kRendererSite, platform::kFalse, [&] {
    const bool horizontal = IsExactlyTrue(blnOrntHorizontal);

    // Without a label the bars also take the band the digits would have used.
    double bar_length = dblHeight;
    if (IsExactlyFalse(blnDescCodeBar)) {
      bar_length = AddDouble(AddDouble(intFontSize, dblHeight), 4.0);
    }

    encoding::InitCodeTables(owner.CodeTableC());
    const std::u16string modules =
        encoding::GetCodeStringEAN128C(owner.CodeTableC(), strCodeString, owner.notifier());

    const double label_origin = dblBeginX;
    double x = dblBeginX;
    double y = dblBeginY;
    const int16_t count = ToInt16(static_cast<double>(modules.size()));
    // Only a module width of exactly one or two units draws; any other moves nothing.
    const bool one_unit = dblWidth == 1.0;
    const bool two_units = dblWidth == 2.0;
    for (int16_t i = 1; i <= count; i = AddInt16(i, 1)) {
      const int16_t w = static_cast<int16_t>(modules[static_cast<size_t>(i - 1)] - u'0');
      const int32_t colour = (AddInt16(i, 1) % 2) * kWhite;
      if (!one_unit && !two_units) continue;  // the counting and its checks above still run
      for (int16_t j = 1; j <= w; ++j) {
        if (horizontal) {
          if (colour == 0) {
            const double bottom = AddDouble(y, bar_length);
            Line(target, x, y, x, bottom);
            if (two_units) {
              const double next = AddDouble(x, 1.0);
              Line(target, next, y, next, bottom);
            }
          }
          x = AddDouble(x, dblWidth);
        } else {
          if (colour == 0) {
            const double right = AddDouble(x, bar_length);
            Line(target, x, y, right, y);
            if (two_units) {
              const double next = AddDouble(y, 1.0);
              Line(target, x, next, right, next);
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
        platform::CallByName(target, kForeColor, MemberKind::kMethod, {int32_t{0}});
        platform::CallByName(target, kFontSize, MemberKind::kMethod, {intFontSize});
        owner.PicBoxFontBold(blnFontBoold);
        // A line of no length: it only moves the current point to where the character goes.
        const double at_x =
            AddDouble(AddDouble(layout.offset, label_origin), PlaceOnLabel(layout, k));
        const double at_y = AddDouble(dblBeginY, bar_length);
        Line(target, at_x, at_y, at_x, at_y);
        platform::CallByName(target, kPrintWord, MemberKind::kMethod,
                             {std::u16string(1, strCodeString[static_cast<size_t>(k - 1)])});
      }
    }

    // Neither the lengthening of the bars nor the label band counts in the outer size.
    if (horizontal) {
      const int32_t width = ToInt32(MulDouble(x, dblWspSizeWidth));
      platform::CallByName(target, kWidth, MemberKind::kMethod, {width});
      double drawn_height = bar_length;
      if (IsExactlyFalse(blnDescCodeBar)) {
        drawn_height = SubDouble(SubDouble(bar_length, intFontSize), 4.0);
      }
      const int32_t height = ToInt32(MulDouble(drawn_height, dblWspSizeHeight));
      platform::CallByName(target, kHeight, MemberKind::kMethod, {height});
    } else {
      const int32_t width = ToInt32(MulDouble(bar_length, dblWspSizeWidth));
      platform::CallByName(target, kWidth, MemberKind::kMethod, {width});
      const int32_t height = ToInt32(MulDouble(y, dblWspSizeHeight));
      platform::CallByName(target, kHeight, MemberKind::kMethod, {height});
    }
    return platform::kTrue;
  });
}

}  // namespace stripemark::render
