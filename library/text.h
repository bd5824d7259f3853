// Text for the typed library: UTF-8 read strictly, the label's visible form of characters that
// cannot be printed, and values quoted for messages.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/code128.h"

namespace stripemark::library {

// The code points of `text`, or false with `bad` the index of the first byte that is not part of
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& points, std::size_t& bad);
void AppendUtf8(char32_t c, std::string& out);
// "U+65E5".
std::string CodePointName(char32_t c);

// The text of a label for data units 0 to 255: printable characters as themselves, the control
// characters of ASCII as <NUL> to <US> and <DEL>, those of Latin-1 (U+0080 to U+009F) as <80> to
// <9F>, FNC1 as <FNC1>; UTF-8.
std::string VisibleText(std::span<const encoding::Unit> units);

// A value for a message: in quotes, control characters as \xNN, cut short after 60 characters.
std::string Quoted(std::string_view text);

}  // namespace stripemark::library
