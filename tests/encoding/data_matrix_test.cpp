// Data Matrix: the size table's own arithmetic, the standard's "123456", padding, the
// encodation search against every choice of an encodation for each character, and the size
// chosen against the next smaller one.
#include "encoding/data_matrix.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/gs1.h"
#include "encoding/reed_solomon.h"
#include "platform/text.h"
#include "support/gs1_random.h"

namespace stripemark::encoding {
namespace {

TEST(DmSizesTest, EachSizesModulesHoldItsCodewords) {
  ASSERT_EQ(DmSizes().size(), 48u);
  int squares = 0;
  int extension = 0;
  for (const DmSize& size : DmSizes()) {
    squares += size.square();
    extension += size.dmre;
    EXPECT_TRUE(!size.dmre || !size.square());
    const int height = size.rows / size.region_rows - 2;
    const int width = size.columns / size.region_columns - 2;
    EXPECT_EQ(size.rows % size.region_rows, 0);
    EXPECT_EQ(size.columns % size.region_columns, 0);
    // The mapping matrix: 8 modules a codeword, and 4 left over in the sizes whose corner takes
    // the fixed pattern.
    const int modules = height * size.region_rows * width * size.region_columns;
    EXPECT_EQ(modules / 8, size.data_codewords + size.check_codewords) << size.rows;
    EXPECT_TRUE(modules % 8 == 0 || modules % 8 == 4) << size.rows;
    EXPECT_EQ(size.check_codewords % size.blocks, 0) << size.rows;
    EXPECT_LE(size.check_codewords / size.blocks, kMaxCheckCodewords);
  }
  EXPECT_EQ(squares, 24);
  EXPECT_EQ(extension, 18);
}

TEST(DmCodewordsTest, GivesTheStandardsExampleAndItsChecks) {
  // ISO/IEC 16022: "123456" as three digit pairs in a 10x10 symbol.
  const std::optional<std::vector<uint8_t>> codewords = DmCodewords(ReadDmData("123456", false), 3);
  ASSERT_TRUE(codewords);
  EXPECT_EQ(*codewords, (std::vector<uint8_t>{142, 164, 186}));
  EXPECT_EQ(DmWithChecks(*codewords, DmSizes()[0]),
            (std::vector<uint8_t>{142, 164, 186, 114, 25, 5, 88, 102}));
  const DmSymbol symbol = EncodeDataMatrix("123456");
  EXPECT_EQ(symbol.size.rows, 10);
  // The finder's solid left column and bottom row, the timing's alternating top row.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(symbol.modules.get(0, i));
    EXPECT_TRUE(symbol.modules.get(i, 9));
    EXPECT_EQ(symbol.modules.get(i, 0), i % 2 == 0);
    EXPECT_EQ(symbol.modules.get(9, i), i % 2 == 1);
  }
}

TEST(DmCodewordsTest, PadsWithTheRandomisedPad) {
  // "A" is 66; the first pad is 129, the next 129 + (149 x 3 mod 253) + 1 - 254 = 70, then
  // 129 + (149 x 4 mod 253) + 1 = 220.
  EXPECT_EQ(DmPadded({66}, 4), (std::vector<uint8_t>{66, 129, 70, 220}));
  EXPECT_THROW(DmPadded({1, 2, 3}, 2), SymbolError);
}

TEST(DmCodewordsTest, HeadsGs1AndEciData) {
  const DmData gs1 = ReadDmData("(10)AB12(01)09501101530003", true);
  EXPECT_EQ(gs1.header, (std::vector<uint8_t>{232}));
  EXPECT_EQ(gs1.units.size(), 2 + 4 + 1 + 16u);
  EXPECT_EQ(gs1.units[6], kFnc1);
  const DmData hangul = ReadDmData("\xED\x95\x9C", false);
  EXPECT_EQ(hangul.header, (std::vector<uint8_t>{241, 27}));
  EXPECT_EQ(hangul.units, (std::vector<Unit>{0xED, 0x95, 0x9C}));
  EXPECT_EQ(ReadDmData("caf\xC3\xA9", false).units, (std::vector<Unit>{'c', 'a', 'f', 0xE9}));
  EXPECT_THROW(ReadDmData("(01)1", true), SymbolError);
  // More than GS1-128's 48 data characters: a serialised pack's four fields of 69.
  const std::string pack =
      "(01)09501101530003(17)261231(10)" + std::string(20, 'L') + "(21)" + std::string(20, 'S');
  EXPECT_FALSE(ReadGs1(pack).error.empty());
  EXPECT_EQ(ReadDmData(pack, true).units.size(), 69u);
  EXPECT_THROW(ReadDmData("\xC3", false), SymbolError);
  // Base 256 for bytes: its latch, the length and the bytes, randomised by position.
  const std::optional<std::vector<uint8_t>> bytes =
      DmCodewords({{0x80, 0x81, 0x82, 0x83, 0x84}, {}}, 12);
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 231);
  EXPECT_EQ(bytes->size(), 7u);
  EXPECT_EQ((*bytes)[1], (5 + (149 * 2) % 255 + 1) % 256);
}

enum Encodation { kAscii, kC40, kText, kX12, kEdifact, kBase256, kEncodations };

// The C40 or Text values of a unit, counted from their sets (0 when it has none).
int TripletValues(Unit u, bool text) {
  if (u == kFnc1) return 2;
  if (u >= 128) return 2 + TripletValues(static_cast<Unit>(u - 128), text);
  const bool basic = u == ' ' || (u >= '0' && u <= '9') ||
                     (text ? (u >= 'a' && u <= 'z') : (u >= 'A' && u <= 'Z'));
  return basic ? 1 : 2;
}

bool X12Takes(Unit u) {
  return u == '\r' || u == '*' || u == '>' || u == ' ' || (u >= '0' && u <= '9') ||
         (u >= 'A' && u <= 'Z');
}

// The codewords of the data with each unit in the encodation `choice` gives it, the runs of one
// encodation written one after another as the standard writes them, in a symbol of `available`
// data codewords: -1 when that choice does not fit or cannot be read.
int Cost(const std::vector<Unit>& units, const std::vector<int>& choice, int available) {
  const size_t n = units.size();
  int used = 0;
  for (size_t i = 0; i < n;) {
    size_t end = i;
    while (end < n && choice[end] == choice[i]) ++end;
    const bool last = end == n;
    switch (choice[i]) {
      case kAscii:
        for (size_t k = i; k < end; ++k) {
          const bool pair = k + 1 < end && units[k] >= '0' && units[k] <= '9' &&
                            units[k + 1] >= '0' && units[k + 1] <= '9';
          used += units[k] == kFnc1 || units[k] < 128 ? 1 : 2;
          if (pair) ++k;
        }
        break;
      case kBase256:
        for (size_t k = i; k < end; ++k) {
          if (units[k] == kFnc1) return -1;
        }
        used += 1 + (end - i <= 249 ? 1 : 2) + static_cast<int>(end - i);
        break;
      case kC40:
      case kText:
      case kX12: {
        ++used;  // the latch
        int waiting = 0;
        for (size_t k = i; k < end; ++k) {
          int values = 0;
          if (choice[i] == kX12) {
            values = X12Takes(units[k]) ? 1 : 0;
          } else {
            values = TripletValues(units[k], choice[i] == kText);
          }
          if (values == 0) return -1;
          waiting += values;
          used += 2 * (waiting / 3);
          waiting %= 3;
          // A triplet begun needs its two codewords before the symbol's last one.
          if (used > available || (waiting > 0 && available - used < 2)) return -1;
        }
        if (waiting == 2 && last && choice[i] != kX12 && available - used == 2) {
          used += 2;  // finished with a Shift 1
        } else if (waiting != 0) {
          return -1;
        } else if (available - used >= 2) {
          ++used;  // the unlatch, where the reader would not return by itself
        }
        break;
      }
      case kEdifact: {
        ++used;
        int waiting = 0;
        for (size_t k = i; k < end; ++k) {
          if (units[k] < 32 || units[k] > 94) return -1;
          if (waiting == 0 && available - used < 3) return -1;
          if (++waiting == 4) {
            used += 3;
            waiting = 0;
          }
        }
        if (waiting > 0) {
          used += waiting == 1 ? 2 : 3;  // the values left and the unlatch
        } else if (available - used >= 3) {
          ++used;
        }
        break;
      }
    }
    if (used > available) return -1;
    i = end;
  }
  return used;
}

// The fewest codewords of every choice of an encodation for each unit, in `available`; -1 when
// none fits.
int BruteForce(const std::vector<Unit>& units, int available) {
  std::vector<int> choice(units.size(), 0);
  int best = -1;
  for (;;) {
    const int cost = Cost(units, choice, available);
    if (cost >= 0 && (best < 0 || cost < best)) best = cost;
    size_t at = 0;
    while (at < choice.size() && ++choice[at] == kEncodations) choice[at++] = 0;
    if (at == choice.size()) return best;
  }
}

TEST(DmEncodationTest, IsTheCheapestOfEveryChoiceOfEncodations) {
  const std::vector<Unit> alphabet = {'0',  '7', 'A', 'Z', 'a',  ' ',   '*',
                                      '\r', '>', '!', '~', 0xE9, kFnc1, '^'};
  std::mt19937 random(16022);
  int fitted = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<Unit> units(1 + random() % 5);
    for (Unit& u : units) u = alphabet[random() % alphabet.size()];
    for (int available = 0; available <= 14; ++available) {
      const std::optional<std::vector<uint8_t>> codewords = DmCodewords({units, {}}, available);
      const int best = BruteForce(units, available);
      ASSERT_EQ(codewords.has_value(), best >= 0) << round << " in " << available;
      if (codewords) {
        EXPECT_EQ(static_cast<int>(codewords->size()), best) << round << " in " << available;
        ++fitted;
      }
    }
  }
  EXPECT_GT(fitted, 3000);
}

// Every data of up to four units of the kinds the encodations treat apart (a digit, an upper and a
// lower case letter, the space, X12's '*', EDIFACT's '!', a byte beyond ASCII and FNC1), in every
// symbol of up to 12 data codewords: the search finds the fewest codewords there are, and finds
// none exactly where no choice fits.
TEST(DmEncodationTest, IsTheCheapestOnEveryShortData) {
  const std::vector<Unit> alphabet = {'0', 'A', 'a', ' ', '*', '!', 0xE9, kFnc1};
  int data = 0;
  int fitted = 0;
  for (size_t length = 1; length <= 4; ++length) {
    std::vector<size_t> digits(length, 0);
    for (bool more = true; more;) {
      std::vector<Unit> units;
      std::string shown;
      for (const size_t d : digits) {
        units.push_back(alphabet[d]);
        shown += alphabet[d] == kFnc1  ? "<FNC1>"
                 : alphabet[d] == 0xE9 ? "<E9>"
                                       : std::string(1, static_cast<char>(alphabet[d]));
      }
      for (int available = 0; available <= 12; ++available) {
        const std::optional<std::vector<uint8_t>> codewords = DmCodewords({units, {}}, available);
        const int best = BruteForce(units, available);
        ASSERT_EQ(codewords.has_value(), best >= 0) << shown << " in " << available;
        if (codewords) {
          ASSERT_EQ(static_cast<int>(codewords->size()), best) << shown << " in " << available;
          ++fitted;
        }
      }
      ++data;
      size_t at = 0;
      while (at < length && ++digits[at] == alphabet.size()) digits[at++] = 0;
      more = at < length;
    }
  }
  EXPECT_EQ(data, 8 + 64 + 512 + 4096);
  EXPECT_GT(fitted, data * 6);
}

TEST(DmEncodationTest, SwitchesWhereThatIsShorter) {
  const struct {
    std::string text;
    size_t codewords;
  } cases[] = {
      {"123456", 3},                             // digit pairs
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 1 + 16 + 1},  // C40: 24 letters in 8 triplets
      {"abcdefghijklmnopqrstuvwx", 1 + 16 + 1},  // Text
      {"A", 1},
  };
  for (const auto& c : cases) {
    const std::optional<std::vector<uint8_t>> codewords =
        DmCodewords(ReadDmData(c.text, false), 1558);
    ASSERT_TRUE(codewords);
    EXPECT_EQ(codewords->size(), c.codewords) << c.text;
  }
}

std::string RandomText(std::mt19937& random, int kind, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        text += static_cast<char>('0' + random() % 10);
        break;
      case 1:
        text += static_cast<char>(random() % 4 == 0 ? '0' + random() % 10 : 'A' + random() % 26);
        break;
      case 2:
        text += static_cast<char>(random() % 5 == 0 ? ' ' : 'a' + random() % 26);
        break;
      case 3:
        text += static_cast<char>(' ' + random() % 63);  // EDIFACT's set
        break;
      case 4:
        text += static_cast<char>(1 + random() % 127);
        break;
      case 5:
        platform::AppendUtf8(text, 0x80 + random() % 128);  // bytes beyond ASCII, as Latin-1
        break;
      default:
        platform::AppendUtf8(text, random() % 3 == 0 ? U'\uD55C' : U'a' + random() % 26);
    }
  }
  return text;
}

TEST(DmSymbolTest, TheSizeIsTheSmallestThatHoldsTheData) {
  std::mt19937 random(1000);
  for (int i = 0; i < 1000; ++i) {
    const DmShape shape = i % 3 == 0   ? DmShape::kSquare
                          : i % 3 == 1 ? DmShape::kRectangle
                                       : DmShape::kAny;
    const size_t most = shape == DmShape::kRectangle ? 40 : i < 950 ? 150 : 1500;
    // Characters of more than one codeword (bytes beyond ASCII, UTF-8 beyond Latin-1) take half
    // as many, so that 144x144 holds them.
    const size_t most_of_kind = i % 8 == 5 || i % 8 == 6 ? most / 2 : most;
    // Digits, upper and lower case, EDIFACT's set, ASCII, bytes beyond it, UTF-8 beyond Latin-1
    // and GS1 element strings.
    const int kind = i % 8;
    const std::string text = kind == 7 ? testing_support::RandomGs1(random, 8, most < 150 ? 10 : 90)
                                       : RandomText(random, kind, 1 + random() % most_of_kind);
    DmOptions options;
    options.shape = shape;
    options.dmre = i % 2 == 0 && shape != DmShape::kSquare;
    options.gs1 = kind == 7;
    DmSymbol symbol;
    try {
      symbol = EncodeDataMatrix(text, options);
    } catch (const SymbolError& e) {
      // Too long for a rectangle: the largest rectangle does not hold it.
      ASSERT_EQ(shape, DmShape::kRectangle) << e.what();
      EXPECT_FALSE(DmCodewords(ReadDmData(text, options.gs1), options.dmre ? 118 : 49));
      continue;
    }
    EXPECT_EQ(symbol.modules.height(), symbol.size.rows);
    EXPECT_EQ(symbol.modules.width(), symbol.size.columns);
    // The modules are those of the search within the size chosen, whatever way the size was
    // found.
    const std::optional<std::vector<uint8_t>> codewords =
        DmCodewords(ReadDmData(text, options.gs1), symbol.size.data_codewords);
    ASSERT_TRUE(codewords) << platform::Shown(text);
    EXPECT_EQ(DmPlace(DmWithChecks(DmPadded(*codewords, symbol.size.data_codewords), symbol.size),
                      symbol.size),
              symbol.modules)
        << platform::Shown(text);
    // No size of the shape with fewer data codewords holds it.
    for (const DmSize& size : DmSizes()) {
      const bool of_shape = shape == DmShape::kAny || size.square() == (shape == DmShape::kSquare);
      if (!of_shape || (size.dmre && !options.dmre)) continue;
      if (size.data_codewords >= symbol.size.data_codewords) continue;
      DmOptions smaller;
      smaller.rows = size.rows;
      smaller.columns = size.columns;
      smaller.gs1 = options.gs1;
      EXPECT_THROW(EncodeDataMatrix(text, smaller), SymbolError) << platform::Shown(text);
    }
  }
}

TEST(DmSymbolTest, RefusesWhatItCannotDraw) {
  EXPECT_NO_THROW(EncodeDataMatrix(std::string(3116, '1')));
  try {
    EncodeDataMatrix(std::string(3118, '1'));
    ADD_FAILURE();
  } catch (const SymbolError& e) {
    EXPECT_STREQ(e.what(),
                 "the data needs 1,559 codewords, more than the 1,558 of a 144x144 symbol");
  }
  DmOptions odd;
  odd.rows = 10;
  odd.columns = 12;
  EXPECT_THROW(EncodeDataMatrix("1", odd), SymbolError);
  DmOptions small;
  small.rows = 10;
  small.columns = 10;
  EXPECT_THROW(EncodeDataMatrix("1234567", small), SymbolError);
  EXPECT_THROW(DmCodewords({}, 1559), SymbolError);
}

}  // namespace
}  // namespace stripemark::encoding
