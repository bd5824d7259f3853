// Device-independent rows: the conversion that reads a bitmap, reached by its handle, into the
// rows of a one-bit image as a BMP file stores them, and the information record that describes
// such an image (the 40-byte information header and its two colour entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/handles.h"

namespace stripemark::platform {

// The 40-byte information header of a BMP image, field by field in file order.
struct InfoHeader {
  uint32_t header_size = 0;  // 40
  int32_t width = 0;         // pixels
  int32_t height = 0;        // pixels; positive for rows stored bottom row first
  uint16_t planes = 0;       // 1
  uint16_t bits_per_pixel = 0;
  uint32_t compression = 0;  // 0: none
  uint32_t image_size = 0;   // bytes of pixel data
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;
  uint32_t important_colours = 0;
};

// One colour entry: blue, green, red and a zero byte.
struct ColourEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;
  bool operator==(const ColourEntry&) const = default;
};

// The information record of a one-bit image: the header and its two colour entries, 48 bytes in
// a file. The conversion reads the header and fills the entries.
struct InfoRecord {
  static constexpr uint32_t kHeaderSize = 40;
  static constexpr uint32_t kRecordSize = 48;
  InfoHeader header;
  ColourEntry colours[2];
};

inline constexpr uint32_t kCompressionNone = 0;
// Colour use: the colour entries hold red, green and blue values.
inline constexpr uint32_t kColoursRgb = 0;

inline constexpr ColourEntry kEntryBlack{0x00, 0x00, 0x00, 0};
inline constexpr ColourEntry kEntryWhite{0xFF, 0xFF, 0xFF, 0};

// Bytes of one stored row of `width` one-bit pixels: the bits filled up to a multiple of 4 bytes.
// 0 for a width of 0 or less.
constexpr int64_t OneBitRowBytes(int64_t width) {
  return width > 0 ? (width + 31) / 32 * 4 : 0;
}

// The index, 0 (black) or 1 (white), that a colour takes in a one-bit image: the nearer of black
// and white by luminance with the weights 0.299 red, 0.587 green and 0.114 blue. A colour at the
// midpoint or above (299 R + 587 G + 114 B >= 127500) is white; 0x808080 is white, 0x7F7F7F
// black.
constexpr int OneBitIndex(Colour colour) {
  const uint32_t red = colour & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  const uint32_t blue = (colour >> 16) & 0xFF;
  return 299 * red + 587 * green + 114 * blue >= 127500 ? 1 : 0;
}

// The row conversion: packs `width` pixels into one stored row from `row`'s first byte, the
// leftmost pixel in the most significant bit, the bits after the last pixel 0. The pixels come
// from `source`: source.Index(x) is pixel x's index, 0 (black) or 1 (white); a source may also
// offer source.Eight(x), the byte of pixels x to x + 7, for the whole bytes.
template <typename Source>
void PackOneBitRow(const Source& source, int64_t width, std::byte* row) {
  int64_t x = 0;
  for (; x + 8 <= width; x += 8) {
    if constexpr (requires { source.Eight(x); }) {
      row[x / 8] = std::byte{static_cast<uint8_t>(source.Eight(x))};
    } else {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | static_cast<unsigned>(source.Index(x + i));
      row[x / 8] = std::byte{static_cast<uint8_t>(bits)};
    }
  }
  if (x < width) {
    unsigned bits = 0;
    for (int64_t i = x; i < width; ++i) {
      bits |= static_cast<unsigned>(source.Index(i)) << (7 - (i - x));
    }
    row[x / 8] = std::byte{static_cast<uint8_t>(bits)};
  }
}

// Reads the bitmap of the handle `bitmap` into one-bit rows. `info.header` gives the image: its
// width W (0 or more) and height H (a negative H stores the rows top row first), one bit per
// pixel, no compression, a header size of 40; `colour_use` must be kColoursRgb. The other header
// fields are neither read nor changed. Scan line 0 is the first row in storage order (the bottom
// row when H is positive); the rows `first_row` onwards, at most `rows` of them, are written one
// after another from the first byte of `buffer`, each taking OneBitRowBytes(W) bytes: the
// leftmost pixel in the most significant bit of its first byte, the padding bits 0. The image's
// top-left pixel is the bitmap's; a pixel the bitmap does not have (beyond its width or height)
// is white. Both colour entries are filled: 0 black, 1 white.
//
// Returns the number of rows written. Only whole rows that fit in `buffer` are written, so nothing
// lands past its end. An unknown or stale handle (the device context's or the bitmap's), a header
// that does not describe such an image, or another colour use writes nothing, neither rows nor
// colour entries, and returns 0.
int32_t GetDIBits(Handle device_context, Handle bitmap, uint32_t first_row, uint32_t rows,
                  std::span<std::byte> buffer, InfoRecord& info, uint32_t colour_use);

}  // namespace stripemark::platform
