// QR Code: the standard's tables and worked examples, the segmentation against a search of every
// choice of modes, and the version chosen against the next smaller one.
#include "encoding/qr_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "encoding/data_matrix.h"
#include "platform/text.h"
#include "support/gs1_random.h"

namespace stripemark::encoding {
namespace {

constexpr QrLevel kLevels[] = {QrLevel::kL, QrLevel::kM, QrLevel::kQ, QrLevel::kH};

// Text that is not UTF-8 is refused by both two-dimensional symbologies in the same words, naming
// the byte that begins no character.
TEST(MatrixTextTest, TextThatIsNotUtf8IsRefusedNamingTheByte) {
  struct Case {
    std::string text;
    std::string words;
  };
  const Case cases[] = {
      {"\xFF", "'\\xff' is not UTF-8: byte 1 begins no character"},
      {"ab\xC3", "'ab\\xc3' is not UTF-8: byte 3 begins no character"},
      {"caf\xC3\xA9 \x80", "'caf\xC3\xA9 \\x80' is not UTF-8: byte 7 begins no character"},
  };
  for (const Case& c : cases) {
    for (const bool matrix : {false, true}) {
      try {
        if (matrix) {
          EncodeDataMatrix(c.text);
        } else {
          EncodeQr(c.text);
        }
        ADD_FAILURE() << c.words << " taken";
      } catch (const SymbolError& error) {
        EXPECT_EQ(std::string(error.what()), c.words);
      }
    }
  }
}

TEST(QrTablesTest, TheCodewordsOfEachVersionAreTheStandards) {
  // ISO/IEC 18004, the table of codewords by version: what the function patterns leave.
  constexpr int kTotal[kQrMaxVersion] = {
      26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,  581,
      655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921,
      2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
  for (int version = 1; version <= kQrMaxVersion; ++version) {
    EXPECT_EQ(QrBlocksOf(version, QrLevel::kM).total_codewords, kTotal[version - 1]) << version;
  }
  // Data codewords of some versions and levels, from the same table.
  const struct {
    int version;
    QrLevel level;
    int data;
  } cases[] = {{1, QrLevel::kL, 19},    {1, QrLevel::kM, 16},    {1, QrLevel::kQ, 13},
               {1, QrLevel::kH, 9},     {5, QrLevel::kQ, 62},    {7, QrLevel::kH, 66},
               {10, QrLevel::kM, 216},  {21, QrLevel::kQ, 512},  {40, QrLevel::kL, 2956},
               {40, QrLevel::kM, 2334}, {40, QrLevel::kQ, 1666}, {40, QrLevel::kH, 1276}};
  for (const auto& c : cases) {
    EXPECT_EQ(QrBlocksOf(c.version, c.level).data_codewords(), c.data) << c.version;
  }
}

TEST(QrTablesTest, FormatAndVersionInformationAreTheStandards) {
  const struct {
    QrLevel level;
    int mask;
    uint32_t bits;
  } formats[] = {{QrLevel::kL, 0, 0x77C4}, {QrLevel::kL, 7, 0x6976}, {QrLevel::kM, 0, 0x5412},
                 {QrLevel::kM, 5, 0x40CE}, {QrLevel::kQ, 0, 0x355F}, {QrLevel::kQ, 6, 0x2EDA},
                 {QrLevel::kH, 0, 0x1689}, {QrLevel::kH, 3, 0x19D0}};
  for (const auto& f : formats) EXPECT_EQ(QrFormatBits(f.level, f.mask), f.bits) << f.mask;
  const std::pair<int, uint32_t> versions[] = {
      {7, 0x07C94}, {8, 0x085BC}, {9, 0x09A99}, {10, 0x0A4D3}, {40, 0x28C69}};
  for (const auto& [version, bits] : versions) EXPECT_EQ(QrVersionBits(version), bits) << version;
  EXPECT_THROW(QrVersionBits(6), SymbolError);
  EXPECT_THROW(QrFormatBits(QrLevel::kM, 8), SymbolError);
}

TEST(QrDataTest, GivesTheCodewordsOfTheStandardsExamples) {
  const struct {
    std::string text;
    int version;
    QrLevel level;
    std::vector<uint8_t> codewords;
  } cases[] = {
      // Annex I: 0001, count 8 in 10 bits, 012 345 67, terminator, then the pad codewords.
      {"01234567",
       1,
       QrLevel::kM,
       {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17}},
      // Alphanumeric "AC-42": 0010, count 5 in 9 bits, AC, -4, 2.
      {"AC-42", 1, QrLevel::kH, {32, 41, 206, 231, 33, 0, 236, 17, 236}},
      // Kanji: 1000, count 2 in 8 bits, 0x935F as 0x0D9F and 0xE4AA as 0x1AAA in 13 bits each.
      {"\xE7\x82\xB9\xE8\x8C\x97", 1, QrLevel::kH, {128, 38, 207, 234, 168, 0, 236, 17, 236}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QrDataCodewords(ReadQrText(c.text, false), c.version, c.level), c.codewords)
        << c.text;
  }
}

TEST(QrDataTest, EciAndFnc1HeadTheirData) {
  // Beyond Latin-1 and not kanji: ECI 26 (0111 00011010), then UTF-8 bytes.
  const QrText hangul = ReadQrText("\xED\x95\x9C", false);
  EXPECT_TRUE(hangul.utf8);
  EXPECT_EQ(QrDataCodewords(hangul, 1, QrLevel::kH),
            (std::vector<uint8_t>{0x71, 0xA4, 0x03, 0xED, 0x95, 0x9C, 0x00, 0xEC, 0x11}));
  // Greek is of the kanji set (JIS X 0208): no ECI.
  EXPECT_FALSE(ReadQrText("\xCE\xA9", false).utf8);
  // Latin-1 needs no ECI.
  EXPECT_FALSE(ReadQrText("caf\xC3\xA9", false).utf8);
  // GS1: 0101 first; "(01)" then the GTIN: all numeric, 16 digits.
  const QrText gs1 = ReadQrText("(01)09501101530003", true);
  EXPECT_EQ(gs1.text, U"0109501101530003");
  const std::vector<QrSegment> segments = QrSegments(gs1, 1);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].mode, QrMode::kNumeric);
  EXPECT_EQ(QrBitCount(gs1, segments, 1), 4u + 4 + 10 + 54);
  // A field of variable length before another ends with FNC1, U+001D here.
  EXPECT_EQ(ReadQrText("(10)AB%1(01)09501101530003", true).text,
            U"10AB%1\x1D"
            U"0109501101530003");
  EXPECT_THROW(ReadQrText("(01)09501101530004", true), SymbolError);
  EXPECT_THROW(ReadQrText("\xFF", false), SymbolError);
}

// The bits of the cheapest choice of a mode for each character, every choice tried.
size_t BruteForceBits(const QrText& text, int version) {
  const size_t n = text.text.size();
  size_t best = SIZE_MAX;
  std::vector<int> modes(n, 0);
  for (;;) {
    bool possible = true;
    std::vector<QrSegment> segments;
    for (size_t i = 0; i < n && possible; ++i) {
      const auto mode = static_cast<QrMode>(modes[i]);
      possible = QrModeTakes(mode, text.text[i], text.utf8, text.gs1);
      if (i == 0 || modes[i] != modes[i - 1]) segments.push_back({mode, {}});
      segments.back().text += text.text[i];
    }
    if (possible) best = std::min(best, QrBitCount(text, segments, version));
    size_t at = 0;
    while (at < n && ++modes[at] == 4) modes[at++] = 0;
    if (at == n) return best;
  }
}

TEST(QrSegmentsTest, AreTheCheapestOfEveryChoiceOfModes) {
  // Characters of each kind: digits, alphanumeric, Latin-1, kanji, beyond both, and the '%' that
  // GS1 data doubles.
  const std::vector<std::string> pieces = {
      "0", "7", "A", "%", "a", "-", " ", "\xC3\xA9", "\xE7\x82\xB9", "\xED\x95\x9C"};
  std::mt19937 random(25);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t length = 1 + random() % 8;
    for (size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const bool gs1 = round % 3 == 0;
    QrText read = ReadQrText(text, false);
    if (gs1) {
      // GS1's FNC1 stands where the Hangul syllable would.
      read.gs1 = true;
      read.utf8 = false;
      for (char32_t& c : read.text) {
        if (c == U'\uD55C') c = 0x1D;
      }
    }
    for (const int version : {1, 10, 27}) {
      const std::vector<QrSegment> segments = QrSegments(read, version);
      std::u32string joined;
      for (const QrSegment& s : segments) {
        for (const char32_t c : s.text) EXPECT_TRUE(QrModeTakes(s.mode, c, read.utf8, read.gs1));
        joined += s.text;
      }
      EXPECT_EQ(joined, read.text);
      EXPECT_EQ(QrBitCount(read, segments, version), BruteForceBits(read, version)) << text;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 900);
}

// The fewest bits of `text`, each character given every mode that takes it in turn (a search of
// all choices, pruned only of modes that cannot hold a character).
size_t FewestBitsOfAnyChoice(const QrText& text, int version) {
  const size_t n = text.text.size();
  std::vector<std::vector<QrMode>> takers(n);
  for (size_t i = 0; i < n; ++i) {
    for (const QrMode mode :
         {QrMode::kNumeric, QrMode::kAlphanumeric, QrMode::kByte, QrMode::kKanji}) {
      if (QrModeTakes(mode, text.text[i], text.utf8, text.gs1)) takers[i].push_back(mode);
    }
  }
  size_t best = SIZE_MAX;
  std::vector<size_t> pick(n, 0);
  std::vector<QrSegment> segments;
  for (;;) {
    segments.clear();
    for (size_t i = 0; i < n; ++i) {
      const QrMode mode = takers[i][pick[i]];
      if (segments.empty() || segments.back().mode != mode) segments.push_back({mode, {}});
      segments.back().text += text.text[i];
    }
    best = std::min(best, QrBitCount(text, segments, version));
    size_t at = 0;
    while (at < n && ++pick[at] == takers[at].size()) pick[at++] = 0;
    if (at == n) return best;
  }
}

// Every text of up to six characters of the kinds whose modes differ (digit, alphanumeric, byte
// only, kanji, beyond Latin-1 and kanji), and of GS1 data with FNC1 and '%': the segmentation is
// the cheapest there is at each size of count indicator.
TEST(QrSegmentsTest, AreTheCheapestOnEveryShortText) {
  struct Alphabet {
    std::vector<std::u32string> characters;
    bool gs1;
    size_t longest;
  };
  const Alphabet alphabets[] = {
      {{U"0", U"A", U"a", U"\u00E9", U"\u70B9", U"\uD55C"}, false, 6},
      {{U"0", U"A", U"a", U"%", U"\x1D"}, true, 6},
  };
  int texts = 0;
  for (const Alphabet& alphabet : alphabets) {
    const size_t k = alphabet.characters.size();
    for (size_t length = 1; length <= alphabet.longest; ++length) {
      std::vector<size_t> digits(length, 0);
      for (bool more = true; more;) {
        std::u32string code_points;
        for (const size_t d : digits) code_points += alphabet.characters[d];
        std::string utf8;
        for (const char32_t c : code_points) platform::AppendUtf8(utf8, c);
        const QrText text =
            alphabet.gs1 ? QrText{code_points, false, true} : ReadQrText(utf8, false);
        for (const int version : {1, 10, 27}) {
          const std::vector<QrSegment> segments = QrSegments(text, version);
          ASSERT_EQ(QrBitCount(text, segments, version), FewestBitsOfAnyChoice(text, version))
              << platform::Shown(utf8, 40) << " at version " << version;
        }
        ++texts;
        size_t at = 0;
        while (at < length && ++digits[at] == k) digits[at++] = 0;
        more = at < length;
      }
    }
  }
  EXPECT_EQ(texts, (6 + 36 + 216 + 1296 + 7776 + 46656) + (5 + 25 + 125 + 625 + 3125 + 15625));
}

TEST(QrSegmentsTest, MixesModesWhereThatIsShorter) {
  // Many digits in a text: a numeric segment inside byte segments.
  const QrText text = ReadQrText("abc0123456789012345def", false);
  const std::vector<QrSegment> segments = QrSegments(text, 1);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[1].mode, QrMode::kNumeric);
  EXPECT_EQ(segments[1].text, U"0123456789012345");
}

std::string RandomText(std::mt19937& random, int kind, size_t length) {
  static const std::string kAlnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        text += static_cast<char>('0' + random() % 10);
        break;
      case 1:
        text += kAlnum[random() % kAlnum.size()];
        break;
      case 2:
        text += static_cast<char>(' ' + random() % 95);
        break;
      case 3:
        platform::AppendUtf8(text, random() % 4 == 0 ? U'\uD55C' : U'a' + random() % 26);
        break;
      default:
        platform::AppendUtf8(text, random() % 256);  // any byte, as Latin-1
    }
  }
  return text;
}

// Digits, alphanumeric, ASCII, UTF-8 beyond Latin-1, binary bytes and GS1 element strings, at
// random levels: the version chosen holds the data, and the one below it refuses it.
TEST(QrSymbolTest, TheVersionIsTheSmallestThatHoldsTheData) {
  std::mt19937 random(1000);
  for (int i = 0; i < 1000; ++i) {
    const int kind = i % 6;
    const QrLevel level = kLevels[random() % 4];
    const bool gs1 = kind == 5;
    const std::string text = gs1 ? testing_support::RandomGs1(random, 8, i < 900 ? 20 : 90)
                                 : RandomText(random, kind, 1 + random() % (i < 900 ? 120 : 600));
    const QrSymbol symbol = EncodeQr(text, {level, 0, -1, gs1});
    EXPECT_EQ(symbol.modules.width(), 17 + 4 * symbol.version);
    if (symbol.version > 1) {
      EXPECT_THROW(EncodeQr(text, {level, symbol.version - 1, -1, gs1}), SymbolError)
          << platform::Shown(text);
    }
  }
}

TEST(QrSymbolTest, RefusesWhatItCannotDraw) {
  const std::string too_long(7090, '1');  // 40-L holds 7,089 digits
  EXPECT_NO_THROW(EncodeQr(std::string(7089, '1'), {QrLevel::kL, 0, -1, false}));
  try {
    EncodeQr(too_long, {QrLevel::kL, 0, -1, false});
    ADD_FAILURE();
  } catch (const SymbolError& e) {
    EXPECT_STREQ(e.what(),
                 "the data needs 23,652 bits, more than version 40-L holds (23,648 bits, 2,956 "
                 "data codewords)");
  }
  EXPECT_THROW(EncodeQr("1", {QrLevel::kM, 41, -1, false}), SymbolError);
  EXPECT_THROW(EncodeQr("1", {QrLevel::kM, 0, 8, false}), SymbolError);
  EXPECT_THROW(EncodeQr("1", {static_cast<QrLevel>(4), 0, -1, false}), SymbolError);
}

// The four rules counted module by module, as the standard words them.
int PenaltyByModules(const BitMatrix& m) {
  const int w = m.width();
  const int h = m.height();
  int penalty = 0;
  for (const bool rows : {true, false}) {
    const int lines = rows ? h : w;
    const int length = rows ? w : h;
    const auto at = [&](int line, int i) { return rows ? m.get(i, line) : m.get(line, i); };
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < length;) {
        int end = i;
        while (end < length && at(line, end) == at(line, i)) ++end;
        if (end - i >= 5) penalty += 3 + (end - i - 5);
        i = end;
      }
      for (int i = 0; i + 7 <= length; ++i) {
        const bool finder = at(line, i) && !at(line, i + 1) && at(line, i + 2) && at(line, i + 3) &&
                            at(line, i + 4) && !at(line, i + 5) && at(line, i + 6);
        bool before = true;
        bool after = true;
        for (int k = 1; k <= 4; ++k) {
          before = before && !at(line, i - k);  // outside the matrix: light
          after = after && !at(line, i + 6 + k);
        }
        if (finder && (before || after)) penalty += 40;
      }
    }
  }
  int dark = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      dark += m.get(x, y);
      const bool c = m.get(x, y);
      if (x + 1 < w && y + 1 < h && m.get(x + 1, y) == c && m.get(x, y + 1) == c &&
          m.get(x + 1, y + 1) == c) {
        penalty += 3;
      }
    }
  }
  // Whole steps of 5 % between the dark share and half: |100 dark / total - 50| / 5.
  penalty += 10 * (std::abs(100 * dark - 50 * w * h) / (5 * w * h));
  return penalty;
}

TEST(QrPenaltyTest, CountsAsTheRulesDoModuleByModule) {
  std::mt19937 random(18004);
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + static_cast<int>(random() % 177);
    const int h = 1 + static_cast<int>(random() % 177);
    BitMatrix m(w, h);
    const unsigned density = 1 + random() % 9;  // of 10
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) m.set(x, y, random() % 10 < density);
    }
    EXPECT_EQ(QrPenalty(m), PenaltyByModules(m)) << w << "x" << h;
  }
  for (const std::string text : {"01234567", "https://example.com/x"}) {
    for (int mask = 0; mask < kQrMasks; ++mask) {
      const BitMatrix m = EncodeQr(text, {QrLevel::kM, 3, mask, false}).modules;
      EXPECT_EQ(QrPenalty(m), PenaltyByModules(m)) << mask;
    }
  }
  // A finder pattern alone in a row: 40 from the rows, runs of 5 and more none.
  BitMatrix finder(7, 1);
  for (const int x : {0, 2, 3, 4, 6}) finder.set(x, 0);
  EXPECT_EQ(QrPenalty(finder), 40 + 0 + 10 * (std::abs(5 * 20 - 7 * 10) / 7));
  EXPECT_THROW(QrPenalty(BitMatrix(185, 10)), SymbolError);
}

TEST(QrSymbolTest, TheMaskIsTheOneOfLeastPenalty) {
  for (const std::string text : {"01234567", "HELLO WORLD", "https://example.com/a?b=c"}) {
    const QrSymbol chosen = EncodeQr(text);
    for (int mask = 0; mask < kQrMasks; ++mask) {
      const QrSymbol other = EncodeQr(text, {QrLevel::kM, chosen.version, mask, false});
      EXPECT_EQ(other.mask, mask);
      if (mask == chosen.mask) {
        EXPECT_EQ(other.modules, chosen.modules);
      } else {
        EXPECT_GE(QrPenalty(other.modules), QrPenalty(chosen.modules)) << text << " " << mask;
      }
    }
  }
}

TEST(QrSymbolTest, DrawsTheFunctionPatterns) {
  const QrSymbol symbol = EncodeQr("01234567", {QrLevel::kM, 1, 0, false});
  const std::string rows = symbol.modules.ToText();
  // The finders' top rows and the timing row, then the dark module above the lower left finder.
  EXPECT_EQ(rows.substr(0, 7), "#######");
  EXPECT_EQ(rows.substr(14, 7), "#######");
  for (int x = 8; x < 13; ++x) EXPECT_EQ(symbol.modules.get(x, 6), x % 2 == 0) << x;
  EXPECT_TRUE(symbol.modules.get(8, 13));
  // Format information M, mask 0 (101010000010010) down column 8 from the top.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(symbol.modules.get(8, i), ((0x5412 >> i) & 1) != 0) << i;
}

}  // namespace
}  // namespace stripemark::encoding
