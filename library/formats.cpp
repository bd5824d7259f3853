// The low tier: an image as BMP or PNG bytes, a symbol as an SVG document.
#include "library/formats.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp_records.h"
#include "library/guard.h"
#include "library/layout.h"
#include "platform/arith.h"
#include "platform/dib.h"
#include "platform/error.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

// Pixels per metre of a resolution in dots per inch, to the nearest.
int32_t PixelsPerMetre(int dpi) {
  return static_cast<int32_t>(std::lround(dpi / 0.0254));
}

// The pixels of a row of one byte a pixel, as the row conversion reads them: black is 0, any
// other byte white.
struct ByteRow {
  const std::uint8_t* pixels;

  unsigned Index(int64_t x) const { return pixels[x] != Bitmap::kBlack ? 1u : 0u; }
  unsigned Eight(int64_t x) const {
    if constexpr (std::endian::native != std::endian::little) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | Index(x + i);
      return bits;
    } else {
      uint64_t v;
      std::memcpy(&v, pixels + x, sizeof v);
      // The top bit of every byte that is not 0, then those eight bits gathered into the top
      // byte, the first pixel's highest.
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
      const uint64_t nonzero = (((v & kLow7) + kLow7) | v) & ~kLow7;
      return static_cast<unsigned>(((nonzero >> 7) * 0x8040201008040201ULL) >> 56);
    }
  }
};

void PackRow(const std::uint8_t* pixels, int width, std::uint8_t* bits) {
  platform::PackOneBitRow(ByteRow{pixels}, width, reinterpret_cast<std::byte*>(bits));
}

platform::ColourEntry EntryOf(Colour colour) {
  return {colour.blue, colour.green, colour.red, 0};
}

}  // namespace

void AppendBmp(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  const int64_t size = int64_t{bitmap::RowAllowance(width)} * height;
  if (size + bitmap::kPixelDataOffset > INT32_MAX) Fail(platform::err::kOverflow);
  const int32_t ppm = bitmap.dpi() > 0 ? PixelsPerMetre(bitmap.dpi()) : 0;

  platform::InfoRecord info;
  info.header.header_size = platform::InfoRecord::kHeaderSize;
  info.header.width = width;
  info.header.height = height;  // positive: the bottom row first
  info.header.planes = 1;
  info.header.bits_per_pixel = 1;
  info.header.compression = platform::kCompressionNone;
  info.header.image_size = static_cast<uint32_t>(size);
  info.header.x_pixels_per_metre = ppm;
  info.header.y_pixels_per_metre = ppm;
  // Black pixels are index 0, white ones 1.
  info.colours[0] = EntryOf(bitmap.foreground());
  info.colours[1] = EntryOf(bitmap.background());
  const auto file_header =
      bitmap::FileHeaderRecord(static_cast<int32_t>(size + bitmap::kPixelDataOffset));
  const auto info_record = bitmap::InfoRecordBytes(info);

  out.reserve(out.size() + static_cast<size_t>(size + bitmap::kPixelDataOffset));
  for (const std::byte b : file_header) out.push_back(static_cast<std::uint8_t>(b));
  for (const std::byte b : info_record) out.push_back(static_cast<std::uint8_t>(b));
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(size), 0);
  // The rows follow each other at the row size, bottom row first; the rest of the allowance stays
  // zero at the end, as the export leaves it.
  std::uint8_t* rows = out.data() + start;
  const auto row_size = static_cast<size_t>(platform::OneBitRowBytes(width));
  for (int k = 0; k < height; ++k) {
    PackRow(bitmap.row(height - 1 - k).data(), width, rows + static_cast<size_t>(k) * row_size);
  }
}

namespace {

struct PngSink {
  std::vector<std::uint8_t>* out;
};

void WritePng(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + length);
}
void FlushPng(png_structp) {}

// libpng's way out of a failure is a long jump back to WritePngRows; nothing between holds
// anything to destroy.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Returns false when libpng failed. The rows are packed and handed over one at a time, so that
// nothing but the file's own bytes grows with the image.
bool WritePngRows(const Bitmap& bitmap, PngSink& sink, std::vector<std::uint8_t>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // libpng's own limit of a million rows and columns gives way to the library's budget.
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxImagePixels),
                      static_cast<png_uint_32>(kMaxImagePixels));
  png_set_write_fn(png, &sink, WritePng, FlushPng);
  // Black on white is a grey image; other colours a palette, black pixels index 0, white ones 1.
  const Colour fg = bitmap.foreground(), bg = bitmap.background();
  const bool grey = fg == kBlack && bg == kWhite;
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()),
               static_cast<png_uint_32>(bitmap.height()), 1,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!grey) {
    png_color palette[2] = {{fg.red, fg.green, fg.blue}, {bg.red, bg.green, bg.blue}};
    png_set_PLTE(png, info, palette, 2);
    if (!bg.opaque) {
      png_byte alpha[2] = {255, 0};
      png_set_tRNS(png, info, alpha, 2, nullptr);
    }
  }
  if (bitmap.dpi() > 0) {
    const auto ppm = static_cast<png_uint_32>(PixelsPerMetre(bitmap.dpi()));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height(); ++y) {
    PackRow(bitmap.row(y).data(), bitmap.width(), row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void AppendPng(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  // PNG has no empty images.
  if (bitmap.width() <= 0 || bitmap.height() <= 0) Fail(platform::err::kInvalidCall);
  std::vector<std::uint8_t> row((static_cast<size_t>(bitmap.width()) + 7) / 8);
  PngSink sink{&out};
  if (!WritePngRows(bitmap, sink, row)) Fail(platform::err::kOutOfMemory);
}

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// "#RRGGBB".
std::string Hex(Colour colour) {
  return "#" + ToString(Colour{colour.red, colour.green, colour.blue, true});
}

// Text as XML character data: the five characters XML gives a meaning are written as references.
std::string EscapedXml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

void AppendSvg(const Symbol& symbol, const Options& options, std::vector<std::uint8_t>& out) {
  const Layout layout = LayOut(symbol, options);
  // XML carries no control character but tab and the line ends, not even as a reference.
  const bool carried = std::none_of(layout.text.begin(), layout.text.end(), [](char16_t c) {
    return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r';
  });
  if (!carried) Fail(platform::err::kInvalidCall);
  const bool upright = options.rotation == Rotation::k90 || options.rotation == Rotation::k270;
  const int width = upright ? layout.height : layout.width;
  const int height = upright ? layout.width : layout.height;
  std::string size;
  if (options.dpi > 0) {
    const double mm = 25.4 / options.dpi;
    size = "width=\"" + Number(width * mm) + "mm\" height=\"" + Number(height * mm) + "mm\"";
  } else {
    size = "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  }
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" " +
      size + " viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">\n";
  if (options.background.opaque) {
    svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"" + Hex(options.background) + "\"/>\n";
  }
  const std::string lw = std::to_string(layout.width);
  const std::string lh = std::to_string(layout.height);
  switch (options.rotation) {
    case Rotation::k0:
      svg += "<g>\n";
      break;
    case Rotation::k90:
      svg += "<g transform=\"translate(" + lh + " 0) rotate(90)\">\n";
      break;
    case Rotation::k180:
      svg += "<g transform=\"translate(" + lw + " " + lh + ") rotate(180)\">\n";
      break;
    case Rotation::k270:
      svg += "<g transform=\"translate(0 " + lw + ") rotate(-90)\">\n";
      break;
  }
  // One rect a bar, its place and width in modules scaled to pixels.
  const int mw = layout.sizes.module_width;
  const std::string fill = Hex(options.foreground);
  int64_t at = static_cast<int64_t>(layout.begin_x);
  const std::string bar_height = std::to_string(layout.sizes.bar_height);
  const std::string top = std::to_string(static_cast<int64_t>(layout.begin_y));
  for (size_t i = 0; i < layout.modules.size(); ++i) {
    const int64_t element = (layout.modules[i] - u'0') * mw;
    if (i % 2 == 0) {
      svg += "<rect x=\"" + std::to_string(at) + "\" y=\"" + top + "\" width=\"" +
             std::to_string(element) + "\" height=\"" + bar_height + "\" fill=\"" + fill + "\"/>\n";
    }
    at += element;
  }
  // The label: one text, centred on the middle of its advance, on its baseline.
  if (layout.label) {
    svg += "<text x=\"" + Number(static_cast<double>(layout.text_x) + layout.advance / 2.0) +
           "\" y=\"" + std::to_string(layout.text_y + layout.ascender) +
           "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" +
           std::to_string(layout.em) + "\"" + (options.bold ? " font-weight=\"bold\"" : "") +
           " fill=\"" + fill + "\">" + EscapedXml(platform::ToUtf8(layout.text)) + "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  out.insert(out.end(), svg.begin(), svg.end());
}

}  // namespace library

std::vector<std::uint8_t> ToBmp(const Bitmap& bitmap) {
  std::vector<std::uint8_t> out;
  library::AppendBmp(bitmap, out);
  return out;
}

std::vector<std::uint8_t> ToPng(const Bitmap& bitmap) {
  std::vector<std::uint8_t> out;
  library::AppendPng(bitmap, out);
  return out;
}

std::vector<std::uint8_t> ToSvg(const Symbol& symbol, const Options& options) {
  std::vector<std::uint8_t> out;
  library::AppendSvg(symbol, options, out);
  return out;
}

}  // namespace stripemark
