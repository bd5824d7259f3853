// The label's text for data units: characters that cannot be printed in a visible form.
#pragma once

#include <span>
#include <string>

#include "encoding/code128.h"

namespace stripemark::library {

// The text of a label for data units 0 to 255: printable characters as themselves, the control
// characters of ASCII as <NUL> to <US> and <DEL>, those of Latin-1 (U+0080 to U+009F) as <80> to
// <9F>, FNC1 as <FNC1>; UTF-8.
std::string VisibleText(std::span<const encoding::Unit> units);

}  // namespace stripemark::library
