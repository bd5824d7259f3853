#include "render/renderer.h"

#include <cstddef>
#include <cstdint>

#include "encoding/code_table.h"
#include "platform/error.h"

namespace stripemark::render {
namespace {

using platform::DivDouble;
using platform::MulDouble;
using platform::MulInt16;
using platform::ToInt16;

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

}  // namespace

LabelLayout LabelLayoutFor(size_t length, double module_width) {
  LabelLayout layout;
  if (length == 0) return layout;
  if (length <= kLongestTabledLabel) {
    const LabelRow row = TabledRow(length);
    layout.spacing = ToInt16(MulDouble(module_width, row.multiplier));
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
  layout.pitch = MulDouble(module_width, multiplier);
  layout.spacing = ToInt16(layout.pitch);
  layout.spread = true;
  return layout;
}

int16_t PlaceOnLabel(const LabelLayout& layout, int16_t k) {
  if (layout.spread) return ToInt16(MulDouble(layout.pitch, k));
  return MulInt16(layout.spacing, k);
}

}  // namespace stripemark::render
