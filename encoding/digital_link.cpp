#include "encoding/digital_link.h"

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace stripemark::encoding {
namespace {

// The primary keys of GS1 Digital Link and their key qualifiers, as the GS1 Digital Link URI
// syntax sets them (the keys of the GS1 Barcode Syntax Dictionary marked "dlpkey"): a key's
// sequences of qualifiers (the dictionary parts them with '|'), each in its order, of which one
// is used.
const std::vector<DigitalLinkKey>& Keys() {
  static const std::vector<DigitalLinkKey> keys = {
      {"00", {}},
      {"01", {{"22", "10", "21"}, {"235"}}},
      {"253", {}},
      {"255", {}},
      {"401", {}},
      {"402", {}},
      {"414", {{"254"}, {"7040"}}},
      {"415", {{"8020"}}},
      {"417", {{"7040"}}},
      {"8003", {}},
      {"8004", {{"7040"}}},
      {"8006", {{"22", "10", "21"}}},
      {"8010", {{"8011"}}},
      {"8013", {}},
      {"8017", {{"8019"}}},
      {"8018", {{"8019"}}},
  };
  return keys;
}

// The AIs of the table of GS1 AIs that may not be data attributes of a query (those that the
// GS1 Barcode Syntax Dictionary does not mark '?'): key qualifiers that have no meaning without
// their key, and the product URL.
constexpr std::string_view kNotAttributes[] = {"21",   "22",   "235",  "254", "7040",
                                               "8011", "8019", "8020", "8200"};

const DigitalLinkKey* KeyOf(std::string_view ai) {
  for (const DigitalLinkKey& key : Keys()) {
    if (key.ai == ai) return &key;
  }
  return nullptr;
}

bool Holds(const std::vector<std::string_view>& list, std::string_view ai) {
  return std::find(list.begin(), list.end(), ai) != list.end();
}

// "(21) SERIAL": an AI and its title, for a message.
std::string Named(std::string_view ai) {
  const Gs1Ai* entry = FindGs1Ai(ai);
  return "(" + std::string(ai) + ")" + (entry != nullptr ? " " + entry->title : "");
}

// "(22), (10), (21)", "(01) or (8006)".
std::string Listed(const std::vector<std::string_view>& ais, std::string_view last_word) {
  std::string out;
  for (size_t i = 0; i < ais.size(); ++i) {
    if (i > 0) out += i + 1 == ais.size() ? std::string(last_word) : ", ";
    out += "(" + std::string(ais[i]) + ")";
  }
  return out;
}

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Appends `value` percent-encoded outside the unreserved characters.
void AppendEncoded(std::string& out, std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : value) {
    if (Unreserved(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

// Appends "/AI/value" to a path.
void AppendSegments(std::string& out, std::string_view ai, std::string_view value) {
  out += '/';
  out += ai;
  out += '/';
  AppendEncoded(out, value);
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// What is wrong with a caller's domain, or "".
std::string DomainFault(std::string_view domain) {
  const auto refused = [&](const std::string& why) {
    return platform::Shown(domain) + " is not a domain for a Digital Link: " + why;
  };
  std::string scheme;
  for (const char c : domain.substr(0, domain.find(':'))) scheme += platform::FoldCase(c);
  const size_t colon = domain.find(':');
  if ((scheme != "https" && scheme != "http") || domain.substr(colon, 3) != "://") {
    return refused("it begins with https:// or http://");
  }
  if (domain.find_first_of("?#") != std::string_view::npos) {
    return refused("it has a query or a fragment, which the Digital Link's own query would follow");
  }
  const std::string_view rest = domain.substr(colon + 3);
  const size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  const size_t port_at = authority.find(':');
  const std::string_view host = authority.substr(0, port_at);
  if (host.empty()) return refused("it has no host");
  if (port_at != std::string_view::npos) {
    const std::string_view port = authority.substr(port_at + 1);
    if (port.empty() || port.size() > 5 || !AllDigits(port)) {
      return refused("its port is not a number");
    }
  }
  size_t label_start = 0;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      const std::string_view label = host.substr(label_start, i - label_start);
      if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return refused("its host is not a name of letters, digits and hyphens between dots");
      }
      label_start = i + 1;
    } else if (!std::isalnum(static_cast<unsigned char>(host[i])) && host[i] != '-') {
      return refused("its host has " + platform::Shown(platform::Utf8CharacterAt(host, i)) +
                     ", which a host name does not have");
    }
  }
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '%') {
      if (i + 2 >= path.size() || !IsHexDigit(path[i + 1]) || !IsHexDigit(path[i + 2])) {
        return refused("a '%' in its path is not followed by two hexadecimal digits");
      }
      i += 2;
    } else if (c == '/') {
      if (i + 1 < path.size() && path[i + 1] == '/')
        return refused("its path has an empty segment");
    } else if (!Unreserved(c) &&
               std::string_view("!$&'()*+,;=:@").find(c) == std::string_view::npos) {
      return refused("its path has " + platform::Shown(platform::Utf8CharacterAt(path, i)) +
                     ", which a URI's path does not have unencoded");
    }
  }
  return "";
}

DigitalLink Refused(DigitalLinkFault fault, std::string why) {
  return DigitalLink{.uri = {}, .error = std::move(why), .fault = fault};
}

}  // namespace

std::span<const DigitalLinkKey> DigitalLinkKeys() {
  return Keys();
}

bool IsDigitalLinkAttribute(std::string_view ai) {
  return std::find(std::begin(kNotAttributes), std::end(kNotAttributes), ai) ==
         std::end(kNotAttributes);
}

DigitalLink ToDigitalLink(std::string_view element_strings, std::string_view domain) {
  Gs1Data read = ReadGs1(element_strings, kNoGs1CharacterLimit);
  if (!read.error.empty()) return Refused(DigitalLinkFault::kElementStrings, read.error);
  return ToDigitalLink(read.elements, domain);
}

DigitalLink ToDigitalLink(const std::vector<Gs1Element>& elements, std::string_view domain) {
  if (const std::string fault = DomainFault(domain); !fault.empty()) {
    return Refused(DigitalLinkFault::kDomain, fault);
  }
  const auto refuse = [](std::string why) {
    return Refused(DigitalLinkFault::kElementStrings, std::move(why));
  };
  const Gs1Element* key_element = nullptr;
  const DigitalLinkKey* key = nullptr;
  for (size_t i = 0; i < elements.size(); ++i) {
    const Gs1Element& element = elements[i];
    for (size_t j = 0; j < i; ++j) {
      if (elements[j].ai == element.ai) {
        return refuse(Named(element.ai) + " is given twice: a Digital Link carries an AI once");
      }
    }
    if (const DigitalLinkKey* found = KeyOf(element.ai)) {
      if (key != nullptr) {
        return refuse(Named(key->ai) + " and " + Named(found->ai) +
                      " are both primary keys: a Digital Link has one");
      }
      key = found;
      key_element = &element;
    }
  }
  if (key == nullptr) {
    std::vector<std::string_view> keys;
    for (const DigitalLinkKey& k : Keys()) keys.push_back(k.ai);
    return refuse("no primary key: a Digital Link is of one of " + Listed(keys, " or "));
  }
  const auto given = [&](std::string_view ai) {
    return std::any_of(elements.begin(), elements.end(),
                       [&](const Gs1Element& e) { return e.ai == ai; });
  };
  // The sequence of qualifiers that holds the most of those given, among those that leave out
  // only qualifiers that may be data attributes.
  const std::vector<std::string_view>* chosen = nullptr;
  size_t best = 0;
  std::string_view left_out;  // a qualifier that no sequence can take with the others
  for (const std::vector<std::string_view>& sequence : key->qualifiers) {
    const size_t held = static_cast<size_t>(std::count_if(sequence.begin(), sequence.end(), given));
    std::string_view lost;
    for (const std::vector<std::string_view>& other : key->qualifiers) {
      for (const std::string_view ai : other) {
        if (lost.empty() && !Holds(sequence, ai) && given(ai) && !IsDigitalLinkAttribute(ai)) {
          lost = ai;
        }
      }
    }
    if (!lost.empty()) {
      if (left_out.empty()) left_out = lost;
    } else if (chosen == nullptr || held > best) {
      chosen = &sequence;
      best = held;
    }
  }
  if (!key->qualifiers.empty() && chosen == nullptr) {
    std::string sequences;
    for (const std::vector<std::string_view>& sequence : key->qualifiers) {
      sequences += (sequences.empty() ? "" : " or else ") + Listed(sequence, ", ");
    }
    return refuse(Named(left_out) + " cannot be given with the other qualifiers of " +
                  Named(key->ai) + ": it takes " + sequences);
  }
  std::string uri;
  uri.reserve(domain.size() + 128);
  uri += domain;
  if (uri.back() == '/') uri.pop_back();
  AppendSegments(uri, key->ai, key_element->data);
  const auto in_path = [&](std::string_view ai) {
    return ai == key->ai || (chosen != nullptr && Holds(*chosen, ai));
  };
  if (chosen != nullptr) {
    for (const std::string_view ai : *chosen) {
      for (const Gs1Element& element : elements) {
        if (element.ai == ai) AppendSegments(uri, ai, element.data);
      }
    }
  }
  char joint = '?';
  for (const Gs1Element& element : elements) {
    if (in_path(element.ai)) continue;
    if (!IsDigitalLinkAttribute(element.ai)) {
      std::vector<std::string_view> owners;
      for (const DigitalLinkKey& k : Keys()) {
        for (const std::vector<std::string_view>& sequence : k.qualifiers) {
          if (Holds(sequence, element.ai) && !Holds(owners, k.ai)) owners.push_back(k.ai);
        }
      }
      if (owners.empty()) {
        return refuse(Named(element.ai) + " may not be a data attribute of a Digital Link");
      }
      return refuse(Named(element.ai) + " is a key qualifier of " + Listed(owners, " or ") +
                    ", which " + (owners.size() > 1 ? "are" : "is") +
                    " not the primary key here (" + Named(key->ai) + ")");
    }
    uri += joint;
    uri += element.ai;
    uri += '=';
    AppendEncoded(uri, element.data);
    joint = '&';
  }
  return DigitalLink{.uri = std::move(uri), .error = {}, .fault = DigitalLinkFault::kNone};
}

}  // namespace stripemark::encoding
