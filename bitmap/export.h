// Saving a surface as a BMP file with one bit per pixel.
#pragma once

#include <string>

#include "platform/arith.h"
#include "platform/automation.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::bitmap {

inline constexpr platform::TrapSite kSaveHorizontalSite{u"PicBoxSaveBitmapHorizontal",
                                                        platform::ReportForm::kLineBreak};
inline constexpr platform::TrapSite kSaveWerticalSite{u"PicBoxSaveBitmapWertical",
                                                      platform::ReportForm::kLineBreak};

// Save the horizontal surface (picBarCode) or its quarter-turned copy (picBarCode2) of the
// control that `pic` refers to, reached by member name. True when the file is written; False
// after a reported failure.
platform::Bool16 PicBoxSaveBitmapHorizontal(platform::Notifier& notifier,
                                            platform::Ref<platform::Object>& pic,
                                            std::u16string strPathFile);
platform::Bool16 PicBoxSaveBitmapWertical(platform::Notifier& notifier,
                                          platform::Ref<platform::Object>& pic,
                                          std::u16string strPathFile);

}  // namespace stripemark::bitmap
