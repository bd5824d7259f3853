// The code set C encoder: digits to the module-width string of their Code 128 symbol.
#pragma once

#include <string>

#include "encoding/code_table.h"
#include "platform/notifier.h"
#include "platform/trap.h"

namespace stripemark::encoding {

inline constexpr platform::TrapSite kEncoderSite{u"GetCodeStringEAN128C",
                                                 platform::ReportForm::kColon};

// The whole symbol as element widths '1'..'4', bars at odd positions (1-based): start character
// C, one symbol character per digit pair (an odd count of digits takes a leading zero), the check
// character (105 plus each pair's value times its position, modulo 103) and the stop pattern.
// Length 6 × (pairs + 2) + 7; every string of up to 330 digits encodes.
//
// EncodeCodeSetC is the pure core: it raises the failures as run-time errors. The control's
// GetCodeStringEAN128C runs it under its own trap: failures are reported through `notifier` in the
// colon form titled "PicBox-GetCodeStringEAN128C", and the result is then the empty string: a text
// longer than 32766 characters (6), a pair that is not a number (13), a negative pair (9), a k-th
// pair with 2 × k × value above 32767 (6). The digits are taken by value; the caller's text is
// unchanged. Precondition: `CodeTableC` was filled by InitCodeTables.
std::u16string EncodeCodeSetC(const CodeTable& CodeTableC, std::u16string digits);
std::u16string GetCodeStringEAN128C(const CodeTable& CodeTableC, std::u16string digits,
                                    platform::Notifier& notifier);

}  // namespace stripemark::encoding
