#include "encoding/data_matrix.h"

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "encoding/gs1.h"
#include "encoding/reed_solomon.h"
#include "platform/text.h"

namespace stripemark::encoding {
namespace {

// ISO/IEC 16022's table of ECC 200 symbol attributes, then ISO/IEC 21471's.
constexpr DmSize kSizes[] = {
    {10, 10, 1, 1, 3, 5, 1},
    {12, 12, 1, 1, 5, 7, 1},
    {14, 14, 1, 1, 8, 10, 1},
    {16, 16, 1, 1, 12, 12, 1},
    {18, 18, 1, 1, 18, 14, 1},
    {20, 20, 1, 1, 22, 18, 1},
    {22, 22, 1, 1, 30, 20, 1},
    {24, 24, 1, 1, 36, 24, 1},
    {26, 26, 1, 1, 44, 28, 1},
    {32, 32, 2, 2, 62, 36, 1},
    {36, 36, 2, 2, 86, 42, 1},
    {40, 40, 2, 2, 114, 48, 1},
    {44, 44, 2, 2, 144, 56, 1},
    {48, 48, 2, 2, 174, 68, 1},
    {52, 52, 2, 2, 204, 84, 2},
    {64, 64, 4, 4, 280, 112, 2},
    {72, 72, 4, 4, 368, 144, 4},
    {80, 80, 4, 4, 456, 192, 4},
    {88, 88, 4, 4, 576, 224, 4},
    {96, 96, 4, 4, 696, 272, 4},
    {104, 104, 4, 4, 816, 336, 6},
    {120, 120, 6, 6, 1050, 408, 6},
    {132, 132, 6, 6, 1304, 496, 8},
    {144, 144, 6, 6, 1558, 620, 10},
    {8, 18, 1, 1, 5, 7, 1},
    {8, 32, 1, 2, 10, 11, 1},
    {12, 26, 1, 1, 16, 14, 1},
    {12, 36, 1, 2, 22, 18, 1},
    {16, 36, 1, 2, 32, 24, 1},
    {16, 48, 1, 2, 49, 28, 1},
    // ISO/IEC 21471's rectangular extension (DMRE), each with one block.
    {8, 48, 1, 2, 18, 15, 1, true},
    {8, 64, 1, 4, 24, 18, 1, true},
    {8, 80, 1, 4, 32, 22, 1, true},
    {8, 96, 1, 4, 38, 28, 1, true},
    {8, 120, 1, 6, 49, 32, 1, true},
    {8, 144, 1, 6, 63, 36, 1, true},
    {12, 64, 1, 4, 43, 27, 1, true},
    {12, 88, 1, 4, 64, 36, 1, true},
    {16, 64, 1, 4, 62, 36, 1, true},
    {20, 36, 1, 2, 44, 28, 1, true},
    {20, 44, 1, 2, 56, 34, 1, true},
    {20, 64, 1, 4, 84, 42, 1, true},
    {22, 48, 1, 2, 72, 38, 1, true},
    {24, 48, 1, 2, 80, 41, 1, true},
    {24, 64, 1, 4, 108, 46, 1, true},
    {26, 40, 1, 2, 70, 38, 1, true},
    {26, 48, 1, 2, 90, 42, 1, true},
    {26, 64, 1, 4, 118, 50, 1, true},
};

// Codewords of the ASCII encodation.
constexpr uint8_t kPad = 129;
constexpr uint8_t kLatchC40 = 230;
constexpr uint8_t kLatchBase256 = 231;
constexpr uint8_t kFnc1Codeword = 232;
constexpr uint8_t kUpperShift = 235;
constexpr uint8_t kLatchX12 = 238;
constexpr uint8_t kLatchText = 239;
constexpr uint8_t kLatchEdifact = 240;
constexpr uint8_t kEci = 241;
constexpr uint8_t kUnlatch = 254;  // C40, Text and X12 back to ASCII
constexpr int kEdifactUnlatch = 31;

std::string Grouped(size_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string SizeName(const DmSize& size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

bool IsDigitUnit(Unit u) {
  return u >= '0' && u <= '9';
}

// The encodations, and the states of the search: ASCII; C40, Text and X12 with 0 to 2 values
// waiting for their triplet; EDIFACT with 0 to 3 values waiting for their group of four.
enum Family : uint8_t { kAscii, kC40, kText, kX12, kEdifact };
constexpr int kStates = 14;
constexpr Family kFamilyOf[kStates] = {kAscii, kC40, kC40, kC40,     kText,    kText,    kText,
                                       kX12,   kX12, kX12, kEdifact, kEdifact, kEdifact, kEdifact};
constexpr int kFirstState[] = {0, 1, 4, 7, 10};
constexpr int kWaitingOf[kStates] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3};
static_assert([] {
  for (int state = 0; state < kStates; ++state) {
    if (kWaitingOf[state] != state - kFirstState[kFamilyOf[state]]) return false;
  }
  return true;
}());
int Waiting(int state) {
  return kWaitingOf[state];
}

// The C40 or Text values of a unit (1 to 4 of them) into `out`, and their count: the basic set,
// or a shift (0, 1, 2) and the value in its set; a byte above 127 as Shift 2, Upper Shift, then
// its low seven bits.
int TripletValues(Unit u, bool text, int (&out)[4]) {
  int n = 0;
  const auto put = [&](int a, int b) {
    out[n++] = a;
    out[n++] = b;
  };
  if (u == kFnc1) {
    put(1, 27);
    return n;
  }
  if (u >= 128) {
    put(1, 30);
    u = static_cast<Unit>(u - 128);
  }
  const Unit letter_low = text ? 'a' : 'A';
  if (u == ' ') {
    out[n++] = 3;
  } else if (IsDigitUnit(u)) {
    out[n++] = 4 + (u - '0');
  } else if (u >= letter_low && u < letter_low + 26) {
    out[n++] = 14 + (u - letter_low);
  } else if (u < 32) {
    put(0, u);
  } else if (u >= 33 && u <= 47) {
    put(1, u - 33);
  } else if (u >= 58 && u <= 64) {
    put(1, u - 58 + 15);
  } else if (u >= 91 && u <= 95) {
    put(1, u - 91 + 22);
  } else if (!text) {
    put(2, u - 96);  // ` a to z { | } ~ DEL
  } else if (u >= 'A' && u <= 'Z') {
    put(2, u - 64);
  } else {
    put(2, u - 96);  // ` { | } ~ DEL
  }
  return n;
}

int X12Value(Unit u) {
  if (u == '\r') return 0;
  if (u == '*') return 1;
  if (u == '>') return 2;
  if (u == ' ') return 3;
  if (IsDigitUnit(u)) return 4 + (u - '0');
  if (u >= 'A' && u <= 'Z') return 14 + (u - 'A');
  return -1;
}

int EdifactValue(Unit u) {
  return u >= 32 && u <= 94 ? u & 0x3F : -1;
}

// The values a unit takes in a family (0 when the family cannot take it).
int ValueCount(Family family, Unit u) {
  switch (family) {
    case kC40:
    case kText: {
      int values[4];
      return TripletValues(u, family == kText, values);
    }
    case kX12:
      return X12Value(u) >= 0 ? 1 : 0;
    case kEdifact:
      return EdifactValue(u) >= 0 ? 1 : 0;
    default:
      return 0;
  }
}

int AsciiCost(Unit u) {
  return u == kFnc1 || u < 128 ? 1 : 2;
}

uint8_t Randomised255(int value, int position) {
  const int pseudo = (149 * position) % 255 + 1;
  const int sum = value + pseudo;
  return static_cast<uint8_t>(sum <= 255 ? sum : sum - 256);
}

// How the search reached a state.
enum Kind : uint8_t { kNone, kChar, kPair, kLatch, kExit, kBase256 };

struct Back {
  int position = -1;
  int state = -1;
  Kind kind = kNone;
};

constexpr int kUnreached = INT_MAX / 2;

// The search for `available` codewords after the header: costs[i][s] the fewest codewords of the
// first i units ending in state s. A state is only reached where the reader would take the
// codewords as the encoder means them: a triplet begins with 2 codewords left at least, an
// EDIFACT group with 3.
struct Search {
  const std::vector<Unit>& units;
  int available;
  std::vector<std::array<int, kStates>> costs;
  std::vector<std::array<Back, kStates>> backs;

  Search(const std::vector<Unit>& u, int room)
      : units(u), available(room), costs(u.size() + 1), backs(u.size() + 1) {
    for (auto& row : costs) row.fill(kUnreached);
  }

  bool Allowed(int state, int cost) const {
    if (cost > available) return false;
    const int waiting = Waiting(state);
    if (waiting == 0) return true;
    return available - cost >= (kFamilyOf[state] == kEdifact ? 3 : 2);
  }

  void Offer(int position, int state, int cost, Back back) {
    if (cost < costs[static_cast<size_t>(position)][static_cast<size_t>(state)] &&
        Allowed(state, cost)) {
      costs[static_cast<size_t>(position)][static_cast<size_t>(state)] = cost;
      backs[static_cast<size_t>(position)][static_cast<size_t>(state)] = back;
    }
  }

  // The state and cost after a unit of `values` values joins the family of `state` at `cost`.
  static std::pair<int, int> Add(int state, int cost, int values) {
    const Family family = kFamilyOf[state];
    const int waiting = Waiting(state) + values;
    if (family == kEdifact) {
      return {kFirstState[family] + waiting % 4, cost + 3 * (waiting / 4)};
    }
    return {kFirstState[family] + waiting % 3, cost + 2 * (waiting / 3)};
  }

  // The codewords of returning to ASCII from `state` at `cost`: the unlatch and what is left of
  // EDIFACT's bits, or nothing where the reader returns by itself near the end.
  int ExitCost(int state, int cost) const {
    const int left = available - cost;
    switch (kFamilyOf[state]) {
      case kC40:
      case kText:
      case kX12:
        return left >= 2 ? 1 : 0;  // only from a whole triplet
      default: {
        static constexpr int kFlush[] = {1, 2, 3, 3};  // the waiting values and the unlatch
        const int waiting = Waiting(state);
        return waiting == 0 && left < 3 ? 0 : kFlush[waiting];
      }
    }
  }

  void Run() {
    const int n = static_cast<int>(units.size());
    costs[0][kAscii] = 0;
    // Base 256 runs end at position j from an ASCII state at i: 2 + (j - i) codewords after
    // costs[i], one more for a run of 250 bytes or more (its length takes two codewords). The
    // starts by cost - i: the nearer ones (runs below 250) kept as a sliding minimum, the farther
    // as one best.
    std::deque<int> near;
    int far = -1;
    const auto key = [&](int i) { return costs[static_cast<size_t>(i)][kAscii] - i; };
    for (int j = 0; j <= n; ++j) {
      if (j > 0) {
        if (units[static_cast<size_t>(j - 1)] == kFnc1) {
          near.clear();
          far = -1;
        } else {
          if (costs[static_cast<size_t>(j - 1)][kAscii] < kUnreached) {
            while (!near.empty() && key(near.back()) >= key(j - 1)) near.pop_back();
            near.push_back(j - 1);
          }
          while (!near.empty() && near.front() <= j - 250) {
            if (far < 0 || key(near.front()) < key(far)) far = near.front();
            near.pop_front();
          }
          if (!near.empty())
            Offer(j, kAscii, key(near.front()) + j + 2, {near.front(), 0, kBase256});
          if (far >= 0) Offer(j, kAscii, key(far) + j + 3, {far, 0, kBase256});
        }
      }
      const auto& here = costs[static_cast<size_t>(j)];
      for (int state = 1; state < kStates; ++state) {
        if (here[static_cast<size_t>(state)] >= kUnreached) continue;
        if (kFamilyOf[state] != kEdifact && Waiting(state) != 0) continue;
        const int cost = here[static_cast<size_t>(state)];
        Offer(j, kAscii, cost + ExitCost(state, cost), {j, state, kExit});
      }
      if (j == n) break;
      const Unit u = units[static_cast<size_t>(j)];
      int values[kEdifact + 1];
      for (const Family family : {kC40, kText, kX12, kEdifact}) {
        values[family] = ValueCount(family, u);
      }
      for (int state = 0; state < kStates; ++state) {
        const int cost = here[static_cast<size_t>(state)];
        if (cost >= kUnreached) continue;
        const Family family = kFamilyOf[state];
        if (family == kAscii) {
          Offer(j + 1, kAscii, cost + AsciiCost(u), {j, state, kChar});
          if (j + 1 < n && IsDigitUnit(u) && IsDigitUnit(units[static_cast<size_t>(j + 1)])) {
            Offer(j + 2, kAscii, cost + 1, {j, state, kPair});
          }
          for (const Family to : {kC40, kText, kX12, kEdifact}) {
            if (values[to] == 0) continue;
            const auto [next, next_cost] = Add(kFirstState[to], cost + 1, values[to]);
            Offer(j + 1, next, next_cost, {j, state, kLatch});
          }
        } else if (values[family] > 0) {
          const auto [next, next_cost] = Add(state, cost, values[family]);
          Offer(j + 1, next, next_cost, {j, state, kChar});
        }
      }
    }
  }
};

// Writes the codewords of the path the search found.
class Writer {
 public:
  Writer(const DmData& data, int available) : units_(data.units) {
    end_ = static_cast<int>(data.header.size()) + available;
    // Two codewords a unit at the most, and the ends of the encodations.
    const size_t most = 2 * data.units.size() + 4;
    out_.reserve(data.header.size() + std::min(most, static_cast<size_t>(available)));
    out_.assign(data.header.begin(), data.header.end());
    values_.reserve(8);
  }

  void Ascii(Unit u) {
    if (u == kFnc1) {
      out_.push_back(kFnc1Codeword);
    } else if (u >= 128) {
      out_.push_back(kUpperShift);
      out_.push_back(static_cast<uint8_t>(u - 127));
    } else {
      out_.push_back(static_cast<uint8_t>(u + 1));
    }
  }
  void Pair(Unit a, Unit b) {
    out_.push_back(static_cast<uint8_t>(130 + (a - '0') * 10 + (b - '0')));
  }
  void Latch(Family family) {
    static constexpr uint8_t kLatches[] = {0, kLatchC40, kLatchText, kLatchX12, kLatchEdifact};
    out_.push_back(kLatches[family]);
  }
  void Join(Family family, Unit u) {
    if (family == kC40 || family == kText) {
      int values[4];
      const int n = TripletValues(u, family == kText, values);
      values_.insert(values_.end(), values, values + n);
    } else if (family == kX12) {
      values_.push_back(X12Value(u));
    } else {
      values_.push_back(EdifactValue(u));
    }
    Pack(family);
  }
  void Exit(Family family) {
    const int left = end_ - static_cast<int>(out_.size());
    if (family == kEdifact) {
      if (values_.empty() && left < 3) return;  // the reader returns to ASCII by itself
      // The unlatch, then zero bits to the end of its codeword.
      values_.push_back(kEdifactUnlatch);
      const size_t bytes = (6 * values_.size() + 7) / 8;
      values_.resize(4, 0);
      PutGroup(bytes);
      values_.clear();
      return;
    }
    if (left >= 2) out_.push_back(kUnlatch);
  }
  // The last pair of C40 or Text values, finished with Shift 1 in the symbol's last codewords.
  void FinishTriplet(Family family) {
    values_.push_back(0);
    Pack(family);
  }
  void Base256(size_t from, size_t to) {
    out_.push_back(kLatchBase256);
    const size_t length = to - from;
    const auto put = [&](int value) {
      out_.push_back(Randomised255(value, static_cast<int>(out_.size()) + 1));
    };
    if (length <= 249) {
      put(static_cast<int>(length));
    } else {
      put(static_cast<int>(length / 250 + 249));
      put(static_cast<int>(length % 250));
    }
    for (size_t i = from; i < to; ++i) put(units_[i]);
  }
  const std::vector<uint8_t>& codewords() const { return out_; }

 private:
  void Pack(Family family) {
    if (family == kEdifact) {
      PackEdifact();
      return;
    }
    while (values_.size() >= 3) {
      const int value = 1600 * values_[0] + 40 * values_[1] + values_[2] + 1;
      out_.push_back(static_cast<uint8_t>(value >> 8));
      out_.push_back(static_cast<uint8_t>(value & 0xFF));
      values_.erase(values_.begin(), values_.begin() + 3);
    }
  }
  // Groups of four 6-bit values as three codewords.
  void PackEdifact() {
    while (values_.size() >= 4) {
      PutGroup(3);
      values_.erase(values_.begin(), values_.begin() + 4);
    }
  }
  // The first `bytes` codewords of the 24 bits of the first four values.
  void PutGroup(size_t bytes) {
    const uint32_t bits =
        static_cast<uint32_t>(values_[0]) << 18 | static_cast<uint32_t>(values_[1]) << 12 |
        static_cast<uint32_t>(values_[2]) << 6 | static_cast<uint32_t>(values_[3]);
    for (size_t k = 0; k < bytes; ++k) out_.push_back(static_cast<uint8_t>(bits >> (16 - 8 * k)));
  }

  const std::vector<Unit>& units_;
  std::vector<uint8_t> out_;
  std::vector<int> values_;
  int end_;
};

std::optional<std::vector<uint8_t>> Encode(const DmData& data, int capacity) {
  const int available = capacity - static_cast<int>(data.header.size());
  if (available < 0) return std::nullopt;
  Search search(data.units, available);
  search.Run();
  const int n = static_cast<int>(data.units.size());
  // The end: in ASCII, or C40 or Text with a pair of values and the symbol's last two codewords.
  int state = kAscii;
  int cost = search.costs[static_cast<size_t>(n)][kAscii];
  bool finish_triplet = false;
  for (const Family family : {kC40, kText}) {
    const int pair = kFirstState[family] + 2;
    const int c = search.costs[static_cast<size_t>(n)][static_cast<size_t>(pair)];
    if (c < kUnreached && c + 2 == available && available < cost) {
      state = pair;
      cost = available;
      finish_triplet = true;
    }
  }
  if (cost > available) return std::nullopt;
  // The path back from the end, then its codewords from the start.
  std::vector<std::pair<int, int>> path;  // (position, state) after each step
  path.reserve(static_cast<size_t>(n) + 1);
  for (int position = n, s = state; position > 0 || s != kAscii;) {
    path.emplace_back(position, s);
    const Back back = search.backs[static_cast<size_t>(position)][static_cast<size_t>(s)];
    position = back.position;
    s = back.state;
  }
  std::reverse(path.begin(), path.end());
  Writer writer(data, available);
  for (const auto& [position, s] : path) {
    const Back back = search.backs[static_cast<size_t>(position)][static_cast<size_t>(s)];
    const Unit u = back.position < n ? data.units[static_cast<size_t>(back.position)] : 0;
    switch (back.kind) {
      case kChar:
        if (kFamilyOf[s] == kAscii) {
          writer.Ascii(u);
        } else {
          writer.Join(kFamilyOf[s], u);
        }
        break;
      case kPair:
        writer.Pair(u, data.units[static_cast<size_t>(back.position + 1)]);
        break;
      case kLatch:
        writer.Latch(kFamilyOf[s]);
        writer.Join(kFamilyOf[s], u);
        break;
      case kExit:
        writer.Exit(kFamilyOf[back.state]);
        break;
      case kBase256:
        writer.Base256(static_cast<size_t>(back.position), static_cast<size_t>(position));
        break;
      case kNone:
        throw std::logic_error("Data Matrix search: a step with no way there");
    }
  }
  if (finish_triplet) writer.FinishTriplet(kFamilyOf[state]);
  if (writer.codewords().size() != data.header.size() + static_cast<size_t>(cost)) {
    throw std::logic_error("Data Matrix search: the codewords written are not the ones counted");
  }
  return writer.codewords();
}

}  // namespace

std::span<const DmSize> DmSizes() {
  return kSizes;
}

DmData ReadDmData(std::string_view text, bool gs1) {
  DmData data;
  if (gs1) {
    const Gs1Data read = ReadGs1(text, kNoGs1CharacterLimit);
    if (!read.error.empty()) throw SymbolError(read.error);
    data.header.push_back(kFnc1Codeword);
    data.units.assign(read.units.begin() + 1, read.units.end());
    return data;
  }
  const std::u32string code_points = CodePointsOf(text);
  const bool latin1 =
      std::all_of(code_points.begin(), code_points.end(), [](char32_t c) { return c <= 0xFF; });
  if (latin1) {
    for (const char32_t c : code_points) data.units.push_back(static_cast<Unit>(c));
  } else {
    data.header = {kEci, 26 + 1};
    for (const char c : text) data.units.push_back(static_cast<unsigned char>(c));
  }
  return data;
}

std::optional<std::vector<uint8_t>> DmCodewords(const DmData& data, int capacity) {
  if (capacity < 0 || capacity > kDmMaxDataCodewords) {
    throw SymbolError(std::to_string(capacity) +
                      " data codewords: a Data Matrix symbol holds 0 to " +
                      Grouped(kDmMaxDataCodewords));
  }
  return Encode(data, capacity);
}

std::vector<uint8_t> DmPadded(std::vector<uint8_t> codewords, int capacity) {
  if (codewords.size() > static_cast<size_t>(std::max(capacity, 0))) {
    throw SymbolError(std::to_string(codewords.size()) + " codewords do not pad to " +
                      std::to_string(capacity));
  }
  if (codewords.size() < static_cast<size_t>(capacity)) codewords.push_back(kPad);
  while (codewords.size() < static_cast<size_t>(capacity)) {
    const int position = static_cast<int>(codewords.size()) + 1;
    const int value = kPad + (149 * position) % 253 + 1;
    codewords.push_back(static_cast<uint8_t>(value <= 254 ? value : value - 254));
  }
  return codewords;
}

std::vector<uint8_t> DmWithChecks(const std::vector<uint8_t>& data, const DmSize& size) {
  if (data.size() != static_cast<size_t>(size.data_codewords)) {
    throw SymbolError(std::to_string(data.size()) + " data codewords for a " + SizeName(size) +
                      " symbol, which takes " + std::to_string(size.data_codewords));
  }
  const size_t blocks = static_cast<size_t>(size.blocks);
  const int checks = size.check_codewords / size.blocks;
  std::vector<uint8_t> all = data;
  all.resize(data.size() + static_cast<size_t>(size.check_codewords));
  // Codeword i is in block i mod blocks, data and checks alike.
  const ReedSolomon& reed_solomon = DataMatrixReedSolomon(checks);
  for (size_t block = 0; block < blocks; ++block) {
    std::vector<uint8_t> part;
    for (size_t i = block; i < data.size(); i += blocks) part.push_back(data[i]);
    const std::vector<uint8_t> check = reed_solomon.Checks(part);
    for (size_t k = 0; k < check.size(); ++k) all[data.size() + block + k * blocks] = check[k];
  }
  return all;
}

namespace {

// ISO/IEC 16022 Annex F: the codewords' places in the mapping matrix (the data regions side by
// side, without their finder patterns), 8 modules a codeword in the "utah" shape along diagonals,
// and the four corner shapes.
// The places are the same for any codewords of a mapping matrix: found once a size.
class Placement {
 public:
  // What a module of the mapping matrix shows: a codeword's bit (8 index + bit - 1, bit 1 the most
  // significant), or light or dark whatever the codewords.
  static constexpr int32_t kLight = -1;
  static constexpr int32_t kDark = -2;

  Placement(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        sources_(static_cast<size_t>(rows) * static_cast<size_t>(columns), kUnset) {}

  // The source of each module of the mapping matrix, row by row.
  std::vector<int32_t> Place() {
    int row = 4;
    int column = 0;
    int next = 0;
    do {
      if (row == rows_ && column == 0) Corner1(next++);
      if (row == rows_ - 2 && column == 0 && columns_ % 4 != 0) Corner2(next++);
      if (row == rows_ - 2 && column == 0 && columns_ % 8 == 4) Corner3(next++);
      if (row == rows_ + 4 && column == 2 && columns_ % 8 == 0) Corner4(next++);
      // Up and to the right, then down and to the left.
      do {
        if (row < rows_ && column >= 0 && At(row, column) == kUnset) Utah(row, column, next++);
        row -= 2;
        column += 2;
      } while (row >= 0 && column < columns_);
      row += 1;
      column += 3;
      do {
        if (row >= 0 && column < columns_ && At(row, column) == kUnset) Utah(row, column, next++);
        row += 2;
        column -= 2;
      } while (row < rows_ && column >= 0);
      row += 3;
      column += 1;
    } while (row < rows_ || column < columns_);
    // An untouched lower right corner: its fixed pattern.
    if (At(rows_ - 1, columns_ - 1) == kUnset) {
      At(rows_ - 1, columns_ - 1) = kDark;
      At(rows_ - 2, columns_ - 2) = kDark;
      At(rows_ - 1, columns_ - 2) = kLight;
      At(rows_ - 2, columns_ - 1) = kLight;
    }
    for (int32_t& source : sources_) {
      if (source == kUnset) source = kLight;
    }
    return sources_;
  }

 private:
  static constexpr int32_t kUnset = -3;

  int32_t& At(int row, int column) {
    return sources_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                    static_cast<size_t>(column)];
  }
  // Bit `bit` (1 the most significant) of codeword `index` at (row, column), wrapped around the
  // edges as the standard wraps them.
  void Module(int row, int column, int index, int bit) {
    if (row < 0) {
      row += rows_;
      column += 4 - ((rows_ + 4) % 8);
    }
    if (column < 0) {
      column += columns_;
      row += 4 - ((columns_ + 4) % 8);
    }
    // Past the bottom, in DMRE's 26x40 and 26x48 (ISO/IEC 21471): round to the top.
    if (row >= rows_) row -= rows_;
    At(row, column) = 8 * index + bit - 1;
  }
  void Utah(int row, int column, int index) {
    Module(row - 2, column - 2, index, 1);
    Module(row - 2, column - 1, index, 2);
    Module(row - 1, column - 2, index, 3);
    Module(row - 1, column - 1, index, 4);
    Module(row - 1, column, index, 5);
    Module(row, column - 2, index, 6);
    Module(row, column - 1, index, 7);
    Module(row, column, index, 8);
  }
  void Corner1(int index) {
    Module(rows_ - 1, 0, index, 1);
    Module(rows_ - 1, 1, index, 2);
    Module(rows_ - 1, 2, index, 3);
    Module(0, columns_ - 2, index, 4);
    Module(0, columns_ - 1, index, 5);
    Module(1, columns_ - 1, index, 6);
    Module(2, columns_ - 1, index, 7);
    Module(3, columns_ - 1, index, 8);
  }
  void Corner2(int index) {
    Module(rows_ - 3, 0, index, 1);
    Module(rows_ - 2, 0, index, 2);
    Module(rows_ - 1, 0, index, 3);
    Module(0, columns_ - 4, index, 4);
    Module(0, columns_ - 3, index, 5);
    Module(0, columns_ - 2, index, 6);
    Module(0, columns_ - 1, index, 7);
    Module(1, columns_ - 1, index, 8);
  }
  void Corner3(int index) {
    Module(rows_ - 3, 0, index, 1);
    Module(rows_ - 2, 0, index, 2);
    Module(rows_ - 1, 0, index, 3);
    Module(0, columns_ - 2, index, 4);
    Module(0, columns_ - 1, index, 5);
    Module(1, columns_ - 1, index, 6);
    Module(2, columns_ - 1, index, 7);
    Module(3, columns_ - 1, index, 8);
  }
  void Corner4(int index) {
    Module(rows_ - 1, 0, index, 1);
    Module(rows_ - 1, columns_ - 1, index, 2);
    Module(0, columns_ - 3, index, 3);
    Module(0, columns_ - 2, index, 4);
    Module(0, columns_ - 1, index, 5);
    Module(1, columns_ - 3, index, 6);
    Module(1, columns_ - 2, index, 7);
    Module(1, columns_ - 1, index, 8);
  }

  int rows_;
  int columns_;
  std::vector<int32_t> sources_;
};

const DmSize* FindSize(int rows, int columns) {
  for (const DmSize& size : kSizes) {
    if (size.rows == rows && size.columns == columns) return &size;
  }
  return nullptr;
}

// What each module of a symbol of `size` shows, row by row: a codeword's bit as Placement gives
// it, past the finders and timings of the regions, or light or dark whatever the codewords.
std::vector<int32_t> SymbolSources(const DmSize& size) {
  const int region_height = size.rows / size.region_rows - 2;
  const int region_width = size.columns / size.region_columns - 2;
  const int mapping_rows = region_height * size.region_rows;
  const int mapping_columns = region_width * size.region_columns;
  const std::vector<int32_t> mapping = Placement(mapping_rows, mapping_columns).Place();
  std::vector<int32_t> sources(static_cast<size_t>(size.rows) * static_cast<size_t>(size.columns),
                               Placement::kLight);
  const auto at = [&](int x, int y) -> int32_t& {
    return sources[static_cast<size_t>(y) * static_cast<size_t>(size.columns) +
                   static_cast<size_t>(x)];
  };
  for (int row = 0; row < mapping_rows; ++row) {
    const int y = row / region_height * (region_height + 2) + 1 + row % region_height;
    for (int column = 0; column < mapping_columns; ++column) {
      const int x = column / region_width * (region_width + 2) + 1 + column % region_width;
      at(x, y) = mapping[static_cast<size_t>(row) * static_cast<size_t>(mapping_columns) +
                         static_cast<size_t>(column)];
    }
  }
  const auto fixed = [](bool dark) { return dark ? Placement::kDark : Placement::kLight; };
  // Each region's finder (solid left and bottom edges) and timing (alternating top and right).
  for (int ry = 0; ry < size.region_rows; ++ry) {
    for (int rx = 0; rx < size.region_columns; ++rx) {
      const int top = ry * (region_height + 2);
      const int left = rx * (region_width + 2);
      const int bottom = top + region_height + 1;
      const int right = left + region_width + 1;
      for (int x = left; x <= right; ++x) {
        at(x, bottom) = Placement::kDark;
        at(x, top) = fixed((x - left) % 2 == 0);
      }
      for (int y = top; y <= bottom; ++y) {
        at(left, y) = Placement::kDark;
        at(right, y) = fixed((y - top) % 2 == 1);
      }
    }
  }
  return sources;
}

// The same, made once for each size of kSizes, every time for another.
const std::vector<int32_t>& SymbolSourcesOnce(const DmSize& size) {
  constexpr size_t kCount = std::size(kSizes);
  static std::once_flag made[kCount];
  static std::vector<int32_t> sources[kCount];
  const std::less<const DmSize*> before;
  if (before(&size, std::begin(kSizes)) || !before(&size, std::end(kSizes))) {
    thread_local std::vector<int32_t> other;
    other = SymbolSources(size);
    return other;
  }
  const auto at = static_cast<size_t>(&size - kSizes);
  std::call_once(made[at], [&] { sources[at] = SymbolSources(size); });
  return sources[at];
}

}  // namespace

BitMatrix DmPlace(const std::vector<uint8_t>& codewords, const DmSize& size) {
  const int total = size.data_codewords + size.check_codewords;
  if (codewords.size() != static_cast<size_t>(total)) {
    throw SymbolError(std::to_string(codewords.size()) + " codewords for a " + SizeName(size) +
                      " symbol, which takes " + std::to_string(total));
  }
  const std::vector<int32_t>& sources = SymbolSourcesOnce(size);
  BitMatrix modules(size.columns, size.rows);
  // A codeword past the last is 0.
  size_t i = 0;
  for (int y = 0; y < size.rows; ++y) {
    for (int x = 0; x < size.columns; ++x, ++i) {
      const int32_t source = sources[i];
      bool dark = source == Placement::kDark;
      if (source >= 0) {
        const auto index = static_cast<size_t>(source) / 8;
        dark = index < codewords.size() && ((codewords[index] >> (7 - source % 8)) & 1) != 0;
      }
      if (dark) modules.set(x, y);
    }
  }
  return modules;
}

DmSymbol EncodeDataMatrix(std::string_view text, const DmOptions& options) {
  if (static_cast<int>(options.shape) > static_cast<int>(DmShape::kAny)) {
    throw SymbolError("Data Matrix shape " + std::to_string(static_cast<int>(options.shape)) +
                      " is not one: the shapes are square, rectangle and any");
  }
  std::vector<const DmSize*> candidates;
  if (options.rows != 0 || options.columns != 0) {
    const DmSize* size = FindSize(options.rows, options.columns);
    if (size == nullptr) {
      throw SymbolError("Data Matrix size " + std::to_string(options.rows) + "x" +
                        std::to_string(options.columns) +
                        " is not one: the sizes are 10x10 to 144x144 square, 8x18, 8x32, "
                        "12x26, 12x36, 16x36 and 16x48, and DMRE's 8x48 to 26x64");
    }
    candidates.push_back(size);
  } else {
    for (const DmSize& size : kSizes) {
      if (size.dmre && !options.dmre) continue;
      if (options.shape == DmShape::kAny || size.square() == (options.shape == DmShape::kSquare)) {
        candidates.push_back(&size);
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const DmSize* a, const DmSize* b) {
      return a->data_codewords < b->data_codewords;
    });
  }
  const DmData data = ReadDmData(text, options.gs1);
  // What the data needs with no symbol's end near. A symbol's end saves a codeword or two at the
  // most (an unlatch left out, a last pair of values finished with Shift 1), so the sizes that
  // hold kEndSavingBound fewer are too small, and the search begins above them; in a size with 3
  // codewords or more to spare no step of the search comes near the end, and the codewords are
  // those of no end.
  constexpr int kEndSavingBound = 8;
  const std::optional<std::vector<uint8_t>> unbounded = Encode(data, INT_MAX / 4);
  const int needed = unbounded ? static_cast<int>(unbounded->size()) : INT_MAX / 4;
  for (const DmSize* size : candidates) {
    if (size->data_codewords < needed - kEndSavingBound && size != candidates.back()) continue;
    const std::optional<std::vector<uint8_t>> codewords =
        size->data_codewords >= needed + 3 ? unbounded : Encode(data, size->data_codewords);
    if (!codewords) continue;
    const std::vector<uint8_t> all =
        DmWithChecks(DmPadded(*codewords, size->data_codewords), *size);
    return {DmPlace(all, *size), *size};
  }
  const DmSize& largest = *candidates.back();
  throw SymbolError("the data needs " + Grouped(unbounded ? unbounded->size() : 0) +
                    " codewords, more than the " +
                    Grouped(static_cast<size_t>(largest.data_codewords)) + " of a " +
                    SizeName(largest) + " symbol");
}

}  // namespace stripemark::encoding
