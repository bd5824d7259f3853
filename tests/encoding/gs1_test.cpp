// GS1 element strings: the table's own shape, then good and bad element strings with the units
// they give or the exact refusal.
#include "encoding/gs1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "encoding/data_matrix.h"
#include "encoding/gs1_table.h"
#include "encoding/qr_code.h"

namespace stripemark::encoding {
namespace {

// The units of `text`, with '^' standing for FNC1.
std::vector<Unit> Units(std::string_view text) {
  std::vector<Unit> units;
  for (const char c : text) units.push_back(c == '^' ? kFnc1 : static_cast<Unit>(c));
  return units;
}

// The element strings of predefined length, by the first two digits of their AIs, with the length
// of AI and data together (General Specifications, the figure of predefined lengths).
const std::map<std::string, size_t> kPredefinedLengths = {
    {"00", 20}, {"01", 16}, {"02", 16}, {"03", 16}, {"04", 18}, {"11", 8},  {"12", 8}, {"13", 8},
    {"14", 8},  {"15", 8},  {"16", 8},  {"17", 8},  {"18", 8},  {"19", 8},  {"20", 4}, {"31", 10},
    {"32", 10}, {"33", 10}, {"34", 10}, {"35", 10}, {"36", 10}, {"41", 16},
};

TEST(Gs1TableTest, TheFieldsWithoutSeparatorAreThoseOfPredefinedLength) {
  ASSERT_GT(Gs1Table().size(), 150u);
  for (const Gs1Ai& entry : Gs1Table()) {
    const auto predefined = kPredefinedLengths.find(entry.first.substr(0, 2));
    EXPECT_EQ(entry.separator, predefined == kPredefinedLengths.end()) << entry.first;
    if (entry.separator) continue;
    size_t length = entry.first.size();
    for (const Gs1Part& part : entry.parts) {
      EXPECT_EQ(part.min, part.max) << entry.first;
      length += part.max;
    }
    EXPECT_EQ(length, predefined->second) << entry.first;
  }
}

// The code lists: sorted (they are searched by halves), each code once, of the right shape; a few
// codes checked against the lists' own entries.
TEST(Gs1TableTest, TheCodeListsAreSortedAndWellFormed) {
  ASSERT_EQ(kCountryCodes.size(), 249u);  // the entries of ISO 3166-1
  std::set<std::string_view> alpha2;
  for (size_t i = 0; i < kCountryCodes.size(); ++i) {
    const CountryCode& country = kCountryCodes[i];
    EXPECT_TRUE(country.numeric.size() == 3 && AllDigits(country.numeric)) << country.numeric;
    EXPECT_TRUE(country.alpha2.size() == 2 && std::isupper(country.alpha2[0]) &&
                std::isupper(country.alpha2[1]))
        << country.alpha2;
    EXPECT_TRUE(alpha2.insert(country.alpha2).second) << country.alpha2;
    if (i > 0) {
      EXPECT_LT(kCountryCodes[i - 1].numeric, country.numeric);
    }
  }
  ASSERT_GT(kCurrencyCodes.size(), 150u);
  for (size_t i = 0; i < kCurrencyCodes.size(); ++i) {
    EXPECT_TRUE(kCurrencyCodes[i].size() == 3 && AllDigits(kCurrencyCodes[i]));
    if (i > 0) {
      EXPECT_LT(kCurrencyCodes[i - 1], kCurrencyCodes[i]);
    }
  }
  const std::map<std::string_view, std::string_view> countries = {
      {"004", "AF"}, {"250", "FR"}, {"276", "DE"}, {"392", "JP"},
      {"826", "GB"}, {"840", "US"}, {"894", "ZM"}};
  for (const auto& [numeric, code] : countries) {
    const auto found = std::find_if(kCountryCodes.begin(), kCountryCodes.end(),
                                    [&](const CountryCode& c) { return c.numeric == numeric; });
    ASSERT_NE(found, kCountryCodes.end()) << numeric;
    EXPECT_EQ(found->alpha2, code);
  }
  for (const std::string_view currency : {"036", "124", "392", "756", "826", "840", "978"}) {
    EXPECT_TRUE(std::binary_search(kCurrencyCodes.begin(), kCurrencyCodes.end(), currency))
        << currency;
  }
}

// The values of `key` in one of Debian's iso-codes lists (a JSON array of objects, one a line
// pair); empty when the package is missing.
std::set<std::string> IsoCodes(const std::string& file, const std::string& key) {
  std::ifstream in("/usr/share/iso-codes/json/" + file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex value("\"" + key + "\": \"([^\"]+)\"");
  std::set<std::string> values;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), value);
       it != std::sregex_iterator(); ++it) {
    values.insert((*it)[1].str());
  }
  return values;
}

// The code lists against the ones Debian keeps (iso-codes): the countries exactly, the currencies
// but for the changes of 2023 and 2024 that the package has not caught up with.
TEST(Gs1TableTest, TheCodeListsAreThoseOfIsoCodes) {
  const std::set<std::string> numeric = IsoCodes("iso_3166-1.json", "numeric");
  const std::set<std::string> alpha2 = IsoCodes("iso_3166-1.json", "alpha_2");
  const std::set<std::string> currencies = IsoCodes("iso_4217.json", "numeric");
  ASSERT_EQ(numeric.size(), 249u) << "Debian's iso-codes lists are missing";
  std::set<std::string> our_numeric, our_alpha2, our_currencies;
  for (const CountryCode& country : kCountryCodes) {
    our_numeric.emplace(country.numeric);
    our_alpha2.emplace(country.alpha2);
  }
  for (const std::string_view currency : kCurrencyCodes) our_currencies.emplace(currency);
  EXPECT_EQ(our_numeric, numeric);
  EXPECT_EQ(our_alpha2, alpha2);
  // Withdrawn: 191 (the kuna, 2023) and 932 (the Zimbabwe dollar, 2024); new: 924 (ZiG, 2024).
  std::set<std::string> expected = currencies;
  expected.erase("191");
  expected.erase("932");
  expected.insert("924");
  EXPECT_EQ(our_currencies, expected);
}

// Every AI whose data the General Specifications take from a code list names its check.
TEST(Gs1TableTest, TheAisOfCodesNameTheirLists) {
  const std::map<std::string, std::vector<std::string>> checks = {
      {"3910", {"currency", ""}},
      {"3932", {"currency", ""}},
      {"421", {"country", ""}},
      {"422", {"country"}},
      {"423", {"countries"}},
      {"424", {"country"}},
      {"425", {"countries"}},
      {"426", {"country"}},
      {"4307", {"alpha2"}},
      {"4317", {"alpha2"}},
      {"7030", {"country999", ""}},
      {"7039", {"country999", ""}},
      {"401", {"gcp"}},
      {"7023", {"gcp"}},
      {"8004", {"gcp"}},
      {"8010", {"gcp"}},
      {"8013", {"gcp"}},
      {"8007", {"iban"}},
  };
  for (const auto& [ai, words] : checks) {
    const Gs1Ai* entry = FindGs1Ai(ai);
    ASSERT_NE(entry, nullptr) << ai;
    ASSERT_EQ(entry->parts.size(), words.size()) << ai;
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(entry->parts[i].check, words[i]) << ai;
  }
}

TEST(Gs1TableTest, FindsEachAiOfARangeAndNoOther) {
  ASSERT_NE(FindGs1Ai("3103"), nullptr);
  EXPECT_EQ(FindGs1Ai("3103")->title, "NET WEIGHT (kg)");
  EXPECT_EQ(FindGs1Ai("3106"), nullptr);  // decimal places 0 to 5 only
  EXPECT_EQ(FindGs1Ai("95")->title, "INTERNAL");
  EXPECT_EQ(FindGs1Ai("010"), nullptr);
  EXPECT_EQ(FindGs1Ai("23"), nullptr);
}

TEST(Gs1Test, GoodElementStringsGiveTheirUnitsAndLabel) {
  const struct {
    std::string text;
    std::string units;  // '^' for FNC1
    std::string label;
  } cases[] = {
      // A fixed-length field needs no separator, nor does the last field.
      {"(01)09501101530003(17)261231(10)ABC123",
       "^0109501101530003172612311"
       "0ABC123",
       "(01)09501101530003(17)261231(10)ABC123"},
      // A variable-length field that is not last is followed by FNC1.
      {"(10)ABC123(17)261231", "^10ABC123^17261231", "(10)ABC123(17)261231"},
      {"(00)106141411234567897", "^00106141411234567897", "(00)106141411234567897"},
      {"(3103)001250(400)PO-1/2", "^3103001250400PO-1/2", "(3103)001250(400)PO-1/2"},
      // A check digit inside the field, an optional part left out and given.
      {"(253)9501101530003(253)9501101530003ABC", "^2539501101530003^2539501101530003ABC",
       "(253)9501101530003(253)9501101530003ABC"},
      // A leap day, day 00 where the table allows it, a date range, a time.
      {"(17)240229(11)261200(7007)260101260131",
       "^172402291126120070072601012601"
       "31",
       "(17)240229(11)261200(7007)260101260131"},
      // A '(' inside the data is written \(.
      {"(10)A\\(B)", "^10A(B)", "(10)A(B)"},
      // 48 data characters: AIs, data and the one separator.
      {"(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFG",
       "^0109501101530003"
       "10ABCDEFGHIJKLMNOPQRST^21ABCDEFG",
       "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFG"},
      // Country and currency codes from their lists (999 "no currency" is one), 999 for a
      // processor's country, a yes, a GS1 Company Prefix of digits before letters.
      {"(422)250(423)250276840(7030)999AB", "^422250^423250276840^7030999AB",
       "(422)250(423)250276840(7030)999AB"},
      {"(4307)FR(3912)9991250(3932)978099", "^4307FR^39129991250^3932978099",
       "(4307)FR(3912)9991250(3932)978099"},
      {"(4321)1(8004)9501101234AB-1", "^43211^80049501101234AB-1", "(4321)1(8004)9501101234AB-1"},
      // Two IBANs often given as examples, of a British and a German account.
      {"(8007)GB82WEST12345698765432(8007)DE89370400440532013000",
       "^8007GB82WEST12345698765432^8007DE89370400440532013000",
       "(8007)GB82WEST12345698765432(8007)DE89370400440532013000"},
  };
  for (const auto& c : cases) {
    const Gs1Data data = ReadGs1(c.text, kNoGs1CharacterLimit);
    EXPECT_EQ(data.error, "") << c.text;
    EXPECT_EQ(data.units, Units(c.units)) << c.text;
    EXPECT_EQ(data.label, c.label) << c.text;
  }
}

TEST(Gs1Test, BadElementStringsAreRefusedNamingTheAiAndTheFault) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"(01)0950110153000", "AI (01) GTIN: takes 14 digits: '0950110153000' has 13"},
      {"(10)ABCDEFGHIJKLMNOPQRSTU",
       "AI (10) BATCH/LOT: takes 1 to 20 characters: 'ABCDEFGHIJKLMNOPQRSTU' has 21"},
      {"(7007)2601012601", "AI (7007) HARVEST DATE: takes 6 or 12 digits: '2601012601' has 10"},
      {"(01)0950110153000A",
       "AI (01) GTIN: '0950110153000A' has 'A' at character 14, which is not a digit"},
      {"(10)AB#1",
       "AI (10) BATCH/LOT: 'AB#1' has '#' at character 3, which is not in the GS1 character set "
       "(CSET 82)"},
      {"(21)Zoë1",
       "AI (21) SERIAL: 'Zoë1' has 'ë' at character 3, which is not in the GS1 character set "
       "(CSET 82)"},
      {"(01)09501101530004", "AI (01) GTIN: the check digit of '09501101530004' is 4, expected 3"},
      {"(414)9501101530001",
       "AI (414) LOC No.: the check digit of '9501101530001' is 1, expected 3"},
      {"(17)260230",
       "AI (17) USE BY or EXPIRY: '260230' is not a date YYMMDD: month 02 of year 26 has no day "
       "30"},
      {"(17)250229",
       "AI (17) USE BY or EXPIRY: '250229' is not a date YYMMDD: month 02 of year 25 has no day "
       "29"},
      {"(11)261301", "AI (11) PROD DATE: '261301' is not a date YYMMDD: there is no month 13"},
      {"(7006)261200",
       "AI (7006) FIRST FREEZE DATE: '261200' is not a date YYMMDD: month 12 of year 26 has no "
       "day 00"},
      {"(7003)2612312460", "AI (7003) EXPIRY TIME: '2460' is not a time HHMM"},
      {"(23)1234", "unknown AI (23): the GS1 General Specifications define no such AI"},
      {"(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFGH",
       "'(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFGH' holds 49 data characters (AIs, "
       "data and separators), more than the 48 of a GS1-128 symbol"},
      {"(10)", "AI (10) BATCH/LOT has no data"},
      {"0109501101530003",
       "'0109501101530003' has '0' at character 1 where an AI in parentheses should begin, as in "
       "(01)09501101530003"},
      {"(1A)23", "'(1A)23': the AI at character 1 is not 2 to 4 digits in parentheses"},
      // A '(' after a field's data, which is the data's own when written "\(".
      {"(10)AB(C",
       "'(10)AB(C': the AI at character 7 is not 2 to 4 digits in parentheses (a '(' inside the "
       "data is written \\()"},
      {"(10)AB\x1d"
       "12",
       "AI (10) BATCH/LOT: 'AB\\x1d12' has '\\x1d' at character 3, which is not in the GS1 "
       "character set (CSET 82)"},
      {"",
       "no element strings: GS1 data is written with each AI in parentheses, as in "
       "(01)09501101530003"},
      // Codes from the lists of countries and currencies.
      {"(422)999", "AI (422) ORIGIN: '999' is not an ISO 3166 country code"},
      {"(426)000", "AI (426) COUNTRY - FULL PROCESS: '000' is not an ISO 3166 country code"},
      {"(421)999AB-12", "AI (421) SHIP TO POST: '999' is not an ISO 3166 country code"},
      {"(423)250276999",
       "AI (423) COUNTRY - INITIAL PROCESS: '999' at character 7 of '250276999' is not an ISO "
       "3166 country code"},
      {"(425)2502",
       "AI (425) COUNTRY - DISASSEMBLY: '2502' is not a list of three-digit ISO 3166 country "
       "codes: it has 4 digits"},
      {"(7030)000ABC", "AI (7030) PROCESSOR # s: '000' is not an ISO 3166 country code nor 999"},
      {"(4307)XX", "AI (4307) SHIP TO COUNTRY: 'XX' is not an ISO 3166 two-letter country code"},
      {"(4317)fr", "AI (4317) RTN TO COUNTRY: 'fr' is not an ISO 3166 two-letter country code"},
      {"(3932)0011250", "AI (3932) PRICE: '001' is not an ISO 4217 currency code"},
      {"(4321)2", "AI (4321) DANGEROUS GOODS: '2' is neither 0 (no) nor 1 (yes)"},
      // An IBAN: its characters, its country, its check digits (a well-known example IBAN, one
      // digit changed).
      {"(8007)GB82WEST12345698765433",
       "AI (8007) IBAN: the check digits of the IBAN 'GB82WEST12345698765433' are wrong"},
      {"(8007)gb82WEST12345698765432",
       "AI (8007) IBAN: 'gb82WEST12345698765432' has 'g' at character 1, where an IBAN has "
       "upper-case letters and digits"},
      {"(8007)XX82WEST12345698765432",
       "AI (8007) IBAN: 'XX82WEST12345698765432' is not an IBAN: it begins with an ISO 3166 "
       "two-letter country code and two check digits"},
      // The keys that begin with a GS1 Company Prefix have digits there.
      {"(8004)A9501101234",
       "AI (8004) GIAI: 'A9501101234' has 'A' at character 1, inside the GS1 Company Prefix it "
       "begins with, which is 4 to 12 digits"},
      {"(401)950X1234",
       "AI (401) GINC: '950X1234' has 'X' at character 4, inside the GS1 Company Prefix it begins "
       "with, which is 4 to 12 digits"},
      {"(8010)95-1",
       "AI (8010) CPID: '95-1' has '-' at character 3, inside the GS1 Company Prefix "
       "it begins with, which is 4 to 12 digits"},
      {"(7023)952",
       "AI (7023) GIAI - ASSEMBLY: '952' is shorter than the GS1 Company Prefix it "
       "begins with, which is 4 to 12 digits"},
      {"(8013)ABCD1234567890",
       "AI (8013) GMN: 'ABCD1234567890' has 'A' at character 1, inside "
       "the GS1 Company Prefix it begins with, which is 4 to 12 digits"},
  };
  for (const auto& c : cases) {
    const Gs1Data data = ReadGs1(c.text);
    EXPECT_EQ(data.error, c.error) << c.text;
    EXPECT_TRUE(data.units.empty()) << c.text;
  }
}

// GS1 QR and GS1 DataMatrix read their element strings through the same routine: they refuse
// what GS1-128 refuses, in the same words.
TEST(Gs1Test, TheMatrixSymbolsRefuseTheSameElementStringsInTheSameWords) {
  for (const std::string text : {"(422)999", "(3932)0011250", "(8004)A9501101234",
                                 "(8007)GB82WEST12345698765433", "(01)09501101530004"}) {
    const std::string error = ReadGs1(text, kNoGs1CharacterLimit).error;
    ASSERT_NE(error, "") << text;
    for (const bool qr : {true, false}) {
      try {
        if (qr) {
          ReadQrText(text, true);
        } else {
          ReadDmData(text, true);
        }
        ADD_FAILURE() << text << " taken by " << (qr ? "QR Code" : "Data Matrix");
      } catch (const SymbolError& refusal) {
        EXPECT_EQ(refusal.what(), error) << text;
      }
    }
  }
}

}  // namespace
}  // namespace stripemark::encoding
