#include "bitmap/png_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stripemark::bitmap {
namespace {

constexpr std::size_t kWindow = 32768;  // the farthest a repeat reaches back
// The longest repeat deflate has (the shortest it has is 3 bytes; the compressor makes none
// shorter than 4, which a hash of four bytes finds).
constexpr std::size_t kMaxRepeat = 258;
// A block ends after this many tokens, so that the tokens take bounded memory.
constexpr std::size_t kBlockTokens = 16384;
// The stream's bytes are coded once this many more than a longest repeat wait for it.
constexpr std::size_t kCodeBatch = 4096;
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
// bit-reversed as deflate writes them, the first bit lowest; and the header that describes it (the
// bits after the block's first three; none for the fixed code).
// (A block's own code is made without clearing what it never reads: the codes of symbols of
// length 0, and the entries past header_entries.)
struct Code {
  std::array<std::uint16_t, 288> literal_code;
  std::array<std::uint8_t, 288> literal_length;
  std::array<std::uint16_t, 30> distance_code;
  std::array<std::uint8_t, 30> distance_length;
  // Three counts, 19 lengths and at most two entries a length of 316.
  // (Only the first header_entries are ever written or read.)
  std::array<std::uint32_t, 3 + 19 + 2 * 316> header_values;
  std::array<std::uint8_t, 3 + 19 + 2 * 316> header_lengths;
  std::size_t header_entries = 0;
  std::uint64_t header_bits = 0;
};

// Every byte with its bits the other way round.
constexpr std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned k = 0; k < 8; ++k) r |= ((b >> k) & 1u) << (7 - k);
    reversed[b] = static_cast<std::uint8_t>(r);
  }
  return reversed;
}();

// The symbols of an alphabet (at most 288) that a block uses, in their order.
struct Used {
  std::array<std::uint16_t, 288> symbols;
  std::size_t count = 0;
};

// The symbols of the first `n` counts that are not 0.
Used UsedOf(const std::uint32_t* counts, std::size_t n) {
  Used used;
  std::size_t s = 0;
  // Eight at a time where they are all 0 (most literals are never used).
  for (; s + 8 <= n; s += 8) {
    const std::uint32_t any = counts[s] | counts[s + 1] | counts[s + 2] | counts[s + 3] |
                              counts[s + 4] | counts[s + 5] | counts[s + 6] | counts[s + 7];
    if (any == 0) continue;
    for (std::size_t t = s; t < s + 8; ++t) {
      used.symbols[used.count] = static_cast<std::uint16_t>(t);
      used.count += counts[t] != 0 ? 1 : 0;
    }
  }
  for (; s < n; ++s) {
    used.symbols[used.count] = static_cast<std::uint16_t>(s);
    used.count += counts[s] != 0 ? 1 : 0;
  }
  return used;
}

// Every symbol of an alphabet of `n`.
Used AllOf(std::size_t n) {
  Used used;
  for (std::size_t s = 0; s < n; ++s) used.symbols[used.count++] = static_cast<std::uint16_t>(s);
  return used;
}

// The canonical codes of the code lengths (each at most 15) of the `used` symbols (any other has
// length 0, and no code), bit-reversed.
template <std::size_t N>
void AssignCodes(const std::array<std::uint8_t, N>& lengths, std::array<std::uint16_t, N>& codes,
                 const Used& used) {
  std::array<std::uint16_t, 16> of_length{};
  for (std::size_t k = 0; k < used.count; ++k) ++of_length[lengths[used.symbols[k]]];
  of_length[0] = 0;
  std::array<std::uint16_t, 16> next{};
  unsigned code = 0;
  for (std::size_t bits = 1; bits < 16; ++bits) {
    code = (code + of_length[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t k = 0; k < used.count; ++k) {
    const std::size_t s = used.symbols[k];
    const unsigned n = lengths[s];
    if (n == 0) continue;
    const unsigned c = next[n]++;
    const unsigned reversed = (kReversed[c & 0xFF] << 8 | kReversed[c >> 8]) >> (16 - n);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// The fixed code of deflate's block type 1, made once per process.
const Code& Fixed() {
  static const Code code = [] {
    Code fixed{};
    for (std::size_t s = 0; s < 288; ++s) {
      fixed.literal_length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    }
    fixed.distance_length.fill(5);
    AssignCodes(fixed.literal_length, fixed.literal_code, AllOf(288));
    AssignCodes(fixed.distance_length, fixed.distance_code, AllOf(30));
    return fixed;
  }();
  return code;
}

// The lengths of a Huffman code of the counts of `n` symbols (at most 288), none longer than
// `limit`, 0 for a symbol counted 0 (a lone symbol takes 1 bit). The symbols are sorted by count,
// joined two at a time from two queues (the joins come out in order), and where the code comes
// out too deep, leaves are moved up until it fits, still complete.
// (`used` names the symbols counted more than 0.)
void HuffmanLengths(const std::uint32_t* counts, const Used& used, std::size_t n, unsigned limit,
                    std::uint8_t* lengths) {
  std::array<std::uint64_t, 288> leaf;  // count << 16 | symbol, the lightest first
  const std::size_t m = used.count;
  std::fill_n(lengths, n, std::uint8_t{0});
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t s = used.symbols[k];
    leaf[k] = std::uint64_t{counts[s]} << 16 | s;
  }
  if (m == 0) return;
  if (m == 1) {
    lengths[leaf[0] & 0xFFFF] = 1;
    return;
  }
  // Sorted four bits of the counts at a time, the lowest first, each pass keeping the order of
  // equal digits, so that equal counts stay in the order of their symbols.
  std::uint32_t largest = 0;
  for (std::size_t k = 0; k < m; ++k) largest |= counts[used.symbols[k]];
  std::array<std::uint64_t, 288> other;
  std::uint64_t* from = leaf.data();
  std::uint64_t* to = other.data();
  for (unsigned shift = 16; shift < 48 && (largest >> (shift - 16)) != 0; shift += 4) {
    std::array<std::uint16_t, 17> start{};
    for (std::size_t k = 0; k < m; ++k) ++start[((from[k] >> shift) & 0xF) + 1];
    for (std::size_t b = 1; b < 16; ++b)
      start[b] = static_cast<std::uint16_t>(start[b] + start[b - 1]);
    for (std::size_t k = 0; k < m; ++k) to[start[(from[k] >> shift) & 0xF]++] = from[k];
    std::swap(from, to);
  }
  if (from != leaf.data()) std::copy_n(from, m, leaf.data());
  // Nodes 0 to m - 1 are the leaves, m onwards the joins; each node's parent.
  std::array<std::uint64_t, 288> join;  // the joins' weights
  std::array<std::uint16_t, 2 * 288> parent;
  std::size_t next_leaf = 0, next_join = 0, joins = 0;
  const auto take = [&]() -> std::size_t {
    if (next_leaf < m && (next_join == joins || (leaf[next_leaf] >> 16) <= join[next_join])) {
      return next_leaf++;
    }
    return m + next_join++;
  };
  const auto weight = [&](std::size_t node) {
    return node < m ? leaf[node] >> 16 : join[node - m];
  };
  while (joins < m - 1) {
    const std::size_t a = take(), b = take();
    join[joins] = weight(a) + weight(b);
    parent[a] = parent[b] = static_cast<std::uint16_t>(m + joins);
    ++joins;
  }
  // Depths from the root (the last join) down: a join's parent comes after it.
  std::array<std::uint8_t, 2 * 288> depth;
  depth[m + joins - 1] = 0;
  for (std::size_t j = m + joins - 1; j-- > m;)
    depth[j] = static_cast<std::uint8_t>(depth[parent[j]] + 1);
  std::array<std::uint16_t, 33> of_length{};
  // Too deep: as zlib does, each leaf past the limit is brought to it, and for every two of them
  // a leaf above the limit goes one level down, making room for them beside it.
  std::size_t over = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const unsigned d = depth[parent[k]] + 1u;
    ++of_length[std::min(d, limit)];
    over += d > limit ? 1 : 0;
  }
  while (over > 0) {
    unsigned bits = limit - 1;
    while (of_length[bits] == 0) --bits;
    --of_length[bits];
    of_length[bits + 1] += 2;
    --of_length[limit];
    over = over >= 2 ? over - 2 : 0;
  }
  // The lengths dealt out again, the longest to the lightest.
  std::size_t k = 0;
  for (unsigned bits = limit; bits > 0; --bits) {
    for (unsigned c = of_length[bits]; c > 0; --c)
      lengths[leaf[k++] & 0xFFFF] = static_cast<std::uint8_t>(bits);
  }
}

// The order the code length code's lengths are written in.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// The block's own code, from its counts, and its header: the lengths of the literal and length
// codes up to the last used and of the distance codes up to the last used, as runs (symbol 16
// repeats the last length 3 to 6 times, 17 and 18 are 3 to 10 and 11 to 138 zeros), coded by a
// code of their own whose lengths come first.
// (`used_literals` and `used_distances` name the symbols counted more than 0.)
void MakeCode(const std::uint32_t* literals, const Used& used_literals,
              const std::uint32_t* distances, const Used& used_distances, Code& code) {
  HuffmanLengths(literals, used_literals, 286, 15, code.literal_length.data());
  HuffmanLengths(distances, used_distances, 30, 15, code.distance_length.data());
  AssignCodes(code.literal_length, code.literal_code, used_literals);
  AssignCodes(code.distance_length, code.distance_code, used_distances);
  std::size_t literal_count = 286, distance_count = 30;
  while (literal_count > 257 && code.literal_length[literal_count - 1] == 0) --literal_count;
  while (distance_count > 1 && code.distance_length[distance_count - 1] == 0) --distance_count;

  std::array<std::uint8_t, 316> all;
  std::copy_n(code.literal_length.begin(), literal_count, all.begin());
  std::copy_n(code.distance_length.begin(), distance_count, all.begin() + literal_count);
  const std::size_t total = literal_count + distance_count;
  struct Run {
    std::uint8_t symbol, extra_bits, extra;
  };
  std::array<Run, 316> runs;
  std::size_t run_count = 0;
  for (std::size_t i = 0; i < total;) {
    std::size_t same = 1;
    // Eight lengths at a time, then one.
    const std::uint64_t eight = all[i] * 0x0101010101010101u;
    while (i + same + 8 <= total) {
      std::uint64_t next;
      std::memcpy(&next, all.data() + i + same, 8);
      if (next != eight) break;
      same += 8;
    }
    while (i + same < total && all[i + same] == all[i]) ++same;
    if (all[i] == 0 && same >= 3) {
      const std::size_t take = std::min<std::size_t>(same, 138);
      runs[run_count++] = take >= 11 ? Run{18, 7, static_cast<std::uint8_t>(take - 11)}
                                     : Run{17, 3, static_cast<std::uint8_t>(take - 3)};
      i += take;
      continue;
    }
    runs[run_count++] = {all[i], 0, 0};
    ++i;
    std::size_t left = same - 1;
    if (all[i - 1] != 0) {
      while (left >= 3) {
        const std::size_t take = std::min<std::size_t>(left, 6);
        runs[run_count++] = {16, 2, static_cast<std::uint8_t>(take - 3)};
        left -= take;
        i += take;
      }
    }
    for (; left > 0; --left, ++i) runs[run_count++] = {all[i], 0, 0};
  }
  std::array<std::uint32_t, 19> run_counts{};
  for (std::size_t r = 0; r < run_count; ++r) ++run_counts[runs[r].symbol];
  std::array<std::uint8_t, 19> run_lengths{};
  std::array<std::uint16_t, 19> run_codes{};
  const Used used_runs = UsedOf(run_counts.data(), 19);
  HuffmanLengths(run_counts.data(), used_runs, 19, 7, run_lengths.data());
  AssignCodes(run_lengths, run_codes, used_runs);
  std::size_t written = 19;
  while (written > 4 && run_lengths[kCodeLengthOrder[written - 1]] == 0) --written;

  code.header_entries = 0;
  code.header_bits = 0;
  const auto put = [&](std::uint32_t value, unsigned bits) {
    code.header_values[code.header_entries] = value;
    code.header_lengths[code.header_entries++] = static_cast<std::uint8_t>(bits);
    code.header_bits += bits;
  };
  put(static_cast<std::uint32_t>(literal_count - 257), 5);
  put(static_cast<std::uint32_t>(distance_count - 1), 5);
  put(static_cast<std::uint32_t>(written - 4), 4);
  for (std::size_t k = 0; k < written; ++k) put(run_lengths[kCodeLengthOrder[k]], 3);
  for (std::size_t r = 0; r < run_count; ++r) {
    put(run_codes[runs[r].symbol], run_lengths[runs[r].symbol]);
    if (runs[r].extra_bits > 0) put(runs[r].extra, runs[r].extra_bits);
  }
}

// The bits of a block's tokens in a code, its header included (`used_literals` and
// `used_distances` name the symbols counted more than 0).
std::uint64_t BlockBits(const Code& code, const std::uint32_t* literals, const Used& used_literals,
                        const std::uint32_t* distances, const Used& used_distances,
                        std::uint64_t extra_bits) {
  std::uint64_t bits = code.header_bits + extra_bits;
  for (std::size_t k = 0; k < used_literals.count; ++k) {
    const std::size_t s = used_literals.symbols[k];
    bits += std::uint64_t{literals[s]} * code.literal_length[s];
  }
  for (std::size_t k = 0; k < used_distances.count; ++k) {
    const std::size_t s = used_distances.symbols[k];
    bits += std::uint64_t{distances[s]} * code.distance_length[s];
  }
  return bits;
}

// Writes bits, the first lowest, into bytes at `at` (which has room for 8 bytes more than it
// keeps): at most 32 at a time. Every call stores eight bytes and moves on by the whole bytes
// among them, so that no branch depends on the bits; fewer than 8 bits wait in `bits`. (The bits
// are kept in the writer, not in the stream's members, which the stores could otherwise reach.)
struct BitWriter {
  std::uint64_t bits;
  int count;
  std::uint8_t* at;

  void Put(std::uint32_t value, int n) {
    bits |= std::uint64_t{value} << count;
    count += n;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &bits, 8);
    } else {
      for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    at += count >> 3;
    bits >>= count & ~7;
    count &= 7;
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
  buffer_size_ =
      std::min(stream, kWindow + kMaxRepeat + kCodeBatch + std::max(kPieceBytes, stride_));
  buffer_.reset(new std::uint8_t[buffer_size_]);
  above_.resize(row_bytes_);
  // A table of about one entry for every two bytes of the image, from 256 to 16,384 entries.
  const std::size_t bytes = std::min<std::size_t>(stream, std::size_t{1} << 15);
  table_bits_ = std::clamp(static_cast<int>(std::bit_width(bytes)) - 1, 8, 14);
  table_.assign(std::size_t{1} << table_bits_, 0);
  // A token stands for one byte at least.
  tokens_.reset(new Token[std::min(kBlockTokens, stream + 1)]);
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
  Advance();
}

void PngRows::TakeRepeat() {
  std::uint8_t* row = buffer_.get() + (end_ - base_);
  row[0] = kFilterUp;
  std::memset(row + 1, 0, row_bytes_);
  Advance();
}

void PngRows::Advance() {
  have_above_ = true;
  end_ += stride_;
  // What can be matched in full is coded a batch at a time; the last longest repeat's worth waits
  // for more.
  if (end_ - coded_ > kMaxRepeat + kCodeBatch) CodeUpTo(end_ - kMaxRepeat);
  // Room for the next row: the window before what is still to code moved to the front.
  if (end_ - base_ + stride_ > buffer_size_ && end_ < stream_bytes_) {
    Checksum();
    const std::uint64_t keep = std::min<std::uint64_t>(coded_ - base_, kWindow);
    const std::uint64_t from = coded_ - keep;
    std::memmove(buffer_.get(), buffer_.get() + (from - base_),
                 static_cast<std::size_t>(end_ - from));
    base_ = from;
  }
}

// The sums of a run are taken 16 bytes at a time where SSE2 is: over a piece, the first sum grows
// by its bytes, the second by 16 times the first as it was and each byte weighted by how many of
// the 16 come at or after it.
void PngRows::Checksum() {
  const std::uint8_t* bytes = buffer_.get() + (summed_ - base_);
  std::size_t count = static_cast<std::size_t>(end_ - summed_);
  summed_ = end_;
  std::uint32_t a = adler_a_, b = adler_b_;
  while (count > 0) {
    const std::size_t run = std::min(count, kAdlerRun);
    std::size_t i = 0;
#if defined(__SSE2__)
    if (run >= 16) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i first_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i last_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      // The pieces' sums so far, those sums added up once a piece, and the weighted sums.
      __m128i sums = zero, earlier = zero, weighted = zero;
      const std::size_t pieces = run / 16;
      for (std::size_t k = 0; k < pieces; ++k) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        earlier = _mm_add_epi32(earlier, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(piece, zero));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(piece, zero), first_weights));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(piece, zero), last_weights));
      }
      const auto total = [](__m128i v) {
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      };
      const std::uint64_t sum = total(sums);
      b = static_cast<std::uint32_t>(
          (b + 16 * (pieces * std::uint64_t{a} + total(earlier)) + total(weighted)) %
          kAdlerModulus);
      a = static_cast<std::uint32_t>((a + sum) % kAdlerModulus);
      i = 16 * pieces;
    }
#endif
    for (; i < run; ++i) {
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

inline void PngRows::Literal(std::uint8_t byte) {
  tokens_[token_count_++] = {byte, 0};
  ++literal_counts_[byte];
  if (token_count_ == kBlockTokens) FlushBlock(false);
}

inline void PngRows::Repeat(std::size_t length, std::size_t distance) {
  tokens_[token_count_++] = {static_cast<std::uint16_t>(length),
                             static_cast<std::uint16_t>(distance)};
  const std::size_t length_code = kLengthCode[length];
  const std::size_t distance_code = DistanceCode(distance);
  ++literal_counts_[257 + length_code];
  ++distance_counts_[distance_code];
  extra_bits_ += kLengthExtra[length_code] + kDistanceExtra[distance_code];
  if (token_count_ == kBlockTokens) FlushBlock(false);
}

// Codes the stream's bytes from coded_ up to `until`, each place matched against the window
// before it: the longest of the repeat last used, the run of the byte before, the row above, and
// the last place with the same four bytes; a repeat may reach past `until`, never past end_.
void PngRows::CodeUpTo(std::uint64_t until) {
  const std::uint8_t* bytes = buffer_.get();
  const std::size_t end = static_cast<std::size_t>(end_ - base_);
  const std::size_t stop = static_cast<std::size_t>(until - base_);
  const unsigned shift = 32u - static_cast<unsigned>(table_bits_);
  std::uint16_t* table = table_.data();
  const std::size_t stride = stride_;
  std::size_t last = last_distance_;
  std::size_t i = static_cast<std::size_t>(coded_ - base_);
  while (i < stop) {
    const std::size_t most = std::min(kMaxRepeat, end - i);
    if (most < 4) {
      Literal(bytes[i]);
      ++i;
      continue;
    }
    // How far back the stream reaches from here: no farther than its start or the window.
    const std::size_t reach = static_cast<std::size_t>(std::min<std::uint64_t>(base_ + i, kWindow));
    const std::uint8_t* here = bytes + i;
    std::uint32_t four;
    std::memcpy(&four, here, 4);
    std::size_t best = 0, best_distance = 0;
    // A place is measured only if its first four bytes are these; a place measured once is not
    // measured again.
    const auto consider = [&](std::size_t distance) {
      if (distance - 1 >= reach) return;  // (0 too)
      std::uint32_t there;
      std::memcpy(&there, here - distance, 4);
      if (there != four) return;
      const std::size_t n = 4 + MatchLength(here + 4, here + 4 - distance, most - 4);
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    };
    consider(last);
    if (best < most && last != 1) consider(1);
    if (best < most && last != stride) consider(stride);
    const std::size_t slot = (four * 2654435761u) >> shift;
    const auto position = static_cast<std::uint16_t>(base_ + i);
    const std::uint16_t earlier = table[slot];
    table[slot] = position;
    if (best < most) consider(static_cast<std::uint16_t>(position - earlier));
    if (best > 0) {
      Repeat(best, best_distance);
      last = best_distance;
      i += best;
    } else {
      Literal(*here);
      ++i;
    }
  }
  last_distance_ = last;
  coded_ = base_ + i;
}

void PngRows::FlushBlock(bool last) {
  // The shorter of the fixed code and the block's own (the end of the block counted in both).
  ++literal_counts_[kEndOfBlock];
  Code own;
  const Used literals = UsedOf(literal_counts_, 286);
  const Used distances = UsedOf(distance_counts_, 30);
  MakeCode(literal_counts_, literals, distance_counts_, distances, own);
  const bool dynamic =
      BlockBits(own, literal_counts_, literals, distance_counts_, distances, extra_bits_) <
      BlockBits(Fixed(), literal_counts_, literals, distance_counts_, distances, extra_bits_);
  const Code& code = dynamic ? own : Fixed();
  // Every token at most 15 + 5 + 15 + 13 bits, the header and the end of the block besides.
  const std::size_t room = token_count_ * 6 + code.header_entries * 2 + 24;
  const std::size_t start = out_.size();
  out_.resize(start + room);
  BitWriter writer{bits_, bit_count_, out_.data() + start};
  writer.Put((last ? 1u : 0u) | (dynamic ? 2u : 1u) << 1, 3);
  for (std::size_t k = 0; k < code.header_entries; ++k) {
    writer.Put(code.header_values[k], code.header_lengths[k]);
  }
  for (const Token& token : std::span(tokens_.get(), token_count_)) {
    if (token.distance == 0) {
      writer.Put(code.literal_code[token.length], code.literal_length[token.length]);
      continue;
    }
    // Each code with its extra bits after it: at most 15 + 5 and 15 + 13 bits.
    const std::size_t l = kLengthCode[token.length];
    const unsigned length_bits = code.literal_length[257 + l];
    writer.Put(code.literal_code[257 + l] | unsigned(token.length - kLengthBase[l]) << length_bits,
               static_cast<int>(length_bits + kLengthExtra[l]));
    const std::size_t d = DistanceCode(token.distance);
    const unsigned distance_bits = code.distance_length[d];
    writer.Put(code.distance_code[d] | unsigned(token.distance - kDistanceBase[d]) << distance_bits,
               static_cast<int>(distance_bits + kDistanceExtra[d]));
  }
  writer.Put(code.literal_code[kEndOfBlock], code.literal_length[kEndOfBlock]);
  out_.resize(static_cast<std::size_t>(writer.at - out_.data()));
  bits_ = writer.bits;
  bit_count_ = writer.count;
  token_count_ = 0;
  std::fill(std::begin(literal_counts_), std::end(literal_counts_), 0u);
  std::fill(std::begin(distance_counts_), std::end(distance_counts_), 0u);
  extra_bits_ = 0;
}

void PngRows::Finish() {
  Checksum();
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
