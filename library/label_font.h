// The faces a label's text elements name: fontconfig's name for a face, or a font file's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/font.h"

namespace stripemark::library {

struct FontFace {
  bool bold = false;
};

// The face of `name` ("" for the sans-serif face), in bold when asked; raises Error 53 when no
// usable face can be found.
FontFace FaceNamed(std::string_view name, bool bold);

// MeasureInk and DrawText of a face, with the face's kerning.
platform::TextInk MeasureFace(std::u16string_view text, float points, const FontFace& face);
void DrawFace(platform::BytePlane plane, int64_t x, int64_t y, std::u16string_view text,
              float points, const FontFace& face, uint8_t value);

}  // namespace stripemark::library
