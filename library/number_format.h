// Numbers as page descriptions (PDF, PostScript) write them: plain decimals, no exponent, no
// locale, the same text for the same number.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace stripemark::library {

inline void AppendInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end.ptr);
}

// The shortest decimal that reads back as `value` (whole numbers without a point).
inline void AppendNumber(std::string& out, double value) {
  if (value == 0 || !std::isfinite(value)) value = 0;  // never "-0"
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, end.ptr);
}

// `value` to `decimals` places, its trailing zeros (and a bare point) left out.
inline void AppendFixed(std::string& out, double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0 || !std::isfinite(rounded)) rounded = 0;
  char buffer[400];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
  const char* last = end.ptr;
  if (decimals > 0) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  out.append(buffer, static_cast<std::size_t>(last - buffer));
}

// `dots` dots at `dpi` dots an inch, in points, so that a reader that turns it back into pixels at
// that resolution (rounding up, or to the nearest) gets `dots`: the decimal with the fewest places
// that lies under the length, by more than the rounding of any order of the reader's arithmetic
// (a millionth of a millionth), and within a thousandth of a dot of it.
inline void AppendDotLength(std::string& out, std::int64_t dots, int dpi) {
  const double exact = static_cast<double>(dots) * 72.0 / dpi;
  const double highest = static_cast<double>(dots) * (1 - 1e-12);
  for (int places = 0; places <= 15; ++places) {
    const double scale = std::pow(10.0, places);
    const double below = std::floor(exact * (1 - 2e-12) * scale) / scale;
    const double back = below * dpi / 72.0;
    if (back <= highest && static_cast<double>(dots) - back < 1e-3) {
      AppendFixed(out, below, places);
      return;
    }
  }
  AppendNumber(out, exact);
}

}  // namespace stripemark::library
