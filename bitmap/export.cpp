#include "bitmap/export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dib.h"
#include "platform/error.h"
#include "platform/file_output.h"

namespace stripemark::bitmap {
namespace {

using platform::Bool16;
using platform::CallByName;
using platform::InfoRecord;
using platform::MemberKind;
using platform::Object;
using platform::Ref;
using platform::Variant;

constexpr uint16_t kFileType = 19778;  // "BM"

enum class RowRule {
  kAllowance,  // W / 8 + 4, to the nearest (halves to even), the two lowest bits cleared
  kRowSize,    // ((W + 31) \ 32) * 4
};

// What one of the two exports reads through `pic`, and how it sizes the pixel buffer.
struct Twin {
  const platform::TrapSite& site;
  std::u16string_view width_source;
  std::u16string_view height_source;
  std::u16string_view device_context_source;
  std::u16string_view picture_source;
  RowRule rule;
};

constexpr Twin kHorizontal{kSaveHorizontalSite,  u"PropScaleWidth",           u"PropScaleHeight",
                           u"ProphDCHorizontal", u"PropStdPictureHorizontal", RowRule::kAllowance};
constexpr Twin kWertical{kSaveWerticalSite,  u"PropScaleHeight",        u"PropScaleWidth",
                         u"ProphDCWertical", u"PropStdPictureWertical", RowRule::kRowSize};

// A 32-bit signed value of a wider one; outside the range, the overflow error.
int32_t Checked32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    platform::Raise(platform::err::kOverflow);
  }
  return static_cast<int32_t>(value);
}

// A scale size read by name, as a single, rounded to a whole number.
int32_t ReadSize(const Ref<Object>& pic, std::u16string_view name) {
  const float size = platform::ToSingle(CallByName(pic, name, MemberKind::kPropertyGet));
  return platform::ToInt32(static_cast<double>(size));
}

int32_t RowBytes(RowRule rule, int32_t width) {
  switch (rule) {
    case RowRule::kAllowance:
      return RowAllowance(width);
    case RowRule::kRowSize:
      return Checked32(int64_t{width} + 31) / 32 * 4;
  }
  return 0;
}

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

Bool16 SaveBitmap(platform::Notifier& notifier, const Twin& twin, const Ref<Object>& pic,
                  const std::u16string& path) {
  return platform::RunTrapped(notifier, twin.site, platform::kFalse, [&]() -> Bool16 {
    const int32_t width = ReadSize(pic, twin.width_source);
    const int32_t height = ReadSize(pic, twin.height_source);

    const int32_t size = Checked32(int64_t{RowBytes(twin.rule, width)} * height);
    // A negative size is no surface at all, even where the two signs make a positive product.
    if (size <= 0 || width < 0 || height < 0) {
      platform::Raise(platform::err::kSubscriptOutOfRange);
    }
    const bool file_fits = int64_t{size} + kPixelDataOffset <= std::numeric_limits<int32_t>::max();

    InfoRecord info;
    info.header.header_size = InfoRecord::kHeaderSize;
    info.header.width = width;
    info.header.height = height;
    info.header.planes = 1;
    info.header.bits_per_pixel = 1;
    info.header.compression = platform::kCompressionNone;
    info.header.image_size = static_cast<uint32_t>(size);

    const int32_t device_context =
        platform::ToInt32(CallByName(pic, twin.device_context_source, MemberKind::kPropertyGet));
    const Ref<Object> picture =
        platform::ToObject(CallByName(pic, twin.picture_source, MemberKind::kPropertyGet));
    const int32_t bitmap = platform::ToInt32(Variant(picture));

    // The file size field cannot hold the file. Raised after the reads through `pic`, and before
    // a buffer of up to 2 GiB is made for a file that cannot be written.
    if (!file_fits) platform::Raise(platform::err::kOverflow);
    std::vector<std::byte> pixels(static_cast<size_t>(size));
    platform::GetDIBits(device_context, bitmap, 0, static_cast<uint32_t>(height), pixels, info,
                        platform::kColoursRgb);

    const auto file_header = FileHeaderRecord(size + kPixelDataOffset);
    const auto info_record = InfoRecordBytes(info);
    platform::WriteWholeFile(path, {file_header, info_record, pixels});
    return platform::kTrue;
  });
}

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

Bool16 PicBoxSaveBitmapHorizontal(platform::Notifier& notifier, Ref<Object>& pic,
                                  std::u16string strPathFile) {
  return SaveBitmap(notifier, kHorizontal, pic, strPathFile);
}

Bool16 PicBoxSaveBitmapWertical(platform::Notifier& notifier, Ref<Object>& pic,
                                std::u16string strPathFile) {
  return SaveBitmap(notifier, kWertical, pic, strPathFile);
}

}  // namespace stripemark::bitmap
