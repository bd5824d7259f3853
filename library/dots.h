// Eight dots of a Bitmap's row (a byte each, 0 black) packed into one byte of bits, 1 for black,
// as the one-bit formats take them: the first dot in the top bit (ZPL's graphic fields, PDF's image
// masks) or in the lowest.
#pragma once

#include <bit>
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

}  // namespace stripemark::library
