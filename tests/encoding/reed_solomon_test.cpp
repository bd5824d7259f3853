// Reed-Solomon over the two fields: the check codewords of the standards' worked examples, and
// the defining property that the codeword polynomial vanishes at each root of the generator.
#include "encoding/reed_solomon.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "encoding/bit_matrix.h"

namespace stripemark::encoding {
namespace {

TEST(ReedSolomonTest, GivesTheChecksOfTheStandardsExamples) {
  const struct {
    const GaloisField* field;
    int first_root;
    std::vector<uint8_t> data;
    std::vector<uint8_t> checks;
  } cases[] = {
      // ISO/IEC 18004 Annex I: "01234567" in version 1-M.
      {&QrField(),
       0,
       {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17},
       {165, 36, 212, 193, 237, 54, 199, 135, 44, 85}},
      // ISO/IEC 16022: "123456" in a 10x10 Data Matrix, three digit pairs of ASCII.
      {&DataMatrixField(), 1, {142, 164, 186}, {114, 25, 5, 88, 102}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReedSolomonChecks(*c.field, c.data, static_cast<int>(c.checks.size()), c.first_root),
              c.checks);
  }
}

// The value at x of the polynomial whose coefficients are `codewords`, highest power first.
uint8_t Evaluate(const GaloisField& field, const std::vector<uint8_t>& codewords, uint8_t x) {
  uint8_t value = 0;
  for (const uint8_t c : codewords) value = field.Multiply(value, x) ^ c;
  return value;
}

TEST(ReedSolomonTest, EveryCodewordVanishesAtTheGeneratorsRoots) {
  std::mt19937 random(7);
  for (const auto& [field, first_root] : {std::pair{&QrField(), 0}, {&DataMatrixField(), 1}}) {
    for (const int count : {1, 7, 28, 68}) {
      std::vector<uint8_t> block(static_cast<size_t>(random() % 100 + 1));
      for (uint8_t& c : block) c = static_cast<uint8_t>(random());
      const std::vector<uint8_t> checks = ReedSolomonChecks(*field, block, count, first_root);
      block.insert(block.end(), checks.begin(), checks.end());
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Evaluate(*field, block, field->Power(first_root + i)), 0)
            << field->polynomial() << " " << count << " root " << i;
      }
    }
  }
}

// The kept ones of each symbology are those made afresh, for every count, and refuse the counts
// out of range.
TEST(ReedSolomonTest, TheKeptOnesAreTheFieldsOwn) {
  std::mt19937 random(11);
  std::vector<uint8_t> block(100);
  for (uint8_t& c : block) c = static_cast<uint8_t>(random());
  for (int count = 1; count <= kMaxCheckCodewords; ++count) {
    EXPECT_EQ(QrReedSolomon(count).Checks(block), ReedSolomonChecks(QrField(), block, count, 0))
        << count;
    EXPECT_EQ(DataMatrixReedSolomon(count).Checks(block),
              ReedSolomonChecks(DataMatrixField(), block, count, 1))
        << count;
  }
  EXPECT_NE(QrReedSolomon(10).Checks(block), DataMatrixReedSolomon(10).Checks(block));
  for (const int count : {0, -1, kMaxCheckCodewords + 1}) {
    EXPECT_THROW(QrReedSolomon(count), SymbolError) << count;
    EXPECT_THROW(DataMatrixReedSolomon(count), SymbolError) << count;
  }
}

TEST(ReedSolomonTest, TheFieldsAreTheStandards) {
  // a^8 reduced by each polynomial: its low byte.
  EXPECT_EQ(QrField().Power(8), 0x1D);
  EXPECT_EQ(DataMatrixField().Power(8), 0x2D);
  EXPECT_EQ(QrField().Multiply(QrField().Power(200), QrField().Power(100)), QrField().Power(45));
  EXPECT_THROW(GaloisField(0x100), SymbolError);  // x^8: not primitive
  EXPECT_THROW(GaloisField(255), SymbolError);
}

TEST(ReedSolomonTest, RefusesBlocksOutsideTheirRanges) {
  const std::vector<uint8_t> data(200, 1);
  EXPECT_THROW(ReedSolomonChecks(QrField(), data, 0, 0), SymbolError);
  EXPECT_THROW(ReedSolomonChecks(QrField(), data, 69, 0), SymbolError);
  EXPECT_THROW(ReedSolomonChecks(QrField(), data, 56, 0), SymbolError);  // 256 codewords
  EXPECT_EQ(ReedSolomonChecks(QrField(), data, 55, 0).size(), 55u);
}

TEST(BitMatrixTest, IsLightOutsideAndRefusesToSetThere) {
  BitMatrix m(3, 2);
  m.set(2, 1);
  m.flip(0, 0);
  EXPECT_EQ(m.ToText(), "#..\n..#\n");
  for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-100, 100}}) {
    EXPECT_FALSE(m.get(x, y));
    EXPECT_THROW(m.set(x, y), std::out_of_range);
  }
  EXPECT_THROW(BitMatrix(0, 5), SymbolError);
  EXPECT_THROW(BitMatrix(5, kMaxMatrixSide + 1), SymbolError);
}

}  // namespace
}  // namespace stripemark::encoding
