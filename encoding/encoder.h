// The code set C encoder: digits to the module-width string of their Code 128 symbol.
#pragma once

#include <string>

#include "encoding/code_table.h"

namespace stripemark::encoding {

// The whole symbol as element widths '1'..'4', bars at odd positions (1-based): start character
// C, one symbol character per digit pair (an odd count of digits takes a leading zero), the check
// character (105 plus each pair's value times its position, modulo 103) and the stop pattern.
// Length 6 × (pairs + 2) + 7; every string of up to 330 digits encodes.
//
// Failures are raised as run-time errors: a text longer than 32766 characters (6), a pair that is
// not a number (13), a negative pair (9), a k-th pair with 2 × k × value above 32767 (6). The
// digits are taken by value; the caller's text is unchanged. Precondition: `table` was filled by
// InitCodeTables.
std::u16string EncodeCodeSetC(const CodeTable& table, std::u16string digits);

}  // namespace stripemark::encoding
