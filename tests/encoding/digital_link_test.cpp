// GS1 Digital Link URIs from element strings: the keys' table against the table of AIs, URIs of
// GS1's own example keys, each refusal in its words, and a round trip through a small reader of
// the URI written here from the URI syntax (path of key and qualifiers, query of attributes).
#include "encoding/digital_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace stripemark::encoding {
namespace {

TEST(DigitalLinkTableTest, EveryKeyAndQualifierIsAnAiOfTheTable) {
  std::string_view previous;
  for (const DigitalLinkKey& key : DigitalLinkKeys()) {
    EXPECT_NE(FindGs1Ai(key.ai), nullptr) << key.ai;
    // In increasing order, and no key twice.
    if (!previous.empty()) {
      EXPECT_TRUE(previous.size() < key.ai.size() ||
                  (previous.size() == key.ai.size() && previous < key.ai))
          << key.ai;
    }
    previous = key.ai;
    for (const auto& sequence : key.qualifiers) {
      ASSERT_FALSE(sequence.empty()) << key.ai;
      for (const std::string_view ai : sequence) EXPECT_NE(FindGs1Ai(ai), nullptr) << ai;
    }
  }
  EXPECT_EQ(DigitalLinkKeys().size(), 16u);
  // Qualifiers that only mean something after their key are no attributes; dates and batches are.
  for (const std::string_view ai : {"21", "22", "235", "254", "7040", "8011", "8019", "8020"}) {
    EXPECT_FALSE(IsDigitalLinkAttribute(ai)) << ai;
  }
  for (const std::string_view ai : {"10", "17", "3103", "400", "7003", "8008", "90"}) {
    EXPECT_TRUE(IsDigitalLinkAttribute(ai)) << ai;
  }
}

// The keys are those GS1 gives its examples with (the prefix 952, which GS1 keeps for examples):
// GTIN 09520123456788, GLN 9520123456788, SSCC 095201234567890122.
TEST(DigitalLinkTest, ElementStringsGiveTheirUri) {
  const struct {
    std::string elements;
    std::string domain;
    std::string uri;
  } cases[] = {
      {"(01)09520123456788", "", "https://id.gs1.org/01/09520123456788"},
      // The qualifiers in their order, whatever the order given; attributes in the order given.
      {"(01)09520123456788(10)ABC123(21)12345(17)261231", "",
       "https://id.gs1.org/01/09520123456788/10/ABC123/21/12345?17=261231"},
      {"(17)261231(21)12345(3103)000195(10)ABC123(22)2A(01)09520123456788", "",
       "https://id.gs1.org/01/09520123456788/22/2A/10/ABC123/21/12345?17=261231&3103=000195"},
      // The other sequence of the GTIN's qualifiers; a batch is then an attribute.
      {"(01)09520123456788(235)XYZ(10)ABC", "",
       "https://id.gs1.org/01/09520123456788/235/XYZ?10=ABC"},
      {"(00)095201234567890122(02)09520123456788(37)12", "",
       "https://id.gs1.org/00/095201234567890122?02=09520123456788&37=12"},
      {"(414)9520123456788(254)32a/b", "", "https://id.gs1.org/414/9520123456788/254/32a%2Fb"},
      {"(414)9520123456788(7040)1A2B", "", "https://id.gs1.org/414/9520123456788/7040/1A2B"},
      {"(8006)095201234567880102(22)X(21)7", "",
       "https://id.gs1.org/8006/095201234567880102/22/X/21/7"},
      {"(8010)9520123#-/(8011)12", "", "https://id.gs1.org/8010/9520123%23-%2F/8011/12"},
      {"(8017)095201234567890122(8019)123", "",
       "https://id.gs1.org/8017/095201234567890122/8019/123"},
      {"(253)9520123456788ABC", "", "https://id.gs1.org/253/9520123456788ABC"},
      // Every character of the GS1 character set outside the unreserved ones, percent-encoded.
      {"(01)09520123456788(10)!\"%&'\\()*+,-./:;<=>?_", "",
       "https://id.gs1.org/01/09520123456788/10/"
       "%21%22%25%26%27%28%29%2A%2B%2C-.%2F%3A%3B%3C%3D%3E%3F_"},
      // A domain of one's own, with a path and a port; a '/' at its end is left out.
      {"(01)09520123456788(17)261231", "https://example.com/products/",
       "https://example.com/products/01/09520123456788?17=261231"},
      {"(01)09520123456788", "http://id.example.org:8080",
       "http://id.example.org:8080/01/09520123456788"},
      {"(01)09520123456788", "HTTPS://Example.COM/a%20b",
       "HTTPS://Example.COM/a%20b/01/09520123456788"},
  };
  for (const auto& c : cases) {
    const DigitalLink link =
        c.domain.empty() ? ToDigitalLink(c.elements) : ToDigitalLink(c.elements, c.domain);
    EXPECT_EQ(link.error, "") << c.elements;
    EXPECT_EQ(link.fault, DigitalLinkFault::kNone) << c.elements;
    EXPECT_EQ(link.uri, c.uri) << c.elements;
  }
}

TEST(DigitalLinkTest, WhatTheUriSyntaxRefusesIsRefusedNamingTheAi) {
  const struct {
    std::string elements;
    std::string domain;
    DigitalLinkFault fault;
    std::string error;
  } cases[] = {
      {"(17)261231(10)ABC", "", DigitalLinkFault::kElementStrings,
       "no primary key: a Digital Link is of one of (00), (01), (253), (255), (401), (402), (414), "
       "(415), (417), (8003), (8004), (8006), (8010), (8013), (8017) or (8018)"},
      {"(01)09520123456788(00)095201234567890122", "", DigitalLinkFault::kElementStrings,
       "(01) GTIN and (00) SSCC are both primary keys: a Digital Link has one"},
      {"(00)095201234567890122(21)12345", "", DigitalLinkFault::kElementStrings,
       "(21) SERIAL is a key qualifier of (01) or (8006), which are not the primary key here "
       "((00) SSCC)"},
      {"(01)09520123456788(8019)12", "", DigitalLinkFault::kElementStrings,
       "(8019) SRIN is a key qualifier of (8017) or (8018), which are not the primary key here "
       "((01) GTIN)"},
      {"(8004)9520123456788(254)A", "", DigitalLinkFault::kElementStrings,
       "(254) GLN EXTENSION COMPONENT is a key qualifier of (414), which is not the primary key "
       "here ((8004) GIAI)"},
      {"(01)09520123456788(22)2A(235)XYZ", "", DigitalLinkFault::kElementStrings,
       "(235) TPX cannot be given with the other qualifiers of (01) GTIN: it takes (22), (10), "
       "(21) or else (235)"},
      {"(01)09520123456788(8200)http://a.b", "", DigitalLinkFault::kElementStrings,
       "(8200) PRODUCT URL may not be a data attribute of a Digital Link"},
      {"(01)09520123456788(10)A(10)B", "", DigitalLinkFault::kElementStrings,
       "(10) BATCH/LOT is given twice: a Digital Link carries an AI once"},
      // The element strings' own rules come first, in ReadGs1's words.
      {"(01)09520123456789", "", DigitalLinkFault::kElementStrings,
       "AI (01) GTIN: the check digit of '09520123456789' is 9, expected 8"},
      {"(01)09520123456788", "ftp://example.com", DigitalLinkFault::kDomain,
       "'ftp://example.com' is not a domain for a Digital Link: it begins with https:// or "
       "http://"},
      {"(01)09520123456788", "example.com", DigitalLinkFault::kDomain,
       "'example.com' is not a domain for a Digital Link: it begins with https:// or http://"},
      {"(01)09520123456788", "https://example.com/?a=1", DigitalLinkFault::kDomain,
       "'https://example.com/?a=1' is not a domain for a Digital Link: it has a query or a "
       "fragment, which the Digital Link's own query would follow"},
      {"(01)09520123456788", "https:///path", DigitalLinkFault::kDomain,
       "'https:///path' is not a domain for a Digital Link: it has no host"},
      {"(01)09520123456788", "https://exa mple.com", DigitalLinkFault::kDomain,
       "'https://exa mple.com' is not a domain for a Digital Link: its host has ' ', which a host "
       "name does not have"},
      {"(01)09520123456788", "https://-a.com", DigitalLinkFault::kDomain,
       "'https://-a.com' is not a domain for a Digital Link: its host is not a name of letters, "
       "digits and hyphens between dots"},
      {"(01)09520123456788", "https://a.com:80x", DigitalLinkFault::kDomain,
       "'https://a.com:80x' is not a domain for a Digital Link: its port is not a number"},
      {"(01)09520123456788", "https://a.com/b c", DigitalLinkFault::kDomain,
       "'https://a.com/b c' is not a domain for a Digital Link: its path has ' ', which a URI's "
       "path does not have unencoded"},
      {"(01)09520123456788", "https://a.com/b%2", DigitalLinkFault::kDomain,
       "'https://a.com/b%2' is not a domain for a Digital Link: a '%' in its path is not followed "
       "by two hexadecimal digits"},
      {"(01)09520123456788", "https://a.com//b", DigitalLinkFault::kDomain,
       "'https://a.com//b' is not a domain for a Digital Link: its path has an empty segment"},
  };
  for (const auto& c : cases) {
    const DigitalLink link =
        c.domain.empty() ? ToDigitalLink(c.elements) : ToDigitalLink(c.elements, c.domain);
    EXPECT_EQ(link.error, c.error) << c.elements << " " << c.domain;
    EXPECT_EQ(link.fault, c.fault) << c.elements << " " << c.domain;
    EXPECT_EQ(link.uri, "") << c.elements;
  }
}

// A reader of Digital Link URIs, written from the URI syntax alone: after the domain, the path is
// pairs of segments AI/value, the first a primary key and the others its qualifiers in one of
// its sequences, in that sequence's order; the query is AI=value pairs joined by '&'. Values are
// percent-decoded; a character outside the unreserved ones, unencoded, is a fault. Gives the
// element strings in the URI's order, or a fault.
struct ReadLink {
  std::vector<Gs1Element> elements;
  std::string fault;
};

ReadLink ReadUri(std::string_view uri, std::string_view domain) {
  ReadLink read;
  if (uri.substr(0, domain.size()) != domain) return {{}, "not under the domain"};
  uri.remove_prefix(domain.size());
  const size_t question = uri.find('?');
  const std::string_view path = uri.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : uri.substr(question + 1);
  const auto decode = [&](std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '%') {
        if (i + 2 >= text.size()) return false;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                 c == '~') {
        out += c;
      } else {
        return false;
      }
    }
    return true;
  };
  std::vector<std::string_view> segments;
  if (path.empty() || path[0] != '/') return {{}, "no path"};
  for (size_t at = 1; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    segments.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (segments.size() % 2 != 0) return {{}, "a path segment without its pair"};
  const DigitalLinkKey* key = nullptr;
  for (const DigitalLinkKey& k : DigitalLinkKeys()) {
    if (k.ai == segments[0]) key = &k;
  }
  if (key == nullptr) return {{}, "the path does not begin with a primary key"};
  const std::vector<std::string_view>* sequence = nullptr;
  size_t next = 0;  // where in the sequence the next qualifier may be
  for (size_t i = 0; i < segments.size(); i += 2) {
    if (i > 0) {
      bool placed = false;
      for (const auto& s : key->qualifiers) {
        if (sequence != nullptr && &s != sequence) continue;
        const auto found = std::find(s.begin() + (sequence ? next : 0), s.end(), segments[i]);
        if (found != s.end()) {
          sequence = &s;
          next = static_cast<size_t>(found - s.begin()) + 1;
          placed = true;
          break;
        }
      }
      if (!placed) return {{}, "qualifier out of order: " + std::string(segments[i])};
    }
    std::string value;
    if (!decode(segments[i + 1], value)) return {{}, "a value not percent-encoded"};
    read.elements.push_back({std::string(segments[i]), value});
  }
  for (size_t at = 0; at < query.size();) {
    const size_t amp = std::min(query.find('&', at), query.size());
    const std::string_view pair = query.substr(at, amp - at);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return {{}, "an attribute without '='"};
    std::string value;
    if (!decode(pair.substr(equals + 1), value)) return {{}, "a value not percent-encoded"};
    read.elements.push_back({std::string(pair.substr(0, equals)), value});
    at = amp + 1;
  }
  return read;
}

// "(AI)data..." of elements, the '(' in data written "\(".
std::string Written(const std::vector<Gs1Element>& elements) {
  std::string out;
  for (const Gs1Element& e : elements) {
    out += "(" + e.ai + ")";
    for (const char c : e.data) out += c == '(' ? std::string("\\(") : std::string(1, c);
  }
  return out;
}

TEST(DigitalLinkTest, TheUriReadsBackAsTheSameElementStrings) {
  const std::string keys[] = {
      "(01)09520123456788",       "(00)095201234567890122",  "(414)9520123456788",
      "(8006)095201234567880102", "(8010)9520123/A#",        "(8004)9520123AB\\(C)",
      "(255)9520123456788123",    "(8003)09520123456788X/1",
  };
  const std::string others[] = {
      "",
      "(10)A/B%C",
      "(21)S&N=1(17)261231",
      "(22)a+b(10)L?1(21)x!y",
      "(3103)000195(7003)2612311230(400)PO\\(7)",
      "(254)e:x",
      "(8011)123(4321)1",
      "(90)a;b<c>d\"e'f*g,h",
  };
  int read_back = 0, refused = 0;
  for (const std::string& key : keys) {
    for (const std::string& other : others) {
      const std::string text = key + other;
      const Gs1Data data = ReadGs1(text, kNoGs1CharacterLimit);
      ASSERT_EQ(data.error, "") << text;
      for (const std::string_view domain :
           {kGs1Resolver, std::string_view("https://a.example/p")}) {
        const DigitalLink link = ToDigitalLink(data.elements, domain);
        if (!link.error.empty()) {
          // Only a qualifier of another key than the one given is refused here.
          EXPECT_NE(link.error.find("is a key qualifier of"), std::string::npos) << link.error;
          ++refused;
          continue;
        }
        const ReadLink read = ReadUri(link.uri, domain);
        ASSERT_EQ(read.fault, "") << link.uri;
        // The same element strings, the path's first; the attributes in the order given.
        std::vector<Gs1Element> given = data.elements, got = read.elements;
        const auto by_ai = [](const Gs1Element& a, const Gs1Element& b) {
          return std::pair(a.ai, a.data) < std::pair(b.ai, b.data);
        };
        std::sort(given.begin(), given.end(), by_ai);
        std::sort(got.begin(), got.end(), by_ai);
        ASSERT_EQ(Written(got), Written(given)) << link.uri;
        ++read_back;
      }
    }
  }
  // Of the 8 x 8 pairs under 2 domains, those whose qualifiers (21), (22), (254) or (8011) are
  // not of their key are refused.
  EXPECT_EQ(read_back, 76);
  EXPECT_EQ(refused, 52);
}

}  // namespace
}  // namespace stripemark::encoding
