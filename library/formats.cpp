// The low tier: an image as BMP or PNG bytes, a symbol as an SVG document.
#include "library/formats.h"

#if STRIPEMARK_PNG_ISAL
#include <isa-l/crc.h>
#else
#include "bitmap/igzip_over_zlib.h"
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp_records.h"
#include "bitmap/png_deflate.h"
#include "library/guard.h"
#include "library/layout.h"
#include "library/matrix_runs.h"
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

// Runs of 64 white pixels (the label's rows are mostly white) take eight bytes of ones at once.
void PackRow(const std::uint8_t* pixels, int width, std::uint8_t* bits) {
  int64_t x = 0;
  for (; x + 64 <= width; x += 64) {
    uint64_t all = ~uint64_t{0};
    for (int k = 0; k < 8; ++k) {
      uint64_t v;
      std::memcpy(&v, pixels + x + 8 * k, sizeof v);
      all &= v;
    }
    if (all == ~uint64_t{0}) {
      std::memset(bits + x / 8, 0xFF, 8);
    } else {
      platform::PackOneBitRow(ByteRow{pixels + x}, 64, reinterpret_cast<std::byte*>(bits + x / 8));
    }
  }
  platform::PackOneBitRow(ByteRow{pixels + x}, width - x,
                          reinterpret_cast<std::byte*>(bits + x / 8));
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
  // zero at the end, as the export leaves it. A row of the same pixels as the one before (the
  // bars' rows) takes a copy of its bits.
  std::uint8_t* rows = out.data() + start;
  const auto row_size = static_cast<size_t>(platform::OneBitRowBytes(width));
  for (int k = 0; k < height; ++k) {
    std::uint8_t* bits = rows + static_cast<size_t>(k) * row_size;
    const std::uint8_t* pixels = bitmap.row(height - 1 - k).data();
    if (k > 0 && width > 0 &&
        std::memcmp(pixels, pixels + width, static_cast<size_t>(width)) == 0) {
      std::memcpy(bits, bits - row_size, row_size);
    } else {
      PackRow(pixels, width, bits);
    }
  }
}

namespace {

// PNG chunks hold at most this many bytes of data.
constexpr std::size_t kMaxChunkBytes = 0x7FFFFFFF;

// Writes `value` at `at`, the most significant byte first, as PNG stores its numbers.
void PutBigEndian(std::uint32_t value, std::uint8_t* at) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A chunk: its length, its type, its data and the CRC of type and data.
void AppendChunk(const char (&type)[5], std::span<const std::uint8_t> data,
                 std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + 8 + data.size() + 4);
  std::uint8_t* chunk = out.data() + start;
  PutBigEndian(static_cast<std::uint32_t>(data.size()), chunk);
  std::memcpy(chunk + 4, type, 4);
  if (!data.empty()) std::memcpy(chunk + 8, data.data(), data.size());
  PutBigEndian(crc32_gzip_refl(0, chunk + 4, 4 + data.size()), chunk + 8 + data.size());
}

// Appends the image data as one IDAT chunk: each row packed one bit a pixel (white 1, as grey)
// and compressed as it is packed (bitmap/png_deflate.h), so that nothing but the file's own bytes
// grows with the image. A row of the same pixels as the one above is not packed at all, as BMP
// copies it. The largest image the library makes comes to far less than a chunk's limit (a
// compressed byte is at most nine bits of a literal); the check stands for that.
void AppendImageData(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  const int width = bitmap.width();
  const auto height = static_cast<std::size_t>(bitmap.height());
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t chunk = out.size();
  out.resize(chunk + 8);
  bitmap::PngRows rows(row_bytes, height, out);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* pixels = bitmap.row(static_cast<int>(y)).data();
    if (y > 0 && std::memcmp(pixels, pixels - width, static_cast<std::size_t>(width)) == 0) {
      rows.TakeRepeat();
    } else {
      PackRow(pixels, width, rows.Next());
      rows.Take();
    }
  }
  rows.Finish();
  const std::size_t length = out.size() - chunk - 8;
  if (length > kMaxChunkBytes) Fail(platform::err::kOverflow);
  PutBigEndian(static_cast<std::uint32_t>(length), out.data() + chunk);
  std::memcpy(out.data() + chunk + 4, "IDAT", 4);
  const std::uint32_t crc = crc32_gzip_refl(0, out.data() + chunk + 4, 4 + length);
  out.resize(out.size() + 4);
  PutBigEndian(crc, out.data() + out.size() - 4);
}

}  // namespace

void AppendPng(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  // PNG has no empty images.
  if (bitmap.width() <= 0 || bitmap.height() <= 0) Fail(platform::err::kInvalidCall);
  const auto width = static_cast<std::uint32_t>(bitmap.width());
  const auto height = static_cast<std::uint32_t>(bitmap.height());

  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  // Black on white is a grey image (colour type 0); other colours a palette (type 3), black
  // pixels index 0 and white ones 1, as the packed rows hold them. Bit depth 1, deflate, adaptive
  // filtering, no interlace.
  const Colour fg = bitmap.foreground(), bg = bitmap.background();
  const bool grey = fg == kBlack && bg == kWhite;
  std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 1, grey ? std::uint8_t{0} : std::uint8_t{3},
                             0, 0, 0};
  PutBigEndian(width, header);
  PutBigEndian(height, header + 4);
  AppendChunk("IHDR", header, out);
  if (!grey) {
    const std::uint8_t palette[6] = {fg.red, fg.green, fg.blue, bg.red, bg.green, bg.blue};
    AppendChunk("PLTE", palette, out);
    if (!bg.opaque) {
      // The background's entry fully transparent, the bars' opaque.
      const std::uint8_t alpha[2] = {255, 0};
      AppendChunk("tRNS", alpha, out);
    }
  }
  if (bitmap.dpi() > 0) {
    // Pixels per metre across and down; the unit byte 1 is the metre.
    std::uint8_t resolution[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    const auto ppm = static_cast<std::uint32_t>(PixelsPerMetre(bitmap.dpi()));
    PutBigEndian(ppm, resolution);
    PutBigEndian(ppm, resolution + 4);
    AppendChunk("pHYs", resolution, out);
  }
  AppendImageData(bitmap, out);
  AppendChunk("IEND", {}, out);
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

void AppendSvg(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out) {
  const Layout layout = LayoutOf(symbol, options);
  // XML carries no control character but tab and the line ends, not even as a reference.
  const bool carried = std::all_of(layout.runs.begin(), layout.runs.end(), [](const TextRun& run) {
    return std::none_of(run.text.begin(), run.text.end(), [](char16_t c) {
      return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r';
    });
  });
  if (!carried) {
    Fail(platform::err::kInvalidCall, Cause::kNotInFormat,
         "the label " + Shown(symbol.label()) + " holds a control character SVG cannot carry");
  }
  const bool upright = options.rotation() == Rotation::k90 || options.rotation() == Rotation::k270;
  const int width = upright ? layout.height : layout.width;
  const int height = upright ? layout.width : layout.height;
  std::string size;
  if (options.dpi() > 0) {
    const double mm = 25.4 / options.dpi();
    size = "width=\"" + Number(width * mm) + "mm\" height=\"" + Number(height * mm) + "mm\"";
  } else {
    size = "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  }
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" " +
      size + " viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">\n";
  if (options.background().opaque) {
    svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"" + Hex(options.background()) + "\"/>\n";
  }
  const std::string lw = std::to_string(layout.width);
  const std::string lh = std::to_string(layout.height);
  switch (options.rotation()) {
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
  // A matrix symbol's rectangles as one path (its runs of modules); a linear symbol's one rect a
  // rectangle, in pixels.
  const std::string fill = Hex(options.foreground());
  if (IsMatrix(symbol.symbology()) && !layout.rects.empty()) {
    svg += "<path d=\"" + PathData(layout.rects) + "\" fill=\"" + fill + "\"/>\n";
  }
  for (const Rect& r : IsMatrix(symbol.symbology()) ? std::span<const Rect>() : layout.rects) {
    svg += "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
           std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" +
           fill + "\"/>\n";
  }
  // Each run: one text, centred on the middle of its advance, on its baseline. SVG collapses a
  // text's runs of spaces and drops those at its ends unless told to keep them.
  for (const TextRun& run : layout.runs) {
    const std::u16string_view text = run.text;
    const bool keep_spaces =
        text.find(u"  ") != text.npos || text.starts_with(u' ') || text.ends_with(u' ');
    const char* family =
        run.font == platform::kOcrBFont ? "OCR-B, 'OCR B', monospace" : "sans-serif";
    svg += keep_spaces ? "<text xml:space=\"preserve\"" : "<text";
    svg += " x=\"" + Number(static_cast<double>(run.x) + run.advance / 2.0) + "\" y=\"" +
           std::to_string(run.y + run.ascender) + "\" text-anchor=\"middle\" font-family=\"" +
           family + "\" font-size=\"" + std::to_string(run.em) + "\"" +
           (run.font == platform::kSansBoldFont ? " font-weight=\"bold\"" : "") + " fill=\"" +
           fill + "\">" + EscapedXml(platform::ToUtf8(run.text)) + "</text>\n";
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

std::vector<std::uint8_t> ToSvg(const Symbol& symbol, const RenderOptions& options) {
  std::vector<std::uint8_t> out;
  library::AppendSvg(symbol, options, out);
  return out;
}

}  // namespace stripemark
