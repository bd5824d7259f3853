// Eight dots of a Bitmap's row (a byte each, 0 black) packed into one byte of bits, 1 for black,
// as the one-bit formats take them: the first dot in the top bit (ZPL's graphic fields, PDF's image
// masks) or in the lowest.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stripemark/stripemark.h"

namespace stripemark::library {

enum class FirstDot { kTopBit, kLowestBit };

// The bits of the eight dots at `dots`.
template <FirstDot first>
std::uint8_t PackEightDots(const std::uint8_t* dots) {
  if constexpr (std::endian::native == std::endian::little) {
    // Each byte's top bit set when it is not 0 (not black), then those of the black ones gathered
    // into one byte by a multiplication whose partial products do not overlap.
    std::uint64_t eight;
    std::memcpy(&eight, dots, sizeof eight);
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const std::uint64_t not_black = (((eight & kLow) + kLow) | eight) & kHigh;
    const std::uint64_t black = (~not_black & kHigh) >> 7;
    constexpr std::uint64_t kGather =
        first == FirstDot::kTopBit ? 0x8040201008040201ull : 0x0102040810204080ull;
    return static_cast<std::uint8_t>((black * kGather) >> 56);
  } else {
    unsigned value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const unsigned one = dots[bit] == Bitmap::kBlack ? 1u : 0u;
      value |= first == FirstDot::kTopBit ? one << (7 - bit) : one << bit;
    }
    return static_cast<std::uint8_t>(value);
  }
}

// True when the eight dots at `dots` are all white.
inline bool EightWhite(const std::uint8_t* dots) {
  static_assert(Bitmap::kWhite == 0xFF);
  std::uint64_t eight;
  std::memcpy(&eight, dots, sizeof eight);
  return eight == ~std::uint64_t{0};
}

// Each byte's bits in the other order, the top bit last.
inline constexpr auto kBitsReversed = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned value = 0;
    for (int bit = 0; bit < 8; ++bit) value |= ((byte >> bit) & 1u) << (7 - bit);
    reversed[byte] = static_cast<std::uint8_t>(value);
  }
  return reversed;
}();

// The `width` dots at `dots` packed into (width + 7) / 8 bytes at `bytes`, 1 for black, the
// first dot of each byte at its top bit; the bits past the width that fill the last byte are 0.
inline void PackRowTopBitFirst(const std::uint8_t* dots, std::size_t width, std::uint8_t* bytes) {
  const std::size_t whole = width / 8;
  std::size_t n = 0;
#if defined(__SSE2__)
  // Sixteen dots at a time: a bit of each black one (its first in the lowest), each byte's bits
  // then turned round.
  const __m128i black = _mm_set1_epi8(static_cast<char>(Bitmap::kBlack));
  for (; n + 2 <= whole; n += 2) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dots + 8 * n));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, black)));
    bytes[n] = kBitsReversed[bits & 0xFFu];
    bytes[n + 1] = kBitsReversed[bits >> 8];
  }
#endif
  for (; n < whole; ++n) {
    const std::uint8_t* eight = dots + 8 * n;
    bytes[n] = EightWhite(eight) ? 0 : PackEightDots<FirstDot::kTopBit>(eight);
  }
  if (whole * 8 < width) {
    unsigned value = 0;
    for (std::size_t x = whole * 8; x < whole * 8 + 8; ++x) {
      value = value << 1 | (x < width && dots[x] == Bitmap::kBlack ? 1u : 0u);
    }
    bytes[whole] = static_cast<std::uint8_t>(value);
  }
}

}  // namespace stripemark::library
