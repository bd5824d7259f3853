// Reed-Solomon error correction over GF(256), the field given by its primitive polynomial: QR
// Code's 285 (x^8 + x^4 + x^3 + x^2 + 1) and Data Matrix's 301 (x^8 + x^5 + x^3 + x^2 + 1). The
// generator polynomial of n check codewords is the product of (x - a^i) for n consecutive powers
// of the field's generator a = 2, from a^first_root on: QR Code starts at a^0, Data Matrix at a^1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace stripemark::encoding {

inline constexpr int kQrFieldPolynomial = 0x11D;
inline constexpr int kDataMatrixFieldPolynomial = 0x12D;

class GaloisField {
 public:
  // `polynomial`: 256 to 511 and primitive (2 generates every non-zero element), else
  // SymbolError.
  explicit GaloisField(int polynomial);

  int polynomial() const noexcept { return polynomial_; }
  uint8_t Multiply(uint8_t a, uint8_t b) const noexcept {
    return a == 0 || b == 0 ? 0 : exp_[static_cast<size_t>(log_[a] + log_[b])];
  }
  // a^power, power 0 to 254.
  uint8_t Power(int power) const noexcept { return exp_[static_cast<size_t>(power % 255)]; }
  // The power of a that is `value` (1 to 255; 0 has none, and gives 0).
  int Log(uint8_t value) const noexcept { return log_[value]; }
  // a^(log_a + log_b), each 0 to 254: the product of two elements by their logarithms.
  uint8_t ProductOfLogs(int log_a, int log_b) const noexcept {
    return exp_[static_cast<size_t>(log_a + log_b)];
  }

 private:
  int polynomial_;
  std::array<uint8_t, 512> exp_{};  // twice over, so that a sum of two logarithms needs no modulo
  std::array<int, 256> log_{};
};

// The two fields, built once.
const GaloisField& QrField();
const GaloisField& DataMatrixField();

// The most check codewords of one block, and of data and check codewords together (the field's
// 255 non-zero elements).
inline constexpr int kMaxCheckCodewords = 68;
inline constexpr size_t kMaxBlockCodewords = 255;

// The generator polynomial's coefficients, highest power first without its leading 1: `count`
// (1 to kMaxCheckCodewords) of them.
std::vector<uint8_t> GeneratorPolynomial(const GaloisField& field, int count, int first_root);

// The check codewords of blocks for one generator polynomial, made once for all the blocks of a
// symbol.
class ReedSolomon {
 public:
  // `count` check codewords (1 to kMaxCheckCodewords, else SymbolError) from a^first_root on.
  ReedSolomon(const GaloisField& field, int count, int first_root);

  // The checks of one block of `data`: the remainder of data(x) x^count divided by the generator
  // polynomial, highest power first. The data and the checks together are at most
  // kMaxBlockCodewords, else SymbolError.
  std::vector<uint8_t> Checks(std::span<const uint8_t> data) const;

 private:
  const GaloisField& field_;
  int count_;
  std::array<int, kMaxCheckCodewords> generator_logs_{};  // -1 for a coefficient 0
  bool no_zero_ = true;                                   // no coefficient is 0
};

// The ReedSolomon of `count` check codewords (1 to kMaxCheckCodewords, else SymbolError) of QR
// Code (QrField, from a^0) and of Data Matrix (DataMatrixField, from a^1): every count's made once,
// at the first call, and kept.
const ReedSolomon& QrReedSolomon(int count);
const ReedSolomon& DataMatrixReedSolomon(int count);

// The `count` check codewords of one block of `data`, as ReedSolomon(field, count,
// first_root).Checks(data) gives them.
std::vector<uint8_t> ReedSolomonChecks(const GaloisField& field, std::span<const uint8_t> data,
                                       int count, int first_root);

}  // namespace stripemark::encoding
