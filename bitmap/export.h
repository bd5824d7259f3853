// Saving a surface as a BMP file with one bit per pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/arith.h"
#include "platform/automation.h"
#include "platform/dib.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::bitmap {

inline constexpr platform::TrapSite kSaveHorizontalSite{u"PicBoxSaveBitmapHorizontal",
                                                        platform::ReportForm::kLineBreak};
inline constexpr platform::TrapSite kSaveWerticalSite{u"PicBoxSaveBitmapWertical",
                                                      platform::ReportForm::kLineBreak};

inline constexpr int32_t kFileHeaderSize = 14;
inline constexpr int32_t kPixelDataOffset = kFileHeaderSize + platform::InfoRecord::kRecordSize;

// The records of a one-bit BMP file, as the exports write them: the 14-byte file header, and the
// information record (the 40-byte header and the two colour entries).
std::array<std::byte, kFileHeaderSize> FileHeaderRecord(int32_t file_size);
std::array<std::byte, platform::InfoRecord::kRecordSize> InfoRecordBytes(
    const platform::InfoRecord& info);
// The bytes the horizontal export allows a row of `width` pixels: W / 8 + 4 to the nearest
// (halves to even), the two lowest bits cleared.
int32_t RowAllowance(int32_t width);

// Save the horizontal surface (picBarCode) or its quarter-turned copy (picBarCode2) of the
// control that `pic` refers to, reached by member name. True when the file is written; False
// after a reported failure.
//
// The file at the path is replaced whole by the new image, so no tail of a longer old file stays
// behind. A failed save leaves no partial file, and whatever was at the path before as it was; no
// file stays open on any path.
platform::Bool16 PicBoxSaveBitmapHorizontal(platform::Notifier& notifier,
                                            platform::Ref<platform::Object>& pic,
                                            std::u16string strPathFile);
platform::Bool16 PicBoxSaveBitmapWertical(platform::Notifier& notifier,
                                          platform::Ref<platform::Object>& pic,
                                          std::u16string strPathFile);

}  // namespace stripemark::bitmap
