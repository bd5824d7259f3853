// What a build without one of its optional packages answers when asked for what needs it: error
// 438 (the call is not supported here), saying what needs which package.
#pragma once

#include <string_view>

namespace stripemark::platform {

// The features that need a package, and the words for each.
enum class Missing {
  kFonts,  // FreeType, fontconfig and HarfBuzz: text drawn, measured or embedded (the label, the
           // control's captions)
};

// Throws RuntimeError 438 whose text names the feature and its package: "438: the label's text
// needs FreeType and fontconfig, which this build of Stripemark was made without".
[[noreturn]] void RaiseMissing(Missing feature);

}  // namespace stripemark::platform
