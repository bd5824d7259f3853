// The runtime's reading of text as a number, as when a string reaches a numeric parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stripemark::platform {

// How a number is written.
enum class NumberForm {
  kInteger,  // decimal digits, with an optional sign: "12", "-010" (ten)
  kReal,     // with a decimal point or an exponent: "1.5", "1e3"
  kRadix,    // "&H1F" or "&O17"
};

// What reading text as a number gave.
struct NumberReading {
  enum class Status {
    kNumber,      // `value` holds it
    kNotANumber,  // the text is not written as a number
    kOutOfRange,  // written as a number, but beyond the double range (or 32 bits for &H, &O)
  };
  Status status = Status::kNotANumber;
  NumberForm form = NumberForm::kInteger;  // for kNumber and kOutOfRange
  double value = 0;                        // for kNumber
};

// Reads a number: blanks (space, tab) around it are ignored; then an optional sign, decimal digits
// with an optional decimal point and fraction, and an optional exponent (E or D, optional sign,
// digits); or a hexadecimal "&H" or octal "&O" integer of up to 32 bits, taken as signed
// ("&HFFFFFFFF" is -1). Decimal digits are decimal whatever they begin with ("010" is ten). Empty
// text, or anything else, is not a number.
NumberReading ReadNumber(std::u16string_view text);

// The value ReadNumber finds, or nothing when the text is not a number or out of range.
std::optional<double> ParseNumber(std::u16string_view text);

// The conversion of text to a 32-bit integer: the number read, rounded to the nearest integer
// (halves to even). Text that is not a number raises the type mismatch error (13); a number
// outside the 32-bit range raises the overflow error (6). "12" gives 12, "-1" gives -1.
int32_t TextToInt32(std::u16string_view text);

// Shortest decimal text that reads back as the same value of its own type ("1.5", "1e+300",
// "3.4028235e+38" for the largest single).
std::u16string FormatNumber(double value);
std::u16string FormatNumber(float value);

}  // namespace stripemark::platform
