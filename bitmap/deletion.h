// Deleting a file by path.
#pragma once

#include <string>

#include "platform/arith.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::bitmap {

inline constexpr platform::TrapSite kDeleteSite{u"PicBoxDeleteBitmap",
                                                platform::ReportForm::kLineBreak};

// True when a file existed at the path and has been deleted; False when there was none, and
// False after a reported failure.
platform::Bool16 PicBoxDeleteBitmap(platform::Notifier& notifier, std::u16string strPathFile);

}  // namespace stripemark::bitmap
