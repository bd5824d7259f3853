// The runtime's checked arithmetic: 16-bit Booleans, conversions of reals to 16- and 32-bit
// integers, checked 16-bit sums, differences and products, and checked double sums and products.
// Every check raises a RuntimeError (error.h) at the point where the value is made.
#pragma once

#include <cstdint>

namespace stripemark::platform {

// Boolean of the automation interface: True is -1, False is 0. A test for "exactly True" accepts
// -1 only; a test for "exactly False" accepts 0 only; every other value is neither.
using Bool16 = int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;
constexpr bool IsExactlyTrue(Bool16 value) {
  return value == kTrue;
}
constexpr bool IsExactlyFalse(Bool16 value) {
  return value == kFalse;
}
constexpr Bool16 ToBool16(bool value) {
  return value ? kTrue : kFalse;
}

// The nearest integer, an exact half going to the even neighbour (1.5 and 2.5 give 2, -0.5 gives
// 0). Results outside -32768..32767 (ToInt16) or -2147483648..2147483647 (ToInt32), infinities and
// not-a-number raise the overflow error (6).
int16_t ToInt16(double value);
int32_t ToInt32(double value);

// A double narrowed to single precision (nearest). A finite value beyond the single range raises
// the overflow error (6); infinities and not-a-number pass through as they are.
float ToSingle(double value);

// 16-bit sums, differences and products; a result outside -32768..32767 raises the overflow error.
int16_t AddInt16(int16_t a, int16_t b);
int16_t SubInt16(int16_t a, int16_t b);
int16_t MulInt16(int16_t a, int16_t b);

// Checked double arithmetic. An operand that is infinite or not a number, or a result that is not
// a number, raises "Invalid procedure call or argument" (5); finite operands whose result leaves
// the double range raise the overflow error (6); a division by zero raises error 11.
double AddDouble(double a, double b);
double SubDouble(double a, double b);
double MulDouble(double a, double b);
double DivDouble(double a, double b);

}  // namespace stripemark::platform
