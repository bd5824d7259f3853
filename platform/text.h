// Automation strings are counted strings of 16-bit characters (UTF-16); the operating system
// speaks UTF-8. These convert between the two; an unpaired surrogate or a malformed byte becomes
// U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stripemark::platform {

std::string ToUtf8(std::u16string_view text);
// True when every surrogate in the text is half of a pair: the text converts without loss.
bool IsWellFormed(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// The code point that starts at text[i] (i < text.size()), moving i past it: a surrogate pair is
// one code point, an unpaired surrogate reads as U+FFFD.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i);

}  // namespace stripemark::platform
