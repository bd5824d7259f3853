// The Code 128 pattern table: for every symbol value 0..105, the widths in modules of the bar,
// space, bar, space, bar and space that draw that symbol character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stripemark::encoding {

// Invariants of every entry: exactly kPatternLength characters, each '1'..'4', adding up to
// kPatternModules modules.
inline constexpr int kPatternLength = 6;
inline constexpr int kPatternModules = 11;
// Symbol values 0..105: 0..99 digit pairs, 100..102 check characters only, 103 and 104 the unused
// start characters A and B, 105 start C.
inline constexpr int kFirstSymbolValue = 0;
inline constexpr int kLastSymbolValue = 105;
inline constexpr int kSymbolValueCount = kLastSymbolValue - kFirstSymbolValue + 1;
inline constexpr int kStartC = 105;
inline constexpr int kFirstStart = 103;  // start A; 103 to 105 are the start characters
// The check character is the sum of the start's value and each character's value times its
// position, modulo this.
inline constexpr int kCheckModulus = 103;
// The stop pattern, seven elements and 13 modules, bar first and last; not part of the table.
inline constexpr std::u16string_view kStopPattern = u"2331112";

inline constexpr int kStopModules = 13;

// The modules of the code set C symbol of `digit_count` digits: the start character, one
// character a digit pair (an odd count takes a leading zero), the check character and the stop
// pattern. The one count of the drawing's width, for whoever lays out a symbol before drawing it.
inline constexpr int64_t SymbolModules(std::size_t digit_count) {
  const auto pairs = static_cast<int64_t>((digit_count + 1) / 2);
  return kPatternModules * (pairs + 2) + kStopModules;
}

// One fixed-length entry of 16-bit characters.
using Pattern = std::array<char16_t, kPatternLength>;

// Filled by InitCodeTables; entries are read as 6-character strings.
struct CodeTable {
  std::array<Pattern, kSymbolValueCount> entries{};

  // Entry `value`, 0..105 (precondition; the encoder checks the range before reading).
  std::u16string_view operator[](int value) const {
    return {entries[static_cast<size_t>(value)].data(), kPatternLength};
  }
};

// Writes all 106 entries of the table from the Code 128 symbol character table.
void InitCodeTables(CodeTable& table);

// Entry `value` (0..105, precondition) of the Code 128 symbol character table itself, the one the
// tables are filled from.
std::u16string_view PatternOf(int value);

}  // namespace stripemark::encoding
