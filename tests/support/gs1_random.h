// Random GS1 element strings that ReadGs1 takes, in the bracketed form: a GTIN with its check
// digit, dates, weights, and fields of variable length of CSET 82 (lots, serials, orders,
// internal data), each AI at most once, in a random order.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoding/gs1.h"

namespace stripemark::testing_support {

// `length` random characters of CSET 82 ('(' and ')' left out, which the bracketed form would
// have to escape).
inline std::string RandomCset82(std::mt19937& random, size_t length) {
  static const std::string kSet =
      "!\"%&'*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  std::string text;
  for (size_t i = 0; i < length; ++i) text += kSet[random() % kSet.size()];
  return text;
}

inline std::string RandomDigits(std::mt19937& random, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// Element strings of one to `most_fields` fields (at most 8): at most `longest` characters of
// data in each field of variable length (1 to 90).
inline std::string RandomGs1(std::mt19937& random, int most_fields, size_t longest) {
  std::vector<int> fields = {0, 1, 2, 3, 4, 5, 6, 7};
  std::shuffle(fields.begin(), fields.end(), random);
  const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(most_fields));
  const auto up_to = [&](size_t most) { return 1 + random() % std::min(most, longest); };
  std::string text;
  for (int i = 0; i < count; ++i) {
    switch (fields[static_cast<size_t>(i)]) {
      case 0: {
        const std::string gtin = RandomDigits(random, 13);
        text += "(01)" + gtin + encoding::Gs1CheckDigit(gtin);
        break;
      }
      case 1: {
        const int month = 1 + static_cast<int>(random() % 12);
        const int day = 1 + static_cast<int>(random() % 28);
        text += "(17)" + RandomDigits(random, 2) + (month < 10 ? "0" : "") + std::to_string(month) +
                (day < 10 ? "0" : "") + std::to_string(day);
        break;
      }
      case 2:
        text += "(310" + std::to_string(random() % 6) + ")" + RandomDigits(random, 6);
        break;
      case 3:
        text += "(10)" + RandomCset82(random, up_to(20));
        break;
      case 4:
        text += "(21)" + RandomCset82(random, up_to(20));
        break;
      case 5:
        text += "(400)" + RandomCset82(random, up_to(30));
        break;
      case 6:
        text += "(30)" + RandomDigits(random, up_to(8));
        break;
      default:
        text += "(9" + std::to_string(1 + random() % 9) + ")" + RandomCset82(random, up_to(90));
    }
  }
  return text;
}

}  // namespace stripemark::testing_support
