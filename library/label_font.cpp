#include "library/label_font.h"

#include "library/guard.h"
#include "platform/font.h"

namespace stripemark::library {

FontFace FaceNamed(std::string_view name, bool bold) {
  (void)name;
  FontFace face{bold};
  // Finds the face now, so that a missing one is refused with the layout.
  AsLibraryErrors([&] { platform::MeasureInk(u"A", 10.0f, face.bold); });
  return face;
}

platform::TextInk MeasureFace(std::u16string_view text, float points, const FontFace& face) {
  return platform::MeasureInk(text, points, face.bold, platform::Spacing::kKerned);
}

void DrawFace(platform::BytePlane plane, int64_t x, int64_t y, std::u16string_view text,
              float points, const FontFace& face, uint8_t value) {
  platform::DrawText(plane, x, y, text, points, face.bold, value, platform::Spacing::kKerned);
}

}  // namespace stripemark::library
