// GS1-128 data: element strings in their bracketed form, "(01)09501101530003(17)261231", checked
// against the table of Application Identifiers and turned into the units of a GS1-128 symbol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/code128.h"

namespace stripemark::encoding {

// The most data characters a GS1-128 symbol carries: the AIs, their data and the FNC1 separators,
// the FNC1 after the start character left out.
inline constexpr size_t kMaxGs1DataCharacters = 48;

// One part of an AI's data field.
struct Gs1Part {
  char set = 'N';  // 'N' digits, 'X' CSET 82, 'Y' CSET 39, 'Z' CSET 64
  size_t min = 0;  // characters, min == max for a fixed length; 1 <= min <= max
  size_t max = 0;
  bool optional = false;  // may be left out (the last part only)
  std::string check;      // "" or one of the table's checks
};

// One line of the table: the AIs from `first` to `last` (equal for one AI), all of the same
// length. Every part but the last has a fixed length and is required.
struct Gs1Ai {
  std::string first;
  std::string last;
  bool separator = false;  // FNC1 follows the field unless it ends the symbol
  std::vector<Gs1Part> parts;
  std::string title;
};

// The table, parsed at first use. A line that does not parse ends the program with a message.
const std::vector<Gs1Ai>& Gs1Table();
// The line of `ai` (its digits), or nullptr for an AI the table does not hold.
const Gs1Ai* FindGs1Ai(std::string_view ai);

// The GS1 check digit of `digits` (1 to 17 of '0' to '9', the check digit not among them; raises
// EncodeError otherwise): weights 3 and 1 alternating from the rightmost, the digit that brings
// the sum to a multiple of ten. The one routine of GTIN-8, -12, -13 and -14, SSCC and the AIs'
// check digits.
char Gs1CheckDigit(std::string_view digits);

// One element string: an AI and its data field, as written (a "\(" read as '(').
struct Gs1Element {
  std::string ai;    // 2 to 4 digits, an AI of the table
  std::string data;  // its data field, checked
};

// Element strings read and checked.
struct Gs1Data {
  std::vector<Unit> units;  // FNC1, then each AI and its data, FNC1 after each field of variable
                            // length that does not end the data
  std::string label;        // the human-readable form: each AI in parentheses before its data
  std::vector<Gs1Element> elements;  // each element string, in the order given
  std::string error;                 // what is wrong, naming the AI; empty when the data is good
};

// No limit on the data characters but the symbol's own capacity: GS1 DataMatrix and GS1 QR.
inline constexpr size_t kNoGs1CharacterLimit = SIZE_MAX;

// Reads element strings written "(AI)data(AI)data...". A '(' inside the data is written "\(".
// More than `max_characters` data characters (GS1-128's by default) are refused.
Gs1Data ReadGs1(std::string_view text, size_t max_characters = kMaxGs1DataCharacters);

}  // namespace stripemark::encoding
