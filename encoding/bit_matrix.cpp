#include "encoding/bit_matrix.h"

#include <optional>

#include "platform/text.h"

namespace stripemark::encoding {

std::u32string CodePointsOf(std::string_view text) {
  std::u32string code_points;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const std::optional<char32_t> c = platform::NextUtf8CodePoint(text, at);
    if (!c) {
      throw SymbolError(platform::Shown(text) + " is not UTF-8: byte " + std::to_string(start + 1) +
                        " begins no character");
    }
    code_points += *c;
  }
  return code_points;
}

BitMatrix::BitMatrix(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1 || width > kMaxMatrixSide || height > kMaxMatrixSide) {
    throw SymbolError("a matrix of " + std::to_string(width) + " by " + std::to_string(height) +
                      " modules: each side is 1 to " + std::to_string(kMaxMatrixSide));
  }
  modules_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void BitMatrix::Outside(int x, int y) const {
  throw std::out_of_range("module (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") is outside a matrix of " + std::to_string(width_) + " by " +
                          std::to_string(height_));
}

std::string BitMatrix::ToText() const {
  std::string text;
  text.reserve(static_cast<size_t>(width_ + 1) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) text += get(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace stripemark::encoding
