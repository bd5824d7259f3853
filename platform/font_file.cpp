#include "platform/font_file.h"

#include <fontconfig/fontconfig.h>

namespace stripemark::platform {
namespace {

static_assert(kRegularWeight == FC_WEIGHT_REGULAR, "fontconfig's weight of a regular face");

// The families that fontconfig's configuration maps to whatever the system has.
bool IsGeneric(const FcChar8* family) {
  static const char* const kGeneric[] = {"sans-serif", "sans",    "serif",     "monospace", "mono",
                                         "cursive",    "fantasy", "system-ui", "emoji",     "math"};
  for (const char* generic : kGeneric) {
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(generic)) == 0) return true;
  }
  return false;
}

// Whether two family names are the same the way fontconfig compares them: case and blanks aside.
bool SameFamily(const FcChar8* a, const FcChar8* b) {
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
    ++a, ++b;
  }
}

// Whether one of the match's families is the one asked for.
bool HasFamily(FcPattern* match, const FcChar8* family) {
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i) {
    if (SameFamily(found, family)) return true;
  }
  return false;
}

}  // namespace

std::optional<FontFile> FindFontFile(const char* name, Family family) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (pattern == nullptr) return std::nullopt;
  // The family asked for, copied before the configuration adds its fallbacks.
  FcChar8* asked = nullptr;
  if (family == Family::kAsked &&
      FcPatternGetString(pattern, FC_FAMILY, 0, &asked) == FcResultMatch && !IsGeneric(asked)) {
    asked = FcStrCopy(asked);
  } else {
    asked = nullptr;
  }
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::optional<FontFile> found;
  FcChar8* path = nullptr;
  if (match != nullptr && (asked == nullptr || HasFamily(match, asked)) &&
      FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
    found.emplace();
    found->path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &found->weight);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    found->embolden = embolden == FcTrue;
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcStrFree(asked);
  return found;
}

}  // namespace stripemark::platform
