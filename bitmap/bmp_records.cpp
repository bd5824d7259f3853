#include "bitmap/bmp_records.h"

#include <span>

#include "platform/arith.h"

namespace stripemark::bitmap {
namespace {

using platform::InfoRecord;

constexpr uint16_t kFileType = 19778;  // "BM"

// Little-endian fields, one after another.
class FieldWriter {
 public:
  explicit FieldWriter(std::span<std::byte> out) : out_(out) {}
  void U16(uint16_t value) { Put(value, 2); }
  void U32(uint32_t value) { Put(value, 4); }
  void I32(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
  void Entry(const platform::ColourEntry& entry) {
    for (uint8_t byte : {entry.blue, entry.green, entry.red, entry.reserved}) Put(byte, 1);
  }

 private:
  void Put(uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_[at_++] = std::byte{static_cast<uint8_t>(value >> (8 * i))};
  }
  std::span<std::byte> out_;
  size_t at_ = 0;
};

}  // namespace

std::array<std::byte, kFileHeaderSize> FileHeaderRecord(int32_t file_size) {
  std::array<std::byte, kFileHeaderSize> record{};
  FieldWriter out(record);
  out.U16(kFileType);
  out.I32(file_size);
  out.U16(0);
  out.U16(0);
  out.I32(kPixelDataOffset);
  return record;
}

std::array<std::byte, InfoRecord::kRecordSize> InfoRecordBytes(const InfoRecord& info) {
  std::array<std::byte, InfoRecord::kRecordSize> record{};
  FieldWriter out(record);
  const platform::InfoHeader& h = info.header;
  out.U32(h.header_size);
  out.I32(h.width);
  out.I32(h.height);
  out.U16(h.planes);
  out.U16(h.bits_per_pixel);
  out.U32(h.compression);
  out.U32(h.image_size);
  out.I32(h.x_pixels_per_metre);
  out.I32(h.y_pixels_per_metre);
  out.U32(h.colours_used);
  out.U32(h.important_colours);
  out.Entry(info.colours[0]);
  out.Entry(info.colours[1]);
  return record;
}

int32_t RowAllowance(int32_t width) {
  return platform::ToInt32(width / 8.0 + 4.0) & ~int32_t{3};
}

}  // namespace stripemark::bitmap
