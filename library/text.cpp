#include "library/text.h"

#include <array>
#include <cstdio>

namespace stripemark::library {

namespace {

// The length of the well-formed UTF-8 sequence at text[i], and its code point; 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t SequenceAt(std::string_view text, std::size_t i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

void AppendEscaped(unsigned char byte, std::string& out) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::vector<char32_t>& points, std::size_t& bad) {
  points.clear();
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = SequenceAt(text, i, c);
    if (length == 0) {
      bad = i;
      return false;
    }
    points.push_back(c);
    i += length;
  }
  return true;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string VisibleText(std::span<const encoding::Unit> units) {
  static constexpr std::array<const char*, 32> kControlNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string text;
  text.reserve(units.size());
  for (const encoding::Unit unit : units) {
    if (unit < 0x20) {
      text += std::string("<") + kControlNames[unit] + ">";
    } else if (unit == 0x7F) {
      text += "<DEL>";
    } else if (unit >= 0x80 && unit < 0xA0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(unit));
      text += hex;
    } else if (unit == encoding::kFnc1) {
      text += "<FNC1>";
    } else {
      AppendUtf8(unit, text);
    }
  }
  return text;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string quoted = "'";
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size() && characters < kShown) {
    char32_t c = 0;
    const std::size_t length = SequenceAt(text, i, c);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      AppendEscaped(static_cast<unsigned char>(text[i]), quoted);
      i += 1;
    } else {
      quoted.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  if (i < text.size()) quoted += "...";
  return quoted + "'";
}

}  // namespace stripemark::library
