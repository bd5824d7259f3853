// The font files of the label's faces, as fontconfig finds them: the one look-up that the fonts
// (platform/font.h) and the tests that read a face themselves share.
#pragma once

#include <optional>
#include <string>

namespace stripemark::platform {

// fontconfig's weight of a regular face (FC_WEIGHT_REGULAR); 200 is bold.
inline constexpr int kRegularWeight = 80;

struct FontFile {
  std::string path;
  int index = 0;                // of the face in the file
  int weight = kRegularWeight;  // fontconfig's weight
  bool embolden = false;        // the face is to be emboldened
};

// Whether the face found must be of the family asked for.
enum class Family {
  kAny,    // whatever fontconfig gives
  kAsked,  // a family of the face is the pattern's first, unless that is a generic family
           // (sans-serif, serif, monospace, ...) or the pattern names none
};

// The file fontconfig gives for a pattern ("sans-serif", "sans-serif:bold", "OCR B"), preferring
// scalable faces; none when it matches none (or none of the family asked) or cannot start.
std::optional<FontFile> FindFontFile(const char* name, Family family = Family::kAny);

}  // namespace stripemark::platform
