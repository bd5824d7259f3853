#include "encoding/reed_solomon.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "encoding/bit_matrix.h"

namespace stripemark::encoding {

GaloisField::GaloisField(int polynomial) : polynomial_(polynomial) {
  if (polynomial < 256 || polynomial > 511) {
    throw SymbolError("the field polynomial " + std::to_string(polynomial) +
                      " is not of degree 8 (256 to 511)");
  }
  int value = 1;
  log_.fill(-1);
  for (int power = 0; power < 255; ++power) {
    if (log_[static_cast<size_t>(value)] != -1) {
      throw SymbolError("the field polynomial " + std::to_string(polynomial) +
                        " is not primitive: 2 has order " + std::to_string(power));
    }
    exp_[static_cast<size_t>(power)] = static_cast<uint8_t>(value);
    exp_[static_cast<size_t>(power + 255)] = static_cast<uint8_t>(value);
    log_[static_cast<size_t>(value)] = power;
    value <<= 1;
    if (value & 0x100) value ^= polynomial;
  }
  log_[0] = 0;  // never read: Multiply checks for zero first
}

const GaloisField& QrField() {
  static const GaloisField field(kQrFieldPolynomial);
  return field;
}

const GaloisField& DataMatrixField() {
  static const GaloisField field(kDataMatrixFieldPolynomial);
  return field;
}

namespace {

void CheckCount(int count) {
  if (count < 1 || count > kMaxCheckCodewords) {
    throw SymbolError(std::to_string(count) + " check codewords: a block takes 1 to " +
                      std::to_string(kMaxCheckCodewords));
  }
}

}  // namespace

std::vector<uint8_t> GeneratorPolynomial(const GaloisField& field, int count, int first_root) {
  CheckCount(count);
  // coefficients[0] is the leading 1; multiplied by (x + a^root) one root at a time.
  std::vector<uint8_t> coefficients{1};
  for (int i = 0; i < count; ++i) {
    const uint8_t root = field.Power(first_root + i);
    coefficients.push_back(0);
    for (size_t j = coefficients.size() - 1; j > 0; --j) {
      coefficients[j] ^= field.Multiply(coefficients[j - 1], root);
    }
  }
  coefficients.erase(coefficients.begin());
  return coefficients;
}

ReedSolomon::ReedSolomon(const GaloisField& field, int count, int first_root)
    : field_(field), count_(count) {
  const std::vector<uint8_t> generator = GeneratorPolynomial(field, count, first_root);
  for (size_t j = 0; j < generator.size(); ++j) {
    generator_logs_[j] = generator[j] == 0 ? -1 : field.Log(generator[j]);
    if (generator[j] == 0) no_zero_ = false;
  }
}

std::vector<uint8_t> ReedSolomon::Checks(std::span<const uint8_t> data) const {
  if (data.size() + static_cast<size_t>(count_) > kMaxBlockCodewords) {
    throw SymbolError("a block of " + std::to_string(data.size()) + " data and " +
                      std::to_string(count_) + " check codewords: at most " +
                      std::to_string(kMaxBlockCodewords) + " in all");
  }
  const auto count = static_cast<size_t>(count_);
  // The long division in place: the data followed by room for the remainder, each codeword's
  // factor times the generator subtracted (added, in GF(256)) from the codewords after it, so
  // that what is left past the data is the remainder, highest power first.
  std::array<uint8_t, kMaxBlockCodewords> work{};
  std::copy(data.begin(), data.end(), work.begin());
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t factor = work[i];
    if (factor == 0) continue;
    const int factor_log = field_.Log(factor);
    uint8_t* const after = work.data() + i + 1;
    if (no_zero_) {
      for (size_t j = 0; j < count; ++j) {
        after[j] ^= field_.ProductOfLogs(generator_logs_[j], factor_log);
      }
    } else {
      for (size_t j = 0; j < count; ++j) {
        if (generator_logs_[j] >= 0)
          after[j] ^= field_.ProductOfLogs(generator_logs_[j], factor_log);
      }
    }
  }
  const auto end = work.begin() + static_cast<std::ptrdiff_t>(data.size());
  return std::vector<uint8_t>(end, end + static_cast<std::ptrdiff_t>(count));
}

namespace {

// One ReedSolomon for each count, 1 to kMaxCheckCodewords.
std::vector<ReedSolomon> EveryCount(const GaloisField& field, int first_root) {
  std::vector<ReedSolomon> all;
  all.reserve(kMaxCheckCodewords);
  for (int count = 1; count <= kMaxCheckCodewords; ++count)
    all.emplace_back(field, count, first_root);
  return all;
}

}  // namespace

const ReedSolomon& QrReedSolomon(int count) {
  CheckCount(count);
  static const std::vector<ReedSolomon> all = EveryCount(QrField(), 0);
  return all[static_cast<size_t>(count - 1)];
}

const ReedSolomon& DataMatrixReedSolomon(int count) {
  CheckCount(count);
  static const std::vector<ReedSolomon> all = EveryCount(DataMatrixField(), 1);
  return all[static_cast<size_t>(count - 1)];
}

std::vector<uint8_t> ReedSolomonChecks(const GaloisField& field, std::span<const uint8_t> data,
                                       int count, int first_root) {
  return ReedSolomon(field, count, first_root).Checks(data);
}

}  // namespace stripemark::encoding
