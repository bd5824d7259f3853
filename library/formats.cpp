// The low tier: an image as BMP or PNG bytes, a symbol as an SVG document.
#include "library/formats.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/guard.h"
#include "library/layout.h"
#include "platform/arith.h"
#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoRecordSize = 48;  // the information header and two colour entries
constexpr int32_t kPixelDataOffset = kFileHeaderSize + kInfoRecordSize;

// Pixels per metre of a resolution in dots per inch, to the nearest.
int32_t PixelsPerMetre(int dpi) {
  return static_cast<int32_t>(std::lround(dpi / 0.0254));
}

void Put16(std::vector<std::uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Packs a row of one byte a pixel into bits, 1 for white, the leftmost pixel in the top bit.
void PackRow(const std::uint8_t* pixels, int width, std::uint8_t* bits) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i) byte = byte << 1 | (pixels[x + i] != Bitmap::kBlack ? 1u : 0u);
    bits[x / 8] = static_cast<std::uint8_t>(byte);
  }
  if (x < width) {
    unsigned byte = 0;
    for (int i = x; i < width; ++i) {
      byte |= (pixels[i] != Bitmap::kBlack ? 1u : 0u) << (7 - (i - x));
    }
    bits[x / 8] = static_cast<std::uint8_t>(byte);
  }
}

}  // namespace

void AppendBmp(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  // The export's allowance for a row: W / 8 + 4 to the nearest, the two lowest bits cleared.
  const int64_t allowance = platform::ToInt32(width / 8.0 + 4.0) & ~int32_t{3};
  const int64_t size = allowance * height;
  if (size + kPixelDataOffset > INT32_MAX) Fail(platform::err::kOverflow);
  const int32_t ppm = bitmap.dpi() > 0 ? PixelsPerMetre(bitmap.dpi()) : 0;

  out.reserve(out.size() + static_cast<size_t>(size + kPixelDataOffset));
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(size + kPixelDataOffset));
  Put32(out, 0);  // two reserved fields
  Put32(out, kPixelDataOffset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: the bottom row first
  Put16(out, 1);                              // planes
  Put16(out, 1);                              // bits a pixel
  Put32(out, 0);                              // no compression
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(ppm));
  Put32(out, static_cast<uint32_t>(ppm));
  Put32(out, 0);           // colours used
  Put32(out, 0);           // important colours
  Put32(out, 0x00000000);  // colour 0, black
  Put32(out, 0x00FFFFFF);  // colour 1, white
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(size), 0);
  // The rows follow each other at the row size, bottom row first; the rest of the allowance stays
  // zero at the end, as the export leaves it.
  std::uint8_t* rows = out.data() + start;
  const size_t row_size = (static_cast<size_t>(width) + 31) / 32 * 4;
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

// Returns false when libpng failed.
bool WritePngRows(const Bitmap& bitmap, PngSink& sink, std::vector<png_bytep>& rows) {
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
  png_set_write_fn(png, &sink, WritePng, FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()),
               static_cast<png_uint_32>(bitmap.height()), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (bitmap.dpi() > 0) {
    const auto ppm = static_cast<png_uint_32>(PixelsPerMetre(bitmap.dpi()));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void AppendPng(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  // PNG has no empty images.
  if (bitmap.width() <= 0 || bitmap.height() <= 0) Fail(platform::err::kInvalidCall);
  const size_t row_bytes = (static_cast<size_t>(bitmap.width()) + 7) / 8;
  std::vector<std::uint8_t> packed(row_bytes * static_cast<size_t>(bitmap.height()));
  std::vector<png_bytep> rows(static_cast<size_t>(bitmap.height()));
  for (int y = 0; y < bitmap.height(); ++y) {
    rows[static_cast<size_t>(y)] = packed.data() + static_cast<size_t>(y) * row_bytes;
    PackRow(bitmap.row(y).data(), bitmap.width(), rows[static_cast<size_t>(y)]);
  }
  PngSink sink{&out};
  if (!WritePngRows(bitmap, sink, rows)) Fail(platform::err::kOutOfMemory);
}

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

void AppendSvg(const Symbol& symbol, const Options& options, std::vector<std::uint8_t>& out) {
  const Layout layout = LayOut(symbol, options);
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
  svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"#fff\"/>\n";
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
  const int mw = options.module_width;
  int64_t at = static_cast<int64_t>(layout.begin_x);
  const std::string bar_height = std::to_string(layout.bar_height);
  const std::string top = std::to_string(static_cast<int64_t>(layout.begin_y));
  for (size_t i = 0; i < layout.modules.size(); ++i) {
    const int64_t element = (layout.modules[i] - u'0') * mw;
    if (i % 2 == 0) {
      svg += "<rect x=\"" + std::to_string(at) + "\" y=\"" + top + "\" width=\"" +
             std::to_string(element) + "\" height=\"" + bar_height + "\" fill=\"#000\"/>\n";
    }
    at += element;
  }
  const std::string font = "font-family=\"sans-serif\" font-size=\"" + std::to_string(layout.em) +
                           "\"" + (options.bold ? " font-weight=\"bold\"" : "") + " fill=\"#000\"";
  for (size_t k = 0; k < layout.characters.size() && k < symbol.digits().size(); ++k) {
    const LabelCharacter& c = layout.characters[k];
    svg += "<text x=\"" + std::to_string(c.x) + "\" y=\"" + std::to_string(c.y + layout.ascender) +
           "\" " + font + ">" + symbol.digits()[k] + "</text>\n";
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
