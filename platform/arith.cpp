#include "platform/arith.h"

#include <cmath>
#include <limits>

#include "platform/error.h"

namespace stripemark::platform {
namespace {

// Nearest integer, halves to the even neighbour. The input is finite.
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1.0;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

template <typename Int>
Int ToInteger(double value) {
  if (!std::isfinite(value)) Raise(err::kOverflow);
  const double rounded = RoundHalfEven(value);
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    Raise(err::kOverflow);
  }
  return static_cast<Int>(rounded);
}

int16_t CheckedInt16(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    Raise(err::kOverflow);
  }
  return static_cast<int16_t>(value);
}

double CheckedResult(double a, double b, double result) {
  if (!std::isfinite(a) || !std::isfinite(b) || std::isnan(result)) Raise(err::kInvalidCall);
  if (std::isinf(result)) Raise(err::kOverflow);
  return result;
}

}  // namespace

int16_t ToInt16(double value) {
  return ToInteger<int16_t>(value);
}
int32_t ToInt32(double value) {
  return ToInteger<int32_t>(value);
}

float ToSingle(double value) {
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    // Values that round down to the largest single still fit.
    const auto narrowed = static_cast<float>(value);
    if (std::isinf(narrowed)) Raise(err::kOverflow);
    return narrowed;
  }
  return static_cast<float>(value);
}

int16_t AddInt16(int16_t a, int16_t b) {
  return CheckedInt16(int32_t{a} + int32_t{b});
}
int16_t SubInt16(int16_t a, int16_t b) {
  return CheckedInt16(int32_t{a} - int32_t{b});
}
int16_t MulInt16(int16_t a, int16_t b) {
  return CheckedInt16(int32_t{a} * int32_t{b});
}

double AddDouble(double a, double b) {
  return CheckedResult(a, b, a + b);
}
double SubDouble(double a, double b) {
  return CheckedResult(a, b, a - b);
}
double MulDouble(double a, double b) {
  return CheckedResult(a, b, a * b);
}

double DivDouble(double a, double b) {
  if (std::isfinite(a) && b == 0.0) Raise(err::kDivisionByZero);
  return CheckedResult(a, b, a / b);
}

}  // namespace stripemark::platform
