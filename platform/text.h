// Automation strings are counted strings of 16-bit characters (UTF-16); the operating system
// speaks UTF-8. These convert between the two; an unpaired surrogate or a malformed byte becomes
// U+FFFD.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stripemark::platform {

std::string ToUtf8(std::u16string_view text);
// True when every surrogate in the text is half of a pair: the text converts without loss.
bool IsWellFormed(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// The code point of the valid UTF-8 sequence that starts at text[i] (i < text.size()), moving i
// past it; nothing, and i unchanged, when none starts there (a stray or missing continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF).
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& i);
// The offset of the first byte that does not begin a valid UTF-8 sequence, or nothing when the
// whole text is valid UTF-8.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// The UTF-8 path for the operating system, or nothing when the path cannot name a file: the empty
// path, one with a NUL inside (which the OS would silently cut short to another name) or one with
// an unpaired surrogate (which would become another name).
std::optional<std::string> ToOsPath(std::u16string_view path);

// The character that starts at text[at] (at < text.size()): its valid UTF-8 sequence, or the one
// byte there when none starts there.
std::string_view Utf8CharacterAt(std::string_view text, std::size_t at);

// Appends the UTF-8 bytes of the code point `c`.
void AppendUtf8(std::string& out, char32_t c);

// Bytes of a value that a message shows before it cuts the value short.
inline constexpr std::size_t kShownBytes = 256;

// A value as a message shows it: in single quotes; control bytes (C0, DEL, C1), backslashes and
// bytes that are not valid UTF-8 escaped as \xHH (a backslash as \\), so that nothing in it moves
// the terminal or cuts the message short; and cut short with "..." after `limit` bytes of the
// value (never inside a character).
std::string Shown(std::string_view text, std::size_t limit = kShownBytes);

// Case folding of names, keywords and file extensions, which are ASCII: the letters A to Z become
// a to z, every other character stays as it is (whatever the locale).
char FoldCase(char c);
char16_t FoldCase(char16_t c);
std::u16string FoldedCase(std::u16string_view text);
std::string FoldedCase(std::string_view text);

// The code point that starts at text[i] (i < text.size()), moving i past it: a surrogate pair is
// one code point, an unpaired surrogate reads as U+FFFD.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i);

}  // namespace stripemark::platform
