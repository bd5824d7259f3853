// ZPL II labels: an image as one graphic field of exactly its dots, in ASCII hexadecimal with the
// printer's run-length compression, written a byte at a time and stretches of equal bytes at once.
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

// True when the `count` bytes at `bytes` are all 0.
bool AllZero(const std::uint8_t* bytes, std::size_t count) {
  std::size_t n = 0;
  for (; n + 8 <= count; n += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes + n, sizeof eight);
    if (eight != 0) return false;
  }
  for (; n < count; ++n) {
    if (bytes[n] != 0) return false;
  }
  return true;
}

// A run of `count` equal nibbles at `out`: the repeat count in ZPL's letters (g to z for 20 to 400
// in steps of 20, G to Y for 1 to 19) before the nibble, where that is shorter than the run
// itself. Returns the end of what it wrote, never more than `count` characters.
char* AppendRun(std::size_t count, char nibble, char* out) {
  if (count < 3) {
    for (; count > 0; --count) *out++ = nibble;
    return out;
  }
  for (; count >= 400; count -= 400) *out++ = 'z';
  if (count >= 20) *out++ = static_cast<char>('g' + count / 20 - 1);
  if (count % 20 > 0) *out++ = static_cast<char>('G' + count % 20 - 1);
  *out++ = nibble;
  return out;
}

// The nibbles of a row, gathered into runs, each written by AppendRun once it ends.
class Runs {
 public:
  explicit Runs(char* out) : out_(out) {}

  void Add(unsigned nibble, std::size_t count) {
    if (nibble == nibble_) {
      count_ += count;
      return;
    }
    Flush();
    nibble_ = nibble;
    count_ = count;
  }

  // The end of what was written.
  char* End() {
    Flush();
    return out_;
  }

 private:
  void Flush() {
    if (count_ > 0) out_ = AppendRun(count_, kHex[nibble_], out_);
    count_ = 0;
  }

  char* out_;
  unsigned nibble_ = 16;  // none yet
  std::size_t count_ = 0;
};

// How many bytes from bytes[at] (before `end`) equal bytes[at]: eight at a time while they last.
std::size_t SameBytes(const std::uint8_t* bytes, std::size_t at, std::size_t end) {
  const std::uint64_t eight_of = 0x0101010101010101ull * bytes[at];
  std::size_t run = at + 1;
  for (; run + 8 <= end; run += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes + run, sizeof eight);
    if (eight != eight_of) break;
  }
  while (run < end && bytes[run] == bytes[at]) ++run;
  return run - at;
}

// One row of `count` bytes as hexadecimal digits, compressed: runs of a digit as repeat counts,
// and the rest of the row, when it is all zeros or all ones from a byte's start, as ',' or '!'.
void AppendRow(const std::uint8_t* bytes, std::size_t count, std::string& out) {
  const unsigned last = bytes[count - 1] & 15u;
  std::size_t end = count;  // the bytes before the fill
  if (last == 0 || last == 15) {
    const std::uint8_t whole = last == 0 ? 0x00 : 0xFF;
    while (end > 0 && bytes[end - 1] == whole) --end;
  }
  const bool fill = end < count;
  // A run never takes more characters than its digits, and the fill one.
  const std::size_t written = out.size();
  out.resize(written + 2 * end + 1);
  Runs runs(out.data() + written);
  for (std::size_t at = 0; at < end;) {
    const unsigned high = bytes[at] >> 4, low = bytes[at] & 15u;
    if (high == low) {
      // Bytes of two equal digits, repeated: a run of twice as many digits.
      const std::size_t same = SameBytes(bytes, at, end);
      runs.Add(low, 2 * same);
      at += same;
    } else {
      runs.Add(high, 1);
      runs.Add(low, 1);
      ++at;
    }
  }
  char* to = runs.End();
  if (fill) *to++ = last == 0 ? ',' : '!';
  out.resize(static_cast<std::size_t>(to - out.data()));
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
  const auto row_size = static_cast<std::size_t>(row_bytes);
  std::vector<std::uint8_t> previous(row_size), dots(row_size);
  const auto width = static_cast<std::size_t>(bitmap.width());
  for (int y = from; y < to; ++y) {
    const std::uint8_t* row = bitmap.row(y).data();
    // A row of the same dots as the one before is not packed again.
    if (y > from && std::memcmp(row, bitmap.row(y - 1).data(), width) == 0) {
      zpl += ':';
      continue;
    }
    PackRowTopBitFirst(row, width, dots.data());
    if (y > from && std::memcmp(dots.data(), previous.data(), row_size) == 0) {
      zpl += ':';
    } else if (AllZero(dots.data(), row_size)) {
      // A row of no dots: the fill alone, as AppendRow writes it.
      zpl += ',';
      previous.swap(dots);
    } else {
      AppendRow(dots.data(), row_size, zpl);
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
