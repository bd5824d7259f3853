#include "library/label_font.h"

#include "library/guard.h"
#include "platform/font.h"

namespace stripemark::library {

FontFace FaceNamed(std::string_view name, bool bold) {
  return AsLibraryErrors([&] {
    FontFace face;
    if (name.empty()) {
      face.id = bold ? platform::kSansBoldFont : platform::kSansFont;
    } else if (bold && name.find('/') == std::string_view::npos &&
               name.find(':') == std::string_view::npos) {
      face.id = platform::FontNamed(std::string(name) + ":bold");
    } else {
      face.id = platform::FontNamed(name);
    }
    // Loads the face now, so that one that cannot be used is refused with the layout.
    platform::MeasureInk(u"A", 10.0f, face.id, platform::Spacing::kKerned);
    return face;
  });
}

platform::TextInk MeasureFace(std::u16string_view text, float points, const FontFace& face) {
  return platform::MeasureInk(text, points, face.id, platform::Spacing::kKerned);
}

void DrawFace(platform::BytePlane plane, int64_t x, int64_t y, std::u16string_view text,
              float points, const FontFace& face, uint8_t value) {
  platform::DrawText(plane, x, y, text, points, face.id, value, platform::Spacing::kKerned);
}

}  // namespace stripemark::library
