#include "render/renderer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/encoder.h"
#include "platform/error.h"

namespace stripemark::render {
namespace {

using platform::Bool16;
using platform::DivDouble;
using platform::MemberKind;
using platform::MulDouble;
using platform::MulInt16;
using platform::Object;
using platform::Ref;
using platform::ToInt16;

// The target's members, looked up by name at every call.
constexpr std::u16string_view kLine = u"PicBoxLine";
constexpr std::u16string_view kForeColor = u"PicBoxForeColor";
constexpr std::u16string_view kFontSize = u"PicBoxFontSize";
constexpr std::u16string_view kPrintWord = u"PicBoxPrintWord";
constexpr std::u16string_view kWidth = u"PicBoxWidth";
constexpr std::u16string_view kHeight = u"PicBoxHeight";

// Labels longer than this are spread over the symbol's width (LabelLayoutFor).
constexpr size_t kLongestTabledLabel = 39;

// Multiplier and offset of the labels of 1 to 39 characters.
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

// The target of the control's drawing: the six members reached by name at every call, the bold
// flag on the own control. The argument lists live on the stack (an initializer list of variants
// holding doubles), so a bar costs no allocation of ours.
class ByNameTarget {
 public:
  ByNameTarget(RendererOwner& owner, const Ref<Object>& target) : owner_(owner), target_(target) {}

  void Line(double x1, double y1, double x2, double y2) {
    platform::CallByName(target_, kLine, MemberKind::kMethod, {x1, y1, x2, y2});
  }
  void ForeColor(int32_t colour) {
    platform::CallByName(target_, kForeColor, MemberKind::kMethod, {colour});
  }
  void FontSize(int16_t size) {
    platform::CallByName(target_, kFontSize, MemberKind::kMethod, {size});
  }
  void FontBold(Bool16 bold) { owner_.PicBoxFontBold(bold); }
  void PrintWord(std::u16string_view word) {
    platform::CallByName(target_, kPrintWord, MemberKind::kMethod, {std::u16string(word)});
  }
  void Width(int32_t width) { platform::CallByName(target_, kWidth, MemberKind::kMethod, {width}); }
  void Height(int32_t height) {
    platform::CallByName(target_, kHeight, MemberKind::kMethod, {height});
  }
  static int LinesPerModule(double dblWidth) { return ControlLinesPerModule(dblWidth); }

 private:
  RendererOwner& owner_;
  const Ref<Object>& target_;
};

}  // namespace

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
  const double multiplier = DivDouble(static_cast<double>(encoding::SymbolModules(length)),
                                      static_cast<double>(length + 1));
  layout.pitch = MulDouble(dblWidth, multiplier);
  layout.spacing = ToInt16(layout.pitch);
  layout.spread = true;
  return layout;
}

int16_t PlaceOnLabel(const LabelLayout& layout, int16_t k) {
  if (layout.spread) return ToInt16(MulDouble(layout.pitch, k));
  return MulInt16(layout.spacing, k);
}

Bool16 PicBoxMakeStripemark(RendererOwner& owner, const Ref<Object>& opicBarCode,
                            std::u16string strCodeString, double dblBeginX, double dblBeginY,
                            double dblHeight, double dblWidth, int16_t intFontSize,
                            Bool16& blnFontBoold, double dblWspSizeHeight, double dblWspSizeWidth,
                            Bool16 blnOrntHorizontal, Bool16 blnDescCodeBar) {
  // Our own reference: the caller's may be dropped by a member we call.
  const Ref<Object> target = opicBarCode;
  return platform::RunTrapped(owner.notifier(), kRendererSite, platform::kFalse, [&] {
    ByNameTarget by_name(owner, target);
    DrawStripemark(
        by_name,
        [&] {
          encoding::InitCodeTables(owner.CodeTableC());
          return encoding::GetCodeStringEAN128C(owner.CodeTableC(), strCodeString,
                                                owner.notifier());
        },
        strCodeString, dblBeginX, dblBeginY, dblHeight, dblWidth, intFontSize, blnFontBoold,
        dblWspSizeHeight, dblWspSizeWidth, blnOrntHorizontal, blnDescCodeBar);
    return platform::kTrue;
  });
}

}  // namespace stripemark::render
