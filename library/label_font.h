// The faces a label's text elements name: fontconfig's name for a face, or a font file's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/font.h"

namespace stripemark::library {

struct FontFace {
  platform::FontId id = platform::kSansFont;
};

// The face of `name`: "" for the sans-serif face, a fontconfig name ("DejaVu Sans", "OCR B",
// "DejaVu Serif:italic") or a font file's path (a name with a '/'); `bold` asks fontconfig for
// the bold face of a name without a style of its own (a file is its own face). Raises Error 53
// when no usable face can be found.
FontFace FaceNamed(std::string_view name, bool bold);

// MeasureInk and DrawText of a face, with the face's kerning.
platform::TextInk MeasureFace(std::u16string_view text, float points, const FontFace& face);
void DrawFace(platform::BytePlane plane, int64_t x, int64_t y, std::u16string_view text,
              float points, const FontFace& face, uint8_t value);

}  // namespace stripemark::library
