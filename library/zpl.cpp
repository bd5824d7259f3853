// ZPL II labels: an image as one graphic field of exactly its dots, in ASCII hexadecimal with the
// printer's run-length compression.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/dots.h"
#include "library/formats.h"
#include "library/guard.h"
#include "library/messages.h"
#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

// The resolution stated for an image that names none: the common thermal printhead's.
constexpr int kDefaultPrinterDpi = 203;

constexpr char kHex[] = "0123456789ABCDEF";

// The bytes of one dot row, the first dot in the top bit, 1 for black; the dots past the width
// that fill the last byte are 0 (not printed).
void RowBytes(const Bitmap& bitmap, int y, std::vector<std::uint8_t>& bytes) {
  const auto row = bitmap.row(y);
  const std::size_t width = row.size();
  bytes.assign((width + 7) / 8, 0);
  const std::uint8_t* dots = row.data();
  const std::size_t whole = width / 8;
  for (std::size_t n = 0; n < whole; ++n, dots += 8) {
    if (!EightWhite(dots)) bytes[n] = PackEightDots<FirstDot::kTopBit>(dots);
  }
  if (whole < bytes.size()) {
    unsigned value = 0;
    for (std::size_t x = whole * 8; x < whole * 8 + 8; ++x) {
      value = value << 1 | (x < width && row[x] == Bitmap::kBlack ? 1u : 0u);
    }
    bytes[whole] = static_cast<std::uint8_t>(value);
  }
}

// The row's bytes as hexadecimal digits.
void Nibbles(const std::vector<std::uint8_t>& bytes, std::string& nibbles) {
  nibbles.resize(bytes.size() * 2);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    nibbles[2 * n] = kHex[bytes[n] >> 4];
    nibbles[2 * n + 1] = kHex[bytes[n] & 15];
  }
}

// A run of `count` equal nibbles: the repeat count in ZPL's letters (g to z for 20 to 400 in
// steps of 20, G to Y for 1 to 19) before the nibble, where that is shorter than the run itself.
void AppendRun(std::size_t count, char nibble, std::string& out) {
  if (count < 3) {
    out.append(count, nibble);
    return;
  }
  for (; count >= 400; count -= 400) out += 'z';
  if (count >= 20) out += static_cast<char>('g' + count / 20 - 1);
  if (count % 20 > 0) out += static_cast<char>('G' + count % 20 - 1);
  out += nibble;
}

// One row, compressed: runs as repeat counts, and the rest of the row, when it is all zeros or
// all ones from a byte's start, as ',' or '!'.
void AppendRow(const std::string& nibbles, std::string& out) {
  std::size_t end = nibbles.size();
  const char last = nibbles.back();
  while (end > 0 && nibbles[end - 1] == last) --end;
  if (end % 2 == 1) ++end;  // the fill starts at a byte
  const bool fill = end < nibbles.size() && (last == '0' || last == 'F');
  if (!fill) end = nibbles.size();
  for (std::size_t at = 0; at < end;) {
    std::size_t run = at + 1;
    while (run < end && nibbles[run] == nibbles[at]) ++run;
    AppendRun(run - at, nibbles[at], out);
    at = run;
  }
  if (fill) out += last == '0' ? ',' : '!';
}

// The nominal dots per millimetre of a resolution: the whole number printheads are sold by
// (203 dpi is 8), or two decimals below one.
std::string DotsPerMillimetre(int dpi) {
  const double per_mm = dpi / 25.4;
  char text[32];
  if (per_mm >= 1.0) {
    std::snprintf(text, sizeof text, "%ld", std::lround(per_mm));
  } else {
    std::snprintf(text, sizeof text, "%.2f", per_mm);
  }
  return text;
}

// The graphic field of the rows [from, to) of `bitmap`, compressed, its top left at the label's
// (left, top + from).
void AppendField(const Bitmap& bitmap, int from, int to, std::string& zpl, int64_t left = 0,
                 int64_t top = 0) {
  const int64_t row_bytes = (int64_t{bitmap.width()} + 7) / 8;
  const std::string bytes = std::to_string(row_bytes * (to - from));
  zpl += "^FO" + std::to_string(left) + "," + std::to_string(top + from) + "^GFA," + bytes + "," +
         bytes + "," + std::to_string(row_bytes) + ",";
  std::vector<std::uint8_t> previous, dots;
  std::string nibbles;
  for (int y = from; y < to; ++y) {
    RowBytes(bitmap, y, dots);
    if (y > from && dots == previous) {
      zpl += ':';
    } else if (std::all_of(dots.begin(), dots.end(), [](std::uint8_t b) { return b == 0; })) {
      // A row of no dots: the fill alone, as AppendRow writes it.
      zpl += ',';
      previous.swap(dots);
    } else {
      Nibbles(dots, nibbles);
      AppendRow(nibbles, zpl);
      previous.swap(dots);
    }
  }
  zpl += "^FS\n";
}

// The label's opening: its size and the printer's resolution in a comment.
std::string ZplHead(const Bitmap& bitmap) {
  const int dpi = bitmap.dpi() > 0 ? bitmap.dpi() : kDefaultPrinterDpi;
  const std::string w = std::to_string(bitmap.width()), h = std::to_string(bitmap.height());
  return "^XA\n^FXStripemark label of " + w + " x " + h + " dots, for a printer of " +
         DotsPerMillimetre(dpi) + " dots per mm (" + std::to_string(dpi) +
         " dpi)\n^MUD\n^JMA\n^PW" + w + "\n^LL" + h + "\n^LH0,0\n";
}

}  // namespace

void AppendZpl(const Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  if (width <= 0 || height <= 0) Fail(platform::err::kInvalidCall);
  const int64_t row_bytes = (int64_t{width} + 7) / 8;
  const int64_t field_bytes = row_bytes * height;
  if (field_bytes > kMaxZplFieldBytes) {
    Fail(platform::err::kOverflow, Cause::kTooLarge, ZplFieldTooLarge(width, height, field_bytes));
  }
  std::string zpl = ZplHead(bitmap);
  AppendField(bitmap, 0, height, zpl);
  zpl += "^XZ\n";
  out.insert(out.end(), zpl.begin(), zpl.end());
}

void AppendZplLabel(const Bitmap& bitmap, int copies, std::vector<std::uint8_t>& out) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  if (width <= 0 || height <= 0 || copies < 1) Fail(platform::err::kInvalidCall);
  const int64_t row_bytes = (int64_t{width} + 7) / 8;
  if (row_bytes > kMaxZplFieldBytes) {
    Fail(platform::err::kOverflow, Cause::kTooLarge, ZplFieldTooLarge(width, 1, row_bytes));
  }
  const int band = static_cast<int>(kMaxZplFieldBytes / row_bytes);
  std::string zpl = ZplHead(bitmap);
  for (int from = 0; from < height; from += band) {
    AppendField(bitmap, from, std::min(height, from + band), zpl);
  }
  if (copies > 1) zpl += "^PQ" + std::to_string(copies) + "\n";
  zpl += "^XZ\n";
  out.insert(out.end(), zpl.begin(), zpl.end());
}

void AppendZplGraphic(const Bitmap& bitmap, int64_t left, int64_t top, std::string& zpl) {
  const int64_t row_bytes = (int64_t{bitmap.width()} + 7) / 8;
  if (bitmap.width() <= 0 || bitmap.height() <= 0) Fail(platform::err::kInvalidCall);
  if (row_bytes > kMaxZplFieldBytes) {
    Fail(platform::err::kOverflow, Cause::kTooLarge,
         ZplFieldTooLarge(bitmap.width(), 1, row_bytes));
  }
  const int band = static_cast<int>(kMaxZplFieldBytes / row_bytes);
  for (int from = 0; from < bitmap.height(); from += band) {
    AppendField(bitmap, from, std::min(bitmap.height(), from + band), zpl, left, top);
  }
}

}  // namespace library

std::vector<std::uint8_t> ToZpl(const Bitmap& bitmap) {
  std::vector<std::uint8_t> out;
  library::AppendZpl(bitmap, out);
  return out;
}

}  // namespace stripemark
