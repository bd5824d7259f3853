#include "platform/text.h"

#include <cstdint>

namespace stripemark::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the valid UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Shown(std::string_view text, std::size_t limit) {
  std::string out = "'";
  std::size_t i = 0;
  // Where the next invalid byte lies, from `i` on.
  std::optional<std::size_t> invalid = platform::FirstInvalidUtf8(text);
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (invalid && *invalid == i) {
      if (i + 1 > limit) break;
      AppendEscaped(out, byte);
      ++i;
      invalid = platform::FirstInvalidUtf8(text.substr(i));
      if (invalid) *invalid += i;
      continue;
    }
    const std::size_t length = SequenceLength(byte);
    if (i + length > limit) break;
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else if (c1) {
      AppendEscaped(out, byte);
      AppendEscaped(out, static_cast<unsigned char>(text[i + 1]));
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  if (i < text.size()) out += "...";
  return out + "'";
}

char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char16_t FoldCase(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

std::u16string FoldedCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

std::string FoldedCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldCase(c);
  return out;
}

char32_t NextCodePoint(std::u16string_view text, size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  } else if (c >= 0xD800 && c < 0xE000) {
    c = kReplacement;
  }
  return c;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf8(out, NextCodePoint(text, i));
  return out;
}

bool IsWellFormed(std::u16string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char16_t unit = text[i];
    if (NextCodePoint(text, i) == kReplacement && unit != kReplacement) return false;
  }
  return true;
}

std::optional<std::string> ToOsPath(std::u16string_view path) {
  std::string os_path = ToUtf8(path);
  if (os_path.empty() || os_path.find('\0') != std::string::npos || !IsWellFormed(path)) {
    return std::nullopt;
  }
  return os_path;
}

std::optional<char32_t> NextUtf8CodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return std::nullopt;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  i += static_cast<size_t>(extra) + 1;
  return c;
}

std::string_view Utf8CharacterAt(std::string_view text, size_t at) {
  size_t end = at;
  return NextUtf8CodePoint(text, end) ? text.substr(at, end - at) : text.substr(at, 1);
}

std::optional<size_t> FirstInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!NextUtf8CodePoint(text, i)) return i;
  }
  return std::nullopt;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const std::optional<char32_t> c = NextUtf8CodePoint(text, i)) {
      AppendUtf16(out, *c);
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace stripemark::platform
