#include "encoding/code128.h"

#include <algorithm>
#include <array>
#include <climits>

#include "encoding/code_table.h"

namespace stripemark::encoding {
namespace {

// The encoder's states between characters: the code set and whether the FNC4 latch is on.
enum Set : int { kA = 0, kB = 1, kC = 2 };
constexpr int kEncoderStates = 6;
constexpr int StateOf(int set, bool latched) {
  return set * 2 + (latched ? 1 : 0);
}
constexpr int SetOf(int state) {
  return state / 2;
}
constexpr bool LatchedOf(int state) {
  return state % 2 != 0;
}

constexpr int kUnreachable = INT_MAX / 4;

bool InSet(int set, int ascii) {
  return set == kA ? ascii < 96 : ascii >= 32;
}
uint8_t ValueIn(int set, int ascii) {
  if (set == kB) return static_cast<uint8_t>(ascii - 32);
  return static_cast<uint8_t>(ascii < 32 ? ascii + 64 : ascii - 32);
}
uint8_t Fnc4In(int set) {
  return set == kA ? kValueFnc4A : kValueFnc4B;
}
uint8_t CodeTo(int set) {
  return set == kA ? kValueCodeA : set == kB ? kValueCodeB : kValueCodeC;
}

// The cheapest way from one state to another at the same place in the data: a code-set change
// costs one character, turning the latch on or off two FNC4 (in A or B). Shortest paths by
// Floyd-Warshall over the six states, with the first step of each.
struct Moves {
  std::array<std::array<int, kEncoderStates>, kEncoderStates> cost{};
  std::array<std::array<int, kEncoderStates>, kEncoderStates> next{};
};

Moves MakeMoves() {
  Moves moves;
  for (int from = 0; from < kEncoderStates; ++from) {
    for (int to = 0; to < kEncoderStates; ++to) {
      int step = kUnreachable;
      if (from == to) {
        step = 0;
      } else if (LatchedOf(from) == LatchedOf(to)) {
        step = 1;  // a code-set change
      } else if (SetOf(from) == SetOf(to) && SetOf(from) != kC) {
        step = 2;  // FNC4 FNC4
      }
      moves.cost[from][to] = step;
      moves.next[from][to] = to;
    }
  }
  for (int via = 0; via < kEncoderStates; ++via) {
    for (int from = 0; from < kEncoderStates; ++from) {
      for (int to = 0; to < kEncoderStates; ++to) {
        const int through = moves.cost[from][via] + moves.cost[via][to];
        if (through < moves.cost[from][to]) {
          moves.cost[from][to] = through;
          moves.next[from][to] = moves.next[from][via];
        }
      }
    }
  }
  return moves;
}

const Moves& TheMoves() {
  static const Moves moves = MakeMoves();
  return moves;
}

// The characters that carry data[at] (and data[at + 1] for a digit pair) in `state`, or nothing
// when that state cannot carry it. `advance` is how many units they carry.
struct Emission {
  int cost = kUnreachable;
  int advance = 1;
};

Emission EmissionAt(std::span<const Unit> data, size_t at, int state) {
  const Unit unit = data[at];
  const int set = SetOf(state);
  if (unit == kFnc1) return {1, 1};
  if (unit == kFnc2 || unit == kFnc3) return set == kC ? Emission{} : Emission{1, 1};
  if (set == kC) {
    if (IsDigit(unit) && at + 1 < data.size() && IsDigit(data[at + 1])) return {1, 2};
    return {};
  }
  const bool extended = unit >= 128;
  const int ascii = unit & 0x7F;
  return {1 + (extended != LatchedOf(state) ? 1 : 0) + (InSet(set, ascii) ? 0 : 1), 1};
}

void Emit(std::span<const Unit> data, size_t at, int state, std::vector<uint8_t>& out) {
  const Unit unit = data[at];
  const int set = SetOf(state);
  if (unit == kFnc1) {
    out.push_back(kValueFnc1);
  } else if (unit == kFnc2) {
    out.push_back(kValueFnc2);
  } else if (unit == kFnc3) {
    out.push_back(kValueFnc3);
  } else if (set == kC) {
    out.push_back(static_cast<uint8_t>((unit - '0') * 10 + (data[at + 1] - '0')));
  } else {
    const bool extended = unit >= 128;
    const int ascii = unit & 0x7F;
    if (extended != LatchedOf(state)) out.push_back(Fnc4In(set));
    if (InSet(set, ascii)) {
      out.push_back(ValueIn(set, ascii));
    } else {
      out.push_back(kValueShift);
      out.push_back(ValueIn(set == kA ? kB : kA, ascii));
    }
  }
}

// The order in which equally short choices are taken: the state already held, then set C, B, A.
constexpr std::array<int, 3> kSetPreference = {kC, kB, kA};

}  // namespace

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsDigit(static_cast<unsigned char>(c));
  });
}

std::vector<uint8_t> ShortestSymbol(std::span<const Unit> data) {
  const Moves& moves = TheMoves();
  const size_t n = data.size();
  // rest[i * 6 + s]: the fewest characters that carry data[i..] from state s.
  std::vector<int> rest((n + 1) * kEncoderStates, 0);
  std::array<int, kEncoderStates> by_emission{};
  const auto fill_emissions = [&](size_t at) {
    for (int s = 0; s < kEncoderStates; ++s) {
      const Emission emission = EmissionAt(data, at, s);
      by_emission[s] = emission.cost >= kUnreachable
                           ? kUnreachable
                           : emission.cost + rest[(at + emission.advance) * kEncoderStates + s];
    }
  };
  for (size_t i = n; i-- > 0;) {
    fill_emissions(i);
    for (int s = 0; s < kEncoderStates; ++s) {
      int best = kUnreachable;
      for (int t = 0; t < kEncoderStates; ++t)
        best = std::min(best, moves.cost[s][t] + by_emission[t]);
      rest[i * kEncoderStates + s] = best;
    }
  }

  std::vector<uint8_t> out;
  out.reserve(n + 4);
  int state = StateOf(kC, false);
  for (const int set : kSetPreference) {
    if (rest[StateOf(set, false)] < rest[state]) state = StateOf(set, false);
  }
  out.push_back(static_cast<uint8_t>(kValueStartA + SetOf(state)));
  for (size_t i = 0; i < n;) {
    fill_emissions(i);
    const int goal = rest[i * kEncoderStates + state];
    int chosen = state;
    if (by_emission[state] != goal) {
      for (const int latched : {LatchedOf(state), !LatchedOf(state)}) {
        for (const int set : kSetPreference) {
          const int t = StateOf(set, latched);
          if (chosen == state && moves.cost[state][t] + by_emission[t] == goal) chosen = t;
        }
      }
    }
    while (state != chosen) {
      const int step = moves.next[state][chosen];
      if (SetOf(step) != SetOf(state)) {
        out.push_back(CodeTo(SetOf(step)));
      } else {
        out.push_back(Fnc4In(SetOf(state)));
        out.push_back(Fnc4In(SetOf(state)));
      }
      state = step;
    }
    Emit(data, i, state, out);
    i += static_cast<size_t>(EmissionAt(data, i, state).advance);
  }
  return out;
}

std::vector<uint8_t> CodeSetCSymbol(std::span<const Unit> digits) {
  std::vector<uint8_t> out;
  out.reserve(digits.size() / 2 + 1);
  out.push_back(kValueStartC);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>((digits[i] - '0') * 10 + (digits[i + 1] - '0')));
  }
  return out;
}

uint8_t CheckValue(std::span<const uint8_t> symbol) {
  uint64_t total = symbol.empty() ? 0 : symbol[0];
  for (size_t i = 1; i < symbol.size(); ++i) total += uint64_t{symbol[i]} * i;
  return static_cast<uint8_t>(total % kCheckModulus);
}

std::string ModulesOf(std::span<const uint8_t> symbol) {
  const std::u16string_view check = PatternOf(CheckValue(symbol));
  size_t length = check.size() + kStopPattern.size();
  for (const uint8_t value : symbol) length += PatternOf(value).size();
  std::string modules(length, '\0');
  char* to = modules.data();
  const auto append = [&](std::u16string_view widths) {
    for (const char16_t w : widths) *to++ = static_cast<char>(w);
  };
  for (const uint8_t value : symbol) append(PatternOf(value));
  append(check);
  append(kStopPattern);
  return modules;
}

Reader::Reader(uint8_t start) : set_(static_cast<Set>(start - kValueStartA)) {}

int Reader::state() const noexcept {
  return (((set_ * 2 + shifted_) * 2 + fnc4_) * 2 + after_fnc4_) * 2 + latched_;
}

bool Reader::Read(uint8_t value, std::vector<Unit>& out) {
  if (value > kValueFnc1) return false;
  const bool shifted = shifted_;
  const Set set = shifted ? (set_ == kA ? kB : kA) : set_;
  const bool after_fnc4 = after_fnc4_;
  bool now_fnc4 = false;
  if (set == kC) {
    if (value < 100) {
      if (fnc4_) return false;
      out.push_back(static_cast<Unit>('0' + value / 10));
      out.push_back(static_cast<Unit>('0' + value % 10));
    } else if (value == kValueFnc1) {
      if (fnc4_) return false;
      out.push_back(kFnc1);
    } else {
      set_ = value == kValueCodeB ? kB : kA;
    }
  } else if (value < 96) {
    const int ascii = set == kB ? value + 32 : value < 64 ? value + 32 : value - 64;
    out.push_back(static_cast<Unit>(ascii + (latched_ != fnc4_ ? 128 : 0)));
    fnc4_ = false;
  } else if (value == kValueFnc1 || value == kValueFnc2 || value == kValueFnc3) {
    if (fnc4_) return false;
    out.push_back(value == kValueFnc1 ? kFnc1 : value == kValueFnc2 ? kFnc2 : kFnc3);
  } else if (value == Fnc4In(set)) {
    if (shifted) return false;
    if (fnc4_) {
      if (!after_fnc4) return false;
      latched_ = !latched_;
      fnc4_ = false;
    } else {
      fnc4_ = true;
      now_fnc4 = true;
    }
  } else {
    // The shift and the code-set changes, never as the shifted character itself.
    if (shifted) return false;
    if (value == kValueShift) {
      shifted_ = true;
    } else if (value == kValueCodeC) {
      if (fnc4_) return false;
      set_ = kC;
    } else {
      set_ = value == kValueCodeA ? kA : kB;
    }
    after_fnc4_ = false;
    return true;
  }
  if (shifted) shifted_ = false;
  after_fnc4_ = now_fnc4;
  return true;
}

std::optional<std::vector<Unit>> ReadSymbol(std::span<const uint8_t> symbol) {
  if (symbol.empty() || symbol[0] < kValueStartA || symbol[0] > kValueStartC) return std::nullopt;
  Reader reader(symbol[0]);
  std::vector<Unit> data;
  for (size_t i = 1; i < symbol.size(); ++i) {
    if (!reader.Read(symbol[i], data)) return std::nullopt;
  }
  if (!reader.CanEnd()) return std::nullopt;
  return data;
}

std::optional<std::vector<uint8_t>> SymbolOfModules(std::string_view modules) {
  // Each pattern's six widths read as a number in base 5; -1 where no pattern has those widths.
  static const std::array<int8_t, 15625> kValueOfWidths = [] {
    std::array<int8_t, 15625> table{};
    table.fill(-1);
    for (int value = kFirstSymbolValue; value <= kLastSymbolValue; ++value) {
      int key = 0;
      for (const char16_t w : PatternOf(value)) key = key * 5 + (w - u'0');
      table[static_cast<size_t>(key)] = static_cast<int8_t>(value);
    }
    return table;
  }();
  const size_t stop = kStopPattern.size();
  if (modules.size() < 2 * kPatternLength + stop || (modules.size() - stop) % kPatternLength != 0) {
    return std::nullopt;
  }
  if (!std::equal(kStopPattern.begin(), kStopPattern.end(), modules.end() - stop))
    return std::nullopt;
  std::vector<uint8_t> symbol;
  for (size_t at = 0; at + stop < modules.size(); at += kPatternLength) {
    int key = 0;
    for (size_t j = 0; j < kPatternLength; ++j) {
      const char w = modules[at + j];
      if (w < '1' || w > '4') return std::nullopt;
      key = key * 5 + (w - '0');
    }
    const int value = kValueOfWidths[static_cast<size_t>(key)];
    const bool is_start = value >= kValueStartA;
    if (value < 0 || is_start != symbol.empty()) return std::nullopt;
    symbol.push_back(static_cast<uint8_t>(value));
  }
  const uint8_t check = symbol.back();
  symbol.pop_back();
  if (symbol.empty() || CheckValue(symbol) != check) return std::nullopt;
  return symbol;
}

}  // namespace stripemark::encoding
