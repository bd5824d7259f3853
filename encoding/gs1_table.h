// The table of GS1 Application Identifiers, as text: one AI (or range of AIs) a line. Its columns
// are described where it is written, in gs1_table.cpp. Beside it, the code lists that some AIs'
// data are taken from: countries and currencies.
#pragma once

#include <span>
#include <string_view>

namespace stripemark::encoding {

extern const char* const kApplicationIdentifiers;

// A country: its three-digit numeric code and its two-letter code.
struct CountryCode {
  std::string_view numeric;  // "250"
  std::string_view alpha2;   // "FR"
};
// Every country code in force, in increasing order of the numeric codes.
extern const std::span<const CountryCode> kCountryCodes;
// Every three-digit numeric currency code in force, in increasing order.
extern const std::span<const std::string_view> kCurrencyCodes;

}  // namespace stripemark::encoding
