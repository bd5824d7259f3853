// The part of ISA-L that the PNG writer speaks, given over zlib for a build without ISA-L
// (STRIPEMARK_PNG_DEFLATE=zlib): the CRC-32 of the chunks. The compression of the image data is
// the library's own (bitmap/png_deflate.h), so both builds write the same bytes.
#pragma once

#include <zlib.h>

#include <cstdint>

// CRC-32 as PNG and gzip take it.
inline std::uint32_t crc32_gzip_refl(std::uint32_t initial, const std::uint8_t* data,
                                     std::uint64_t length) {
  uLong crc = initial;
  while (length > 0) {
    const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    crc = crc32(crc, data, piece);
    data += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}
