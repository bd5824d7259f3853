// The grid of dark and light modules of a two-dimensional symbol (QR Code, Data Matrix), without
// its quiet zone, and the error the two-dimensional encoders raise.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stripemark::encoding {

// Data a two-dimensional symbol cannot carry, or an option outside its range. The message names
// the value and what is wrong.
class SymbolError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The characters of the text a two-dimensional symbol is to carry, given as UTF-8; SymbolError
// naming the first byte that begins no character when it is not UTF-8.
std::u32string CodePointsOf(std::string_view text);

// The sides of a matrix, in modules: 1 to kMaxMatrixSide each (QR Code version 40 is 177 wide).
inline constexpr int kMaxMatrixSide = 256;

class BitMatrix {
 public:
  // A light matrix of `width` by `height` modules (1 to kMaxMatrixSide each, else SymbolError).
  BitMatrix(int width, int height);

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  // True for a dark module; false for a light one and for any place outside the grid, so that
  // a scan may look past the edges as into the quiet zone.
  bool get(int x, int y) const noexcept {
    return x >= 0 && y >= 0 && x < width_ && y < height_ &&
           modules_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }
  // The modules of row `y` (0 to height() - 1, unchecked), width() of them: 1 dark, 0 light.
  const uint8_t* row(int y) const noexcept {
    return modules_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  // Makes the module at column `x`, row `y` dark or light; a place outside the grid is a
  // std::out_of_range.
  void set(int x, int y, bool dark = true) { modules_[Index(x, y)] = dark ? 1 : 0; }
  // Turns the module over (dark to light and back); outside the grid, std::out_of_range.
  void flip(int x, int y) { modules_[Index(x, y)] ^= 1; }

  // The grid as text, one line a row, '#' dark and '.' light: for tests and messages.
  std::string ToText() const;

  bool operator==(const BitMatrix&) const = default;

 private:
  size_t Index(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) Outside(x, y);
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  [[noreturn]] void Outside(int x, int y) const;

  int width_;
  int height_;
  std::vector<uint8_t> modules_;  // row by row, 1 dark
};

}  // namespace stripemark::encoding
