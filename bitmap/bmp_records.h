// The records of a one-bit BMP file: the 14-byte file header, and the information record (the
// 40-byte header and the two colour entries), as the control's exports and the typed library
// write them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

namespace stripemark::bitmap {

inline constexpr int32_t kFileHeaderSize = 14;
inline constexpr int32_t kPixelDataOffset = kFileHeaderSize + platform::InfoRecord::kRecordSize;

std::array<std::byte, kFileHeaderSize> FileHeaderRecord(int32_t file_size);
std::array<std::byte, platform::InfoRecord::kRecordSize> InfoRecordBytes(
    const platform::InfoRecord& info);
// The bytes the horizontal export allows a row of `width` pixels: W / 8 + 4 to the nearest
// (halves to even), the two lowest bits cleared.
int32_t RowAllowance(int32_t width);

}  // namespace stripemark::bitmap
