// The fonts of a build without FreeType and fontconfig (STRIPEMARK_FONTS=OFF): every call that
// would draw or measure text fails with error 438, saying what is missing.
#include "platform/font.h"
#include "platform/missing.h"

namespace stripemark::platform {

FontId FontNamed(std::string_view) {
  RaiseMissing(Missing::kFonts);
}

FontFile FileOf(FontId) {
  RaiseMissing(Missing::kFonts);
}

TextExtent DrawText(Raster&, int64_t, int64_t, std::u16string_view, float, bool, Colour) {
  RaiseMissing(Missing::kFonts);
}

TextExtent DrawText(BytePlane, int64_t, int64_t, std::u16string_view, float, bool, uint8_t,
                    Spacing) {
  RaiseMissing(Missing::kFonts);
}

TextExtent DrawText(BytePlane, int64_t, int64_t, std::u16string_view, float, FontId, uint8_t,
                    Spacing) {
  RaiseMissing(Missing::kFonts);
}

TextExtent MeasureText(std::u16string_view, float, bool) {
  RaiseMissing(Missing::kFonts);
}

TextInk MeasureInk(std::u16string_view, float, bool, Spacing) {
  RaiseMissing(Missing::kFonts);
}

TextInk MeasureInk(std::u16string_view, float, FontId, Spacing) {
  RaiseMissing(Missing::kFonts);
}

TextInk SetGlyphs(std::u16string_view, float, FontId, Spacing, std::vector<SetGlyph>&) {
  RaiseMissing(Missing::kFonts);
}

}  // namespace stripemark::platform
