#include "bitmap/png_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "bitmap/png_code_counts.h"

namespace stripemark::bitmap {
namespace {

constexpr std::size_t kWindow = 32768;  // the farthest a repeat reaches back
constexpr std::size_t kMinRepeat = 3, kMaxRepeat = 258;
// A block ends after this many tokens, so that the tokens take bounded memory.
constexpr std::size_t kBlockTokens = 16384;
// The stream's bytes are kept a piece at a time (or a row, if longer) after the window and the
// bytes still to code.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::uint32_t kAdlerModulus = 65521;
// Bytes that can be summed before the checksum's sums must be reduced.
constexpr std::size_t kAdlerRun = 5552;

constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;

constexpr int kEndOfBlock = 256;

// The repeat lengths and distances: the base of each code, and its count of extra bits.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The length code (0 to 28) of every length from 3 to 258.
constexpr std::array<std::uint8_t, kMaxRepeat + 1> kLengthCode = [] {
  std::array<std::uint8_t, kMaxRepeat + 1> codes{};
  for (std::size_t code = 0; code < 29; ++code) {
    const std::size_t last = code == 28 ? kMaxRepeat : kLengthBase[code + 1] - 1u;
    for (std::size_t length = kLengthBase[code]; length <= last; ++length) {
      codes[length] = static_cast<std::uint8_t>(code);
    }
  }
  return codes;
}();

// The distance code of distance d: kNearCode[d - 1] up to 256, kFarCode[(d - 1) >> 7] beyond.
constexpr std::array<std::uint8_t, 256> kNearCode = [] {
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t code = 0; code < 30; ++code) {
    for (std::size_t d = kDistanceBase[code];
         d <= 256 && d < kDistanceBase[code] + (1u << kDistanceExtra[code]); ++d) {
      codes[d - 1] = static_cast<std::uint8_t>(code);
    }
  }
  return codes;
}();
constexpr std::array<std::uint8_t, 256> kFarCode = [] {
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t code = 16; code < 30; ++code) {
    const std::size_t first = (kDistanceBase[code] - 1u) >> 7;
    const std::size_t last = (kDistanceBase[code] - 1u + (1u << kDistanceExtra[code]) - 1u) >> 7;
    for (std::size_t k = first; k <= last && k < 256; ++k)
      codes[k] = static_cast<std::uint8_t>(code);
  }
  return codes;
}();

std::size_t DistanceCode(std::size_t distance) {
  return distance <= 256 ? kNearCode[distance - 1] : kFarCode[(distance - 1) >> 7];
}

// A Huffman code of the literals and lengths (288 symbols) and of the distances (30), its codes
// bit-reversed as deflate writes them, the first bit lowest; and the header that describes it.
struct Code {
  std::array<std::uint16_t, 288> literal_code{};
  std::array<std::uint8_t, 288> literal_length{};
  std::array<std::uint16_t, 30> distance_code{};
  std::array<std::uint8_t, 30> distance_length{};
  // The block's header after its first three bits, as bits to write: none for the fixed code.
  std::vector<std::uint32_t> header_values;
  std::vector<std::uint8_t> header_lengths;
  std::uint64_t header_bits = 0;
};

// The canonical codes of a set of code lengths (each at most 15), bit-reversed.
template <std::size_t N>
void AssignCodes(const std::array<std::uint8_t, N>& lengths, std::array<std::uint16_t, N>& codes,
                 std::size_t count) {
  std::array<std::uint16_t, 16> of_length{};
  for (std::size_t s = 0; s < count; ++s) ++of_length[lengths[s]];
  of_length[0] = 0;
  std::array<std::uint16_t, 16> next{};
  unsigned code = 0;
  for (std::size_t bits = 1; bits < 16; ++bits) {
    code = (code + of_length[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t s = 0; s < count; ++s) {
    const unsigned n = lengths[s];
    if (n == 0) continue;
    const unsigned c = next[n]++;
    unsigned reversed = 0;
    for (unsigned b = 0; b < n; ++b) reversed |= ((c >> b) & 1u) << (n - 1 - b);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// The fixed code of deflate's block type 1, which needs no header.
Code FixedCode() {
  Code code;
  for (std::size_t s = 0; s < 288; ++s) {
    code.literal_length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  }
  code.distance_length.fill(5);
  AssignCodes(code.literal_length, code.literal_code, 288);
  AssignCodes(code.distance_length, code.distance_code, 30);
  return code;
}

const Code& Fixed() {
  static const Code code = FixedCode();
  return code;
}

// The lengths of a Huffman code of the symbols' counts, none longer than `limit`: a symbol
// counted 0 has none. Where the code would be too deep, the counts are halved (keeping every
// symbol counted) until it is not.
void HuffmanLengths(const std::uint64_t* counts, std::size_t n, unsigned limit,
                    std::uint8_t* lengths) {
  std::vector<std::uint64_t> weight(counts, counts + n);
  for (;;) {
    std::fill(lengths, lengths + n, std::uint8_t{0});
    // Nodes: the symbols, then the joins; a join's children, for the depths.
    std::vector<std::pair<int, int>> children(n, {-1, -1});
    using Entry = std::pair<std::uint64_t, int>;  // the lighter first, then the lower index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t s = 0; s < n; ++s) {
      if (weight[s] > 0) queue.emplace(weight[s], static_cast<int>(s));
    }
    if (queue.empty()) return;
    if (queue.size() == 1) {
      lengths[queue.top().second] = 1;
      return;
    }
    while (queue.size() > 1) {
      const Entry a = queue.top();
      queue.pop();
      const Entry b = queue.top();
      queue.pop();
      children.emplace_back(a.second, b.second);
      queue.emplace(a.first + b.first, static_cast<int>(children.size() - 1));
    }
    // The depth of every symbol, from the root down.
    std::vector<std::pair<int, unsigned>> stack{{queue.top().second, 0u}};
    unsigned deepest = 0;
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      if (static_cast<std::size_t>(node) < n) {
        lengths[node] = static_cast<std::uint8_t>(std::min(depth, 255u));
        deepest = std::max(deepest, depth);
      } else {
        stack.emplace_back(children[static_cast<std::size_t>(node)].first, depth + 1);
        stack.emplace_back(children[static_cast<std::size_t>(node)].second, depth + 1);
      }
    }
    if (deepest <= limit) return;
    for (std::uint64_t& w : weight) {
      if (w > 0) w = std::max<std::uint64_t>(1, w / 2);
    }
  }
}

// The order the code length code's lengths are written in.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// A code of every literal, length and distance, its lengths from counts (each symbol counted at
// least once, so that any block can be written in it), and the header of a block in it: the
// lengths run-length coded, and coded in turn by a code of their own.
Code CountedCode(const png_code::Counts& counts) {
  Code code;
  std::array<std::uint64_t, 286> literals{};
  std::array<std::uint64_t, 30> distances{};
  for (std::size_t s = 0; s < 286; ++s)
    literals[s] = std::max<std::uint64_t>(counts.literals[s], 1);
  for (std::size_t s = 0; s < 30; ++s)
    distances[s] = std::max<std::uint64_t>(counts.distances[s], 1);
  HuffmanLengths(literals.data(), 286, 15, code.literal_length.data());
  HuffmanLengths(distances.data(), 30, 15, code.distance_length.data());
  AssignCodes(code.literal_length, code.literal_code, 286);
  AssignCodes(code.distance_length, code.distance_code, 30);

  // The lengths in one sequence, as runs: symbol 16 repeats the last length 3 to 6 times (2 extra
  // bits); 17 and 18 are 3 to 10 and 11 to 138 zeros (3 and 7 extra bits).
  std::vector<std::uint8_t> all(code.literal_length.begin(), code.literal_length.begin() + 286);
  all.insert(all.end(), code.distance_length.begin(), code.distance_length.end());
  struct Run {
    std::uint8_t symbol, extra_bits;
    std::uint8_t extra;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t same = 1;
    while (i + same < all.size() && all[i + same] == all[i]) ++same;
    if (all[i] == 0 && same >= 3) {
      const std::size_t take = std::min<std::size_t>(same, 138);
      if (take >= 11) {
        runs.push_back({18, 7, static_cast<std::uint8_t>(take - 11)});
      } else {
        runs.push_back({17, 3, static_cast<std::uint8_t>(take - 3)});
      }
      i += take;
      continue;
    }
    runs.push_back({all[i], 0, 0});
    std::size_t left = same - 1;
    i += 1;
    while (all[i - 1] != 0 && left >= 3) {
      const std::size_t take = std::min<std::size_t>(left, 6);
      runs.push_back({16, 2, static_cast<std::uint8_t>(take - 3)});
      left -= take;
      i += take;
    }
    for (; left > 0 && all[i - 1] != 0; --left, ++i) runs.push_back({all[i], 0, 0});
  }
  std::array<std::uint64_t, 19> run_counts{};
  for (const Run& run : runs) ++run_counts[run.symbol];
  std::array<std::uint8_t, 19> run_lengths{};
  std::array<std::uint16_t, 19> run_codes{};
  HuffmanLengths(run_counts.data(), 19, 7, run_lengths.data());
  AssignCodes(run_lengths, run_codes, 19);
  std::size_t written = 19;
  while (written > 4 && run_lengths[kCodeLengthOrder[written - 1]] == 0) --written;

  const auto put = [&](std::uint32_t value, unsigned bits) {
    code.header_values.push_back(value);
    code.header_lengths.push_back(static_cast<std::uint8_t>(bits));
    code.header_bits += bits;
  };
  put(286 - 257, 5);
  put(30 - 1, 5);
  put(static_cast<std::uint32_t>(written - 4), 4);
  for (std::size_t k = 0; k < written; ++k) put(run_lengths[kCodeLengthOrder[k]], 3);
  for (const Run& run : runs) {
    put(run_codes[run.symbol], run_lengths[run.symbol]);
    if (run.extra_bits > 0) put(run.extra, run.extra_bits);
  }
  return code;
}

// The code made once per process from the counts of a representative set of symbols.
const Code& Counted() {
  static const Code code = CountedCode(png_code::kRepresentative);
  return code;
}

// The bits of a block's tokens in a code, its header included.
std::uint64_t BlockBits(const Code& code, const std::uint32_t* literals,
                        const std::uint32_t* distances, std::uint64_t extra_bits) {
  std::uint64_t bits = code.header_bits + extra_bits + code.literal_length[kEndOfBlock];
  for (std::size_t s = 0; s < 286; ++s) bits += std::uint64_t{literals[s]} * code.literal_length[s];
  for (std::size_t s = 0; s < 30; ++s)
    bits += std::uint64_t{distances[s]} * code.distance_length[s];
  return bits;
}

// Writes bits, the first lowest, into bytes at `at`.
struct BitWriter {
  std::uint64_t& bits;
  int& count;
  std::uint8_t* at;

  void Put(std::uint32_t value, int n) {
    bits |= std::uint64_t{value} << count;
    count += n;
    if (count >= 32) {
      for (int i = 0; i < 4; ++i) *at++ = static_cast<std::uint8_t>(bits >> (8 * i));
      bits >>= 32;
      count -= 32;
    }
  }
};

std::size_t MatchLength(const std::uint8_t* here, const std::uint8_t* earlier, std::size_t most) {
  std::size_t n = 0;
  while (n + 8 <= most) {
    std::uint64_t a, b;
    std::memcpy(&a, here + n, 8);
    std::memcpy(&b, earlier + n, 8);
    if (a != b) {
      if constexpr (std::endian::native == std::endian::little) {
        return n + static_cast<std::size_t>(std::countr_zero(a ^ b)) / 8;
      } else {
        break;
      }
    }
    n += 8;
  }
  while (n < most && here[n] == earlier[n]) ++n;
  return n;
}

}  // namespace

PngRows::PngRows(std::size_t row_bytes, std::size_t rows, std::vector<std::uint8_t>& out)
    : row_bytes_(row_bytes), stride_(row_bytes + 1), out_(out) {
  // Room for the whole stream, or for the window, the bytes still to code and a piece.
  const std::size_t stream = rows * stride_;
  stream_bytes_ = stream;
  buffer_size_ = std::min(stream, kWindow + kMaxRepeat + std::max(kPieceBytes, stride_));
  buffer_.reset(new std::uint8_t[buffer_size_]);
  above_.resize(row_bytes_);
  // A table of about one entry for every two bytes of the image, from 256 to 16,384 entries.
  const std::size_t bytes = std::min<std::size_t>(stream, std::size_t{1} << 15);
  table_bits_ = std::clamp(static_cast<int>(std::bit_width(bytes)) - 1, 8, 14);
  table_.assign(std::size_t{1} << table_bits_, 0);
  tokens_.reserve(std::min(kBlockTokens, stream + 1));
  // The zlib header: deflate with a 32 KiB window, the fastest level, no dictionary.
  out_.push_back(0x78);
  out_.push_back(0x01);
}

void PngRows::Take() {
  const std::uint8_t* bits = Next();
  if (have_above_ && std::memcmp(bits, above_.data(), row_bytes_) == 0) {
    TakeRepeat();
    return;
  }
  std::uint8_t* row = buffer_.get() + (end_ - base_);
  row[0] = kFilterNone;
  std::memcpy(above_.data(), bits, row_bytes_);
  Checksum(row, stride_);
  Advance();
}

void PngRows::TakeRepeat() {
  std::uint8_t* row = buffer_.get() + (end_ - base_);
  row[0] = kFilterUp;
  std::memset(row + 1, 0, row_bytes_);
  // The checksum of the filter byte and the zeros after it.
  adler_a_ = (adler_a_ + kFilterUp) % kAdlerModulus;
  adler_b_ = (adler_b_ + adler_a_) % kAdlerModulus;
  adler_b_ = static_cast<std::uint32_t>(
      (adler_b_ + std::uint64_t{row_bytes_ % kAdlerModulus} * adler_a_) % kAdlerModulus);
  Advance();
}

void PngRows::Advance() {
  have_above_ = true;
  end_ += stride_;
  // What can be matched in full is coded now; the last longest repeat's worth waits for more.
  if (end_ - coded_ > kMaxRepeat) CodeUpTo(end_ - kMaxRepeat);
  // Room for the next row: the window before what is still to code moved to the front.
  if (end_ - base_ + stride_ > buffer_size_ && end_ < stream_bytes_) {
    const std::uint64_t keep = std::min<std::uint64_t>(coded_ - base_, kWindow);
    const std::uint64_t from = coded_ - keep;
    std::memmove(buffer_.get(), buffer_.get() + (from - base_),
                 static_cast<std::size_t>(end_ - from));
    base_ = from;
  }
}

void PngRows::Checksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t a = adler_a_, b = adler_b_;
  while (count > 0) {
    const std::size_t run = std::min(count, kAdlerRun);
    for (std::size_t i = 0; i < run; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kAdlerModulus;
    b %= kAdlerModulus;
    bytes += run;
    count -= run;
  }
  adler_a_ = a;
  adler_b_ = b;
}

// Codes the stream's bytes from coded_ up to `until`, each place matched against the window
// before it: the longest of the repeat last used, the run of the byte before, the row above, and
// the last place with the same four bytes; a repeat may reach past `until`, never past end_.
void PngRows::CodeUpTo(std::uint64_t until) {
  const std::uint8_t* bytes = buffer_.get();
  const std::size_t end = static_cast<std::size_t>(end_ - base_);
  const std::size_t stop = static_cast<std::size_t>(until - base_);
  const unsigned shift = 32u - static_cast<unsigned>(table_bits_);
  std::size_t i = static_cast<std::size_t>(coded_ - base_);
  while (i < stop) {
    const std::size_t most = std::min(kMaxRepeat, end - i);
    if (most < 4) {
      Literal(bytes[i]);
      ++i;
      continue;
    }
    // How far back the stream reaches from here: no farther than its start or the window.
    const std::uint64_t reach = std::min<std::uint64_t>(base_ + i, kWindow);
    std::uint32_t four;
    std::memcpy(&four, bytes + i, 4);
    std::size_t best = 0, best_distance = 0;
    // A place is measured only if its first four bytes are these.
    const auto consider = [&](std::size_t distance) {
      if (distance == 0 || distance > reach) return;
      std::uint32_t there;
      std::memcpy(&there, bytes + i - distance, 4);
      if (there != four) return;
      const std::size_t n = 4 + MatchLength(bytes + i + 4, bytes + i + 4 - distance, most - 4);
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    };
    consider(last_distance_);
    if (best < most) consider(1);
    if (best < most) consider(stride_);
    const std::size_t slot = (four * 2654435761u) >> shift;
    const auto position = static_cast<std::uint16_t>(base_ + i);
    const std::uint16_t earlier = table_[slot];
    table_[slot] = position;
    if (best < most) consider(static_cast<std::uint16_t>(position - earlier));
    if (best > 0) {
      Repeat(best, best_distance);
      last_distance_ = best_distance;
      i += best;
    } else {
      Literal(bytes[i]);
      ++i;
    }
  }
  coded_ = base_ + i;
}

void PngRows::Literal(std::uint8_t byte) {
  tokens_.push_back({byte, 0});
  ++literal_counts_[byte];
  if (tokens_.size() == kBlockTokens) FlushBlock(false);
}

void PngRows::Repeat(std::size_t length, std::size_t distance) {
  tokens_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
  const std::size_t length_code = kLengthCode[length];
  const std::size_t distance_code = DistanceCode(distance);
  ++literal_counts_[257 + length_code];
  ++distance_counts_[distance_code];
  extra_bits_ += kLengthExtra[length_code] + kDistanceExtra[distance_code];
  if (tokens_.size() == kBlockTokens) FlushBlock(false);
}

void PngRows::FlushBlock(bool last) {
  if (tally_ != nullptr) {
    for (std::size_t s = 0; s < 286; ++s) tally_->literals[s] += literal_counts_[s];
    for (std::size_t s = 0; s < 30; ++s) tally_->distances[s] += distance_counts_[s];
  }
  // The shorter of the fixed code and the counted one.
  const bool counted = BlockBits(Counted(), literal_counts_, distance_counts_, extra_bits_) <
                       BlockBits(Fixed(), literal_counts_, distance_counts_, extra_bits_);
  const Code& code = counted ? Counted() : Fixed();
  // Every token at most 15 + 5 + 15 + 13 bits, the header and the end of the block besides.
  const std::size_t room = tokens_.size() * 6 + code.header_values.size() * 4 + 16;
  const std::size_t start = out_.size();
  out_.resize(start + room);
  BitWriter writer{bits_, bit_count_, out_.data() + start};
  writer.Put((last ? 1u : 0u) | (counted ? 2u : 1u) << 1, 3);
  for (std::size_t k = 0; k < code.header_values.size(); ++k) {
    writer.Put(code.header_values[k], code.header_lengths[k]);
  }
  for (const Token& token : tokens_) {
    if (token.distance == 0) {
      writer.Put(code.literal_code[token.length], code.literal_length[token.length]);
      continue;
    }
    const std::size_t l = kLengthCode[token.length];
    writer.Put(code.literal_code[257 + l], code.literal_length[257 + l]);
    if (kLengthExtra[l] > 0) writer.Put(token.length - kLengthBase[l], kLengthExtra[l]);
    const std::size_t d = DistanceCode(token.distance);
    writer.Put(code.distance_code[d], code.distance_length[d]);
    if (kDistanceExtra[d] > 0) writer.Put(token.distance - kDistanceBase[d], kDistanceExtra[d]);
  }
  writer.Put(code.literal_code[kEndOfBlock], code.literal_length[kEndOfBlock]);
  out_.resize(static_cast<std::size_t>(writer.at - out_.data()));
  tokens_.clear();
  std::fill(std::begin(literal_counts_), std::end(literal_counts_), 0u);
  std::fill(std::begin(distance_counts_), std::end(distance_counts_), 0u);
  extra_bits_ = 0;
}

void PngRows::Finish() {
  CodeUpTo(end_);
  FlushBlock(true);
  // The last bits to a whole byte, then the checksum, the most significant byte first.
  while (bit_count_ > 0) {
    out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ >>= 8;
    bit_count_ = std::max(bit_count_ - 8, 0);
  }
  bits_ = 0;
  const std::uint32_t adler = adler_b_ << 16 | adler_a_;
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(adler >> (24 - 8 * i)));
}

}  // namespace stripemark::bitmap
