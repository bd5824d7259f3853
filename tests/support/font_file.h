// The font file fontconfig gives for "sans-serif", for tests that read the face with FreeType
// themselves, apart from the code under test.
#pragma once

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>

namespace stripemark::testing_support {

struct FontFile {
  std::string path;
  int index = 0;  // of the face in the file
};

// The scalable face fontconfig matches for "sans-serif"; nothing when it matches none.
inline std::optional<FontFile> SansSerifFontFile() {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return std::nullopt;
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  std::optional<FontFile> found;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    found = FontFile{reinterpret_cast<const char*>(file), 0};
    FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace stripemark::testing_support
