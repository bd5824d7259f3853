// The barcode renderer: draws the Code 128 code set C symbol of a digit string as one-unit black
// lines on a target reached by member name, optionally prints the digits under the bars, and sizes
// the target's surface from the drawn extent.
#pragma once

#include <cstdint>
#include <string>

#include "encoding/code_table.h"
#include "platform/arith.h"
#include "platform/automation.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::render {

inline constexpr platform::TrapSite kRendererSite{u"PicBoxMakeStripemark",
                                                  platform::ReportForm::kColon};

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
