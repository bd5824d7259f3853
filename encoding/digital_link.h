// GS1 Digital Link: element strings written as a web address that a phone opens and a scanner
// reads back, "https://id.gs1.org/01/09506000134352/10/ABC?17=261231". The primary key and its
// qualifiers are the path; every other element string is an attribute of the query.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/gs1.h"

namespace stripemark::encoding {

// GS1's own resolver, the domain of a Digital Link when the caller names none.
inline constexpr std::string_view kGs1Resolver = "https://id.gs1.org";

// What a Digital Link was refused for.
enum class DigitalLinkFault : std::uint8_t {
  kNone,            // the URI is good
  kElementStrings,  // the element strings (a GS1 rule, or a Digital Link rule), naming the AI
  kDomain,          // the domain the caller gave
};

struct DigitalLink {
  std::string uri;    // empty when refused
  std::string error;  // what is wrong; empty when the URI is good
  DigitalLinkFault fault = DigitalLinkFault::kNone;
};

// The Digital Link URI of element strings written "(01)09506000134352(10)ABC(17)261231", read and
// checked as ReadGs1 reads them (with no limit on their characters but the symbol's), under
// `domain`: an http:// or https:// URI with a host (and perhaps a port) and perhaps a path of its
// own, without query or fragment; a '/' that ends it is left out.
//   - Exactly one element string is a primary key (kDigitalLinkKeys); it follows the domain as
//     "/AI/value".
//   - Its qualifiers that are given follow it as "/AI/value", in the order set for that key
//     whatever their order in the element strings ((01) then (22), (10), (21); or (01) then
//     (235)).
//   - Every other element string is a data attribute "AI=value" of the query, in the order given,
//     joined by '&'; an AI that may not be a data attribute (a qualifier of a key that is not
//     there, (8200)) is refused, as is an AI given twice.
//   - Values are percent-encoded ("%2F", upper-case hexadecimal) outside the unreserved
//     characters of a URI: letters, digits, '-', '.', '_' and '~'.
// Never raises: a refusal is in `error`, naming the AI and the reason, or the domain.
DigitalLink ToDigitalLink(std::string_view element_strings, std::string_view domain = kGs1Resolver);
// The same, from element strings already read and checked (Gs1Data::elements).
DigitalLink ToDigitalLink(const std::vector<Gs1Element>& elements,
                          std::string_view domain = kGs1Resolver);

// A primary key of GS1 Digital Link and the qualifiers that may follow it: one or more sequences,
// each in its order, of which one is used.
struct DigitalLinkKey {
  std::string_view ai;
  std::vector<std::vector<std::string_view>> qualifiers;  // empty: the key takes none
};
// The primary keys, in increasing order of their AIs.
std::span<const DigitalLinkKey> DigitalLinkKeys();
// Whether the AI (one of the table of GS1 AIs) may be a data attribute of a Digital Link's query.
bool IsDigitalLinkAttribute(std::string_view ai);

}  // namespace stripemark::encoding
