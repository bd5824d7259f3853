#include "platform/missing.h"

#include <string>

#include "platform/error.h"

namespace stripemark::platform {

void RaiseMissing(Missing feature) {
  std::u16string_view what;
  switch (feature) {
    case Missing::kFonts:
      what = u"the label's text needs FreeType and fontconfig";
      break;
  }
  throw RuntimeError(err::kNotSupported,
                     std::u16string(what) + u", which this build of Stripemark was made without",
                     std::u16string(kRuntimeSource));
}

}  // namespace stripemark::platform
