// The font files of the label's faces, as fontconfig finds them, and remembered between runs: the
// look-ups that the fonts (platform/font.h) and the tests that read a face themselves share. Also
// the loading of the font libraries, which a run that draws no text never loads.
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

// The file where the faces found are remembered between runs: $XDG_CACHE_HOME/stripemark/fonts
// (when XDG_CACHE_HOME is an absolute path), else $HOME/.cache/stripemark/fonts; empty when
// neither can be had.
std::string FontCachePath();

// FindFontFile's answer, remembered in FontCachePath(): taken from there without starting
// fontconfig while the font file and everything fontconfig's answer rests on (its configuration
// files and folders, the font folders, its own caches' folders, the environment it reads) are as
// they were when it was written; otherwise asked of fontconfig again and the file rewritten
// whole, under a temporary name renamed over it. A cache file that is missing, stale, broken,
// unreadable or unwritable is never an error: the answer is then fontconfig's.
std::optional<FontFile> FindFontFileRemembered(const char* name, Family family);

// A system library (by its soname, "libfreetype.so.6"), loaded on first use with its symbols
// visible to the process: false when it cannot be loaded.
bool LoadSystemLibrary(const char* soname);

// A function of the process by name, from the program or a library loaded (a program that links
// a copy of its own, or replaces a function, has its own taken); nullptr when none has it.
void* ProcessSymbol(const char* name);

}  // namespace stripemark::platform
