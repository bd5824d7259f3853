#include "library/text.h"

#include <array>
#include <cstdio>

#include "platform/text.h"

namespace stripemark::library {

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
      platform::AppendUtf8(text, unit);
    }
  }
  return text;
}

}  // namespace stripemark::library
