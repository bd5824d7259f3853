#include "bitmap/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace stripemark::bitmap {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// The zlib stream of the rows, each given to Take (or to TakeRepeat when it repeats the row before
// and `say_repeats`).
std::vector<std::uint8_t> Compress(const Rows& rows, bool say_repeats = false) {
  std::vector<std::uint8_t> out = {0xAB};  // what was there before is kept
  PngRows stream(rows[0].size(), rows.size(), out);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (say_repeats && y > 0 && rows[y] == rows[y - 1]) {
      stream.TakeRepeat();
    } else {
      std::memcpy(stream.Next(), rows[y].data(), rows[y].size());
      stream.Take();
    }
  }
  stream.Finish();
  EXPECT_EQ(out[0], 0xAB);
  out.erase(out.begin());
  return out;
}

// What a reader inflates the stream to: each row after its filter byte, Up (2, then zeros) for a
// row that repeats the one above, None (0, then the row) for any other.
std::vector<std::uint8_t> Filtered(const Rows& rows) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (y > 0 && rows[y] == rows[y - 1]) {
      bytes.push_back(2);
      bytes.insert(bytes.end(), rows[y].size(), 0);
    } else {
      bytes.push_back(0);
      bytes.insert(bytes.end(), rows[y].begin(), rows[y].end());
    }
  }
  return bytes;
}

// zlib's inflate of the whole stream (its checksum checked), or a note of what it refused.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = out.size();
  const int status = uncompress(out.data(), &length, stream.data(), stream.size());
  if (status != Z_OK) return {'z', 'l', 'i', 'b', static_cast<std::uint8_t>(-status)};
  out.resize(length);
  return out;
}

// Rows of a pattern: `count` rows of `bytes` bytes.
Rows Make(std::size_t count, std::size_t bytes, std::uint8_t (*at)(std::size_t y, std::size_t x)) {
  Rows rows(count, std::vector<std::uint8_t>(bytes));
  for (std::size_t y = 0; y < count; ++y) {
    for (std::size_t x = 0; x < bytes; ++x) rows[y][x] = at(y, x);
  }
  return rows;
}

// A byte of no pattern for each place (a splitmix64 step).
std::uint8_t Noise(std::size_t y, std::size_t x) {
  std::uint64_t z = (std::uint64_t{y} << 32 | x) + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::uint8_t>(z ^ (z >> 31));
}

struct Case {
  const char* name;
  Rows rows;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"one byte, one row",
                   Make(1, 1, [](std::size_t, std::size_t) -> std::uint8_t { return 0x5A; })});
  cases.push_back({"one byte a row, repeated", Make(40, 1, [](std::size_t y, std::size_t) {
                     return static_cast<std::uint8_t>(y < 20 ? 0x80 : 0x7F);
                   })});
  cases.push_back({"bars: one row then repeats", Make(60, 42, [](std::size_t, std::size_t x) {
                     return static_cast<std::uint8_t>(x % 3 == 0 ? 0x0F : 0xF0);
                   })});
  cases.push_back({"noise, nothing repeats", Make(50, 37, Noise)});
  cases.push_back({"rows that come back every third",
                   Make(90, 9, [](std::size_t y, std::size_t x) { return Noise(y % 3, x); })});
  cases.push_back(
      {"rows longer than a repeat", Make(12, 700, [](std::size_t y, std::size_t x) {
         return static_cast<std::uint8_t>(y % 4 == 0 ? Noise(y, x) : x < 350 ? 0 : 0xFF);
       })});
  cases.push_back({"rows farther apart than the window",
                   Make(4, 40000, [](std::size_t y, std::size_t x) { return Noise(y % 2, x); })});
  cases.push_back(
      {"more rows than the memory kept", Make(30000, 5, [](std::size_t y, std::size_t x) {
         return static_cast<std::uint8_t>(y % 7 == 0 ? Noise(y, x) : y % 3);
       })});
  cases.push_back({"more tokens than a block", Make(400, 100, Noise)});
  return cases;
}

// Every kind of row inflates to exactly its filtered rows, whether the caller says a row repeats
// or leaves it to the comparison, and both ways give the same bytes.
TEST(PngRowsTest, InflatesToTheFilteredRows) {
  for (const Case& c : Cases()) {
    const std::vector<std::uint8_t> expected = Filtered(c.rows);
    const std::vector<std::uint8_t> compressed = Compress(c.rows);
    EXPECT_EQ(Inflate(compressed, expected.size()), expected) << c.name;
    EXPECT_EQ(Compress(c.rows, true), compressed) << c.name;
  }
}

// Repeated rows cost next to nothing: a thousand rows of bars, once drawn, take about a byte for
// every longest repeat (258 bytes) more than one row; rows that are noise take about their size.
TEST(PngRowsTest, RepeatedRowsAreNearlyFree) {
  const auto bars = [](std::size_t, std::size_t x) {
    return static_cast<std::uint8_t>(x % 5 < 2 ? 0x00 : 0xFF);
  };
  const std::size_t one = Compress(Make(1, 80, bars)).size();
  const std::size_t thousand = Compress(Make(1000, 80, bars)).size();
  EXPECT_LT(thousand, one + 999 * 81 / 258 * 11 / 10 + 24) << one;
  const std::size_t noise = Compress(Make(100, 80, Noise)).size();
  EXPECT_GT(noise, 100u * 80u * 9 / 10);
  EXPECT_LT(noise, 100u * 80u * 9 / 8 + 64);
}

// A short stream is written in the fixed code (block type 1), a long one of few symbols in a code
// of its own (type 2): the first block's type is in bits 1 and 2 after the zlib header.
TEST(PngRowsTest, TakesTheShorterCode) {
  const auto block_type = [](const std::vector<std::uint8_t>& stream) {
    return stream[2] >> 1 & 3;
  };
  EXPECT_EQ(block_type(Compress(Make(1, 3, Noise))), 1);
  const auto few = [](std::size_t y, std::size_t x) {
    return static_cast<std::uint8_t>((Noise(y, x) & 1) != 0 ? 0x00 : 0xFF);
  };
  EXPECT_EQ(block_type(Compress(Make(200, 50, few))), 2);
}

// The bytes depend on the rows alone: the same rows give the same stream first, after other
// streams, and on other threads at once.
TEST(PngRowsTest, TheSameRowsGiveTheSameBytesWhateverCameBefore) {
  const std::vector<Case> cases = Cases();
  std::vector<std::vector<std::uint8_t>> alone;
  for (const Case& c : cases) alone.push_back(Compress(c.rows));
  std::vector<std::thread> threads;
  std::vector<int> differing(6, 0);
  for (std::size_t t = 0; t < differing.size(); ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 order(static_cast<unsigned>(t));
      for (int round = 0; round < 20; ++round) {
        const std::size_t k = order() % cases.size();
        if (Compress(cases[k].rows) != alone[k]) ++differing[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < differing.size(); ++t) EXPECT_EQ(differing[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace stripemark::bitmap
