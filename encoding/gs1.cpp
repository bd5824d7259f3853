#include "encoding/gs1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "encoding/gs1_table.h"
#include "encoding/linear.h"
#include "platform/text.h"

namespace stripemark::encoding {
namespace {

[[noreturn]] void BadTable(const std::string& line, const char* why) {
  std::fprintf(stderr, "stripemark: the table of GS1 AIs is broken at '%s': %s\n", line.c_str(),
               why);
  std::abort();
}

size_t Number(std::string_view text) {
  size_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<size_t>(c - '0');
  return value;
}

// "N18", "X..20" or "[N..12]" to a part.
bool ParsePart(std::string_view text, Gs1Part& part) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    part.optional = true;
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || std::string_view("NXYZ").find(text[0]) == std::string_view::npos) {
    return false;
  }
  part.set = text[0];
  text.remove_prefix(1);
  const bool variable = text.substr(0, 2) == "..";
  if (variable) text.remove_prefix(2);
  if (!AllDigits(text)) return false;
  part.max = Number(text);
  part.min = variable ? 1 : part.max;
  return part.max > 0;
}

constexpr std::string_view kChecks[] = {
    "csum",       "yymmdd",    "yymmd0", "hhmm",     "yymmddhh", "hyphen", "country",
    "country999", "countries", "alpha2", "currency", "yesno",    "gcp",    "iban"};

Gs1Ai ParseLine(const std::string& line) {
  std::istringstream words(line);
  std::string ais, format, fnc1, checks;
  words >> ais >> format >> fnc1 >> checks;
  Gs1Ai entry;
  std::getline(words >> std::ws, entry.title);
  const size_t dash = ais.find('-');
  entry.first = ais.substr(0, dash);
  entry.last = dash == std::string::npos ? entry.first : ais.substr(dash + 1);
  if (!AllDigits(entry.first) || !AllDigits(entry.last) || entry.first.size() < 2 ||
      entry.first.size() > 4 || entry.last.size() != entry.first.size() ||
      entry.last < entry.first) {
    BadTable(line, "the AI");
  }
  if (fnc1 != "FNC1" && fnc1 != "-") BadTable(line, "the FNC1 column");
  entry.separator = fnc1 == "FNC1";
  std::vector<std::string> pieces;
  std::istringstream plus(format);
  for (std::string piece; std::getline(plus, piece, '+');) pieces.push_back(piece);
  if (pieces.size() < 2 || pieces[0] != "N" + std::to_string(entry.first.size())) {
    BadTable(line, "the format does not begin with the AI's own digits");
  }
  std::vector<std::string> check_words;
  std::istringstream commas(checks);
  for (std::string word; std::getline(commas, word, ',');) check_words.push_back(word);
  if (check_words.size() != pieces.size() - 1) BadTable(line, "one check for each part");
  for (size_t i = 1; i < pieces.size(); ++i) {
    Gs1Part part;
    if (!ParsePart(pieces[i], part)) BadTable(line, "a part of the format");
    const bool last = i + 1 == pieces.size();
    if (!last && (part.optional || part.min != part.max)) {
      BadTable(line, "only the last part may be optional or of variable length");
    }
    const std::string& check = check_words[i - 1];
    if (check != "-") {
      if (std::find(std::begin(kChecks), std::end(kChecks), check) == std::end(kChecks)) {
        BadTable(line, "an unknown check");
      }
      part.check = check;
    }
    entry.parts.push_back(part);
  }
  if (entry.title.empty()) BadTable(line, "no title");
  return entry;
}

// Characters, not bytes, before text[at], plus one: the position a message gives.
size_t PositionOf(std::string_view text, size_t at) {
  size_t position = 1;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++position;
  }
  return position;
}

bool InSet(char set, char c) {
  const bool digit = IsDigit(static_cast<unsigned char>(c));
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  switch (set) {
    case 'N':
      return digit;
    case 'X':  // CSET 82
      return digit || upper || lower ||
             std::string_view("!\"%&'()*+,-./:;<=>?_").find(c) != std::string_view::npos;
    case 'Y':  // CSET 39
      return digit || upper || c == '#' || c == '-' || c == '/';
    default:  // 'Z', CSET 64
      return digit || upper || lower || c == '-' || c == '_' || c == '=';
  }
}

const char* SetName(char set) {
  switch (set) {
    case 'N':
      return "a digit";
    case 'X':
      return "in the GS1 character set (CSET 82)";
    case 'Y':
      return "in CSET 39";
    default:
      return "in CSET 64";
  }
}

int TwoDigits(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// What is wrong with a date YYMMDD (day 00 allowed when `day_zero`), or "".
std::string DateFault(std::string_view date, bool day_zero) {
  const int year = TwoDigits(date, 0), month = TwoDigits(date, 2), day = TwoDigits(date, 4);
  if (month < 1 || month > 12) return "there is no month " + std::string(date.substr(2, 2));
  // Years are 19YY or 20YY within 49 years back and 50 ahead; until 2050 every year of that
  // window divisible by 4 is a leap year.
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = month == 2 && year % 4 != 0 ? 28 : kDays[month - 1];
  if ((day == 0 && !day_zero) || day > days) {
    return "month " + std::string(date.substr(2, 2)) + " of year " +
           std::string(date.substr(0, 2)) + " has no day " + std::string(date.substr(4, 2));
  }
  return "";
}

bool IsCountry(std::string_view numeric) {
  return std::binary_search(
      kCountryCodes.begin(), kCountryCodes.end(), CountryCode{numeric, {}},
      [](const CountryCode& a, const CountryCode& b) { return a.numeric < b.numeric; });
}

// What is wrong with a list of numeric country codes written one after the other, or "".
std::string CountriesFault(std::string_view value) {
  if (value.size() % 3 != 0) {
    return platform::Shown(value) +
           " is not a list of three-digit ISO 3166 country codes: it has " +
           std::to_string(value.size()) + " digits";
  }
  for (size_t at = 0; at < value.size(); at += 3) {
    const std::string_view code = value.substr(at, 3);
    if (!IsCountry(code)) {
      return platform::Shown(code) + " at character " + std::to_string(at + 1) + " of " +
             platform::Shown(value) + " is not an ISO 3166 country code";
    }
  }
  return "";
}

// What is wrong with data that begins with a GS1 Company Prefix, or "".
std::string PrefixFault(std::string_view value) {
  constexpr size_t kShortestPrefix = 4;
  for (size_t i = 0; i < std::min(kShortestPrefix, value.size()); ++i) {
    if (!IsDigit(static_cast<unsigned char>(value[i]))) {
      return platform::Shown(value) + " has " +
             platform::Shown(platform::Utf8CharacterAt(value, i)) + " at character " +
             std::to_string(i + 1) +
             ", inside the GS1 Company Prefix it begins with, which is 4 to 12 digits";
    }
  }
  if (value.size() < kShortestPrefix) {
    return platform::Shown(value) +
           " is shorter than the GS1 Company Prefix it begins with, which is 4 to 12 digits";
  }
  return "";
}

bool IsAlpha2Country(std::string_view code) {
  return std::any_of(kCountryCodes.begin(), kCountryCodes.end(),
                     [&](const CountryCode& c) { return c.alpha2 == code; });
}

// What is wrong with an IBAN (ISO 13616: a two-letter country code, two check digits and the
// account's own letters and digits, all upper case), or "".
std::string IbanFault(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (!IsDigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'Z')) {
      return platform::Shown(value) + " has " +
             platform::Shown(platform::Utf8CharacterAt(value, i)) + " at character " +
             std::to_string(i + 1) + ", where an IBAN has upper-case letters and digits";
    }
  }
  if (value.size() < 5 || !IsAlpha2Country(value.substr(0, 2)) || !AllDigits(value.substr(2, 2))) {
    return platform::Shown(value) +
           " is not an IBAN: it begins with an ISO 3166 two-letter country code and two check "
           "digits";
  }
  // The account, then the country and the check digits, letters as 10 to 35: a number that
  // leaves 1 divided by 97.
  unsigned remainder = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[(i + 4) % value.size()];
    const unsigned number = IsDigit(static_cast<unsigned char>(c))
                                ? static_cast<unsigned>(c - '0')
                                : static_cast<unsigned>(c - 'A' + 10);
    remainder = (remainder * (number < 10 ? 10 : 100) + number) % 97;
  }
  if (remainder == 1) return "";
  return "the check digits of the IBAN " + platform::Shown(value) + " are wrong";
}

// What a check of a code from a list finds wrong with `value`, or "".
std::string CodeFault(const std::string& check, std::string_view value) {
  if (check == "country" || check == "country999") {
    if (IsCountry(value) || (check == "country999" && value == "999")) return "";
    return platform::Shown(value) + " is not an ISO 3166 country code" +
           (check == "country999" ? " nor 999" : "");
  }
  if (check == "countries") return CountriesFault(value);
  if (check == "alpha2") {
    if (IsAlpha2Country(value)) return "";
    return platform::Shown(value) + " is not an ISO 3166 two-letter country code";
  }
  if (check == "iban") return IbanFault(value);
  if (check == "currency") {
    if (std::binary_search(kCurrencyCodes.begin(), kCurrencyCodes.end(), value)) return "";
    return platform::Shown(value) + " is not an ISO 4217 currency code";
  }
  if (check == "yesno") {
    if (value == "0" || value == "1") return "";
    return platform::Shown(value) + " is neither 0 (no) nor 1 (yes)";
  }
  return PrefixFault(value);  // "gcp"
}

// What the part's check finds wrong with `value`, or "".
std::string CheckFault(const Gs1Part& part, std::string_view value) {
  const std::string& check = part.check;
  if (check == "csum") {
    const char expected = Gs1CheckDigit(value.substr(0, value.size() - 1));
    const char found = value.back();
    if (found == expected) return "";
    return "the check digit of " + platform::Shown(value) + " is " + std::string(1, found) +
           ", expected " + std::string(1, expected);
  }
  if (check == "yymmdd" || check == "yymmd0" || check == "yymmddhh") {
    std::string fault = DateFault(value, check == "yymmd0");
    if (fault.empty() && check == "yymmddhh" && TwoDigits(value, 6) > 23) {
      fault = "there is no hour " + std::string(value.substr(6, 2));
    }
    if (fault.empty()) return "";
    const char* form = check == "yymmddhh" ? "YYMMDDHH" : "YYMMDD";
    return platform::Shown(value) + " is not a date " + form + ": " + fault;
  }
  if (check == "hhmm") {
    if (TwoDigits(value, 0) <= 23 && TwoDigits(value, 2) <= 59) return "";
    return platform::Shown(value) + " is not a time HHMM";
  }
  if (check == "hyphen") return value == "-" ? "" : platform::Shown(value) + " is not '-'";
  return CodeFault(check, value);
}

// The lengths the field may have, for a message: "14 digits", "1 to 20 characters", "6 or 12
// digits".
std::string LengthsOf(const Gs1Ai& entry) {
  size_t fixed = 0;
  for (size_t i = 0; i + 1 < entry.parts.size(); ++i) fixed += entry.parts[i].max;
  const Gs1Part& last = entry.parts.back();
  const bool digits = std::all_of(entry.parts.begin(), entry.parts.end(),
                                  [](const Gs1Part& part) { return part.set == 'N'; });
  const std::string unit = digits ? " digits" : " characters";
  const size_t low = fixed + (last.optional ? 0 : last.min), high = fixed + last.max;
  if (low == high) return std::to_string(high) + unit;
  if (last.optional && last.min == last.max) {
    return std::to_string(low) + " or " + std::to_string(high) + unit;
  }
  return std::to_string(low) + " to " + std::to_string(high) + unit;
}

// What is wrong with the data field of an AI, or "".
std::string FieldFault(const Gs1Ai& entry, std::string_view field) {
  size_t fixed = 0;
  for (size_t i = 0; i + 1 < entry.parts.size(); ++i) fixed += entry.parts[i].max;
  const Gs1Part& last = entry.parts.back();
  const size_t rest = field.size() < fixed ? 0 : field.size() - fixed;
  const bool length_ok = field.size() >= fixed &&
                         ((rest == 0 && last.optional) || (rest >= last.min && rest <= last.max));
  size_t at = 0;
  for (const Gs1Part& part : entry.parts) {
    const size_t length = std::min(part.max, field.size() - at);
    const std::string_view value = field.substr(at, length);
    for (size_t i = 0; i < value.size(); ++i) {
      if (!InSet(part.set, value[i])) {
        const std::string_view character = platform::Utf8CharacterAt(field, at + i);
        return platform::Shown(field) + " has " + platform::Shown(character) + " at character " +
               std::to_string(PositionOf(field, at + i)) + ", which is not " + SetName(part.set);
      }
    }
    at += length;
    if (at == field.size()) break;
  }
  if (!length_ok) {
    return "takes " + LengthsOf(entry) + ": " + platform::Shown(field) + " has " +
           std::to_string(PositionOf(field, field.size()) - 1);
  }
  at = 0;
  for (const Gs1Part& part : entry.parts) {
    if (at == field.size()) break;
    const std::string_view value = field.substr(at, std::min(part.max, field.size() - at));
    if (!part.check.empty()) {
      const std::string fault = CheckFault(part, value);
      if (!fault.empty()) return fault;
    }
    at += value.size();
  }
  return "";
}

constexpr std::string_view kExample = "(01)09501101530003";

}  // namespace

char Gs1CheckDigit(std::string_view digits) {
  if (digits.empty() || digits.size() > 17) {
    RefuseLength("a GS1 key", "1 to 17 digits before its check digit", digits);
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    if (!IsDigit(static_cast<unsigned char>(digits[i]))) RefuseCharacter(digits, i, "a digit");
  }
  int sum = 0;
  int weight = 3;
  for (size_t i = digits.size(); i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

const std::vector<Gs1Ai>& Gs1Table() {
  static const std::vector<Gs1Ai> table = [] {
    std::vector<Gs1Ai> entries;
    std::istringstream lines(kApplicationIdentifiers);
    for (std::string line; std::getline(lines, line);) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      entries.push_back(ParseLine(line));
      if (entries.size() > 1 && entries[entries.size() - 2].last >= entries.back().first &&
          entries[entries.size() - 2].first.size() == entries.back().first.size()) {
        BadTable(line, "the AIs are not in numerical order");
      }
    }
    return entries;
  }();
  return table;
}

namespace {

// Where the AIs of `digits` digits (2 to 4) begin in the index of every AI.
size_t IndexStart(size_t digits) {
  return digits == 2 ? 0 : digits == 3 ? 100 : 1100;
}
constexpr size_t kIndexSize = 11100;  // 100 AIs of two digits, 1,000 of three, 10,000 of four
constexpr uint16_t kNoEntry = UINT16_MAX;

// The entry of the table for every AI of 2 to 4 digits (the first line that holds it), made once.
const std::vector<uint16_t>& AiIndex() {
  static const std::vector<uint16_t> index = [] {
    const std::vector<Gs1Ai>& table = Gs1Table();
    std::vector<uint16_t> made(kIndexSize, kNoEntry);
    for (size_t line = 0; line < table.size(); ++line) {
      const Gs1Ai& entry = table[line];
      if (entry.first.size() < 2 || entry.first.size() > 4) continue;
      const size_t start = IndexStart(entry.first.size());
      for (size_t ai = std::stoul(entry.first); ai <= std::stoul(entry.last); ++ai) {
        uint16_t& at = made[start + ai];
        if (at == kNoEntry) at = static_cast<uint16_t>(line);
      }
    }
    return made;
  }();
  return index;
}

}  // namespace

const Gs1Ai* FindGs1Ai(std::string_view ai) {
  if (ai.size() < 2 || ai.size() > 4 || !AllDigits(ai)) return nullptr;
  size_t number = 0;
  for (const char digit : ai) number = number * 10 + static_cast<size_t>(digit - '0');
  const uint16_t line = AiIndex()[IndexStart(ai.size()) + number];
  return line == kNoEntry ? nullptr : &Gs1Table()[line];
}

Gs1Data ReadGs1(std::string_view text, size_t max_characters) {
  Gs1Data data;
  data.units.reserve(text.size() + 1);
  data.label.reserve(text.size());
  data.units.push_back(kFnc1);
  const auto fail = [&](std::string why) {
    data.units.clear();
    data.label.clear();
    data.elements.clear();
    data.error = std::move(why);
    return data;
  };
  if (text.empty()) {
    return fail("no element strings: GS1 data is written with each AI in parentheses, as in " +
                std::string(kExample));
  }
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '(') {
      return fail(platform::Shown(text) + " has " +
                  platform::Shown(platform::Utf8CharacterAt(text, at)) + " at character " +
                  std::to_string(PositionOf(text, at)) +
                  " where an AI in parentheses should begin, as in " + std::string(kExample));
    }
    const size_t close = text.find(')', at);
    const std::string_view ai = text.substr(
        at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1);
    if (close == std::string_view::npos || !AllDigits(ai) || ai.size() < 2 || ai.size() > 4) {
      // After a field, the '(' may be the data's own: it is written "\(".
      return fail(platform::Shown(text) + ": the AI at character " +
                  std::to_string(PositionOf(text, at)) + " is not 2 to 4 digits in parentheses" +
                  (at > 0 ? " (a '(' inside the data is written \\()" : ""));
    }
    const Gs1Ai* entry = FindGs1Ai(ai);
    if (entry == nullptr) {
      return fail("unknown AI (" + std::string(ai) +
                  "): the GS1 General Specifications define no such AI");
    }
    std::string field;
    at = close + 1;
    while (at < text.size() && text[at] != '(') {
      if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '(') ++at;
      field += text[at++];
    }
    // The AI's words, made only for a refusal.
    const auto name = [&] { return "AI (" + std::string(ai) + ") " + entry->title; };
    if (field.empty()) return fail(name() + " has no data");
    if (const std::string fault = FieldFault(*entry, field); !fault.empty()) {
      return fail(name() + ": " + fault);
    }
    for (const char c : ai) data.units.push_back(static_cast<Unit>(c));
    for (const char c : field) data.units.push_back(static_cast<Unit>(c));
    if (entry->separator && at < text.size()) data.units.push_back(kFnc1);
    data.label += '(';
    data.label += ai;
    data.label += ')';
    data.label += field;
    data.elements.push_back({std::string(ai), std::move(field)});
  }
  const size_t characters = data.units.size() - 1;
  if (characters > max_characters) {
    return fail(platform::Shown(text) + " holds " + std::to_string(characters) +
                " data characters (AIs, data and separators), more than the " +
                std::to_string(max_characters) + " of a GS1-128 symbol");
  }
  return data;
}

}  // namespace stripemark::encoding
