// Where the parts of a symbol's image go, before any turn: the bars, the quiet zones on both
// sides and every character of the label, all in whole pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"

namespace stripemark::library {

struct LabelCharacter {
  int32_t x;  // the pen's start
  int32_t y;  // the top of the line
};

struct Layout {
  int32_t width = 0;   // pixels, unturned
  int32_t height = 0;  // pixels, unturned
  // The arguments the drawing steps take: where the first bar starts, the bar height as the steps
  // read it, and whether the label is printed.
  double begin_x = 0.0;
  double begin_y = 0.0;
  double height_argument = 0.0;
  bool label = false;
  int32_t bar_height = 0;
  std::u16string modules;  // the module widths, as the drawing steps read them
  std::u16string text;     // the label
  std::vector<LabelCharacter> characters;
  int32_t ascender = 0;  // of the label's line, pixels
  int32_t em = 0;        // of the label's font, pixels
};

// The layout of `symbol` drawn as `options` say (the rotation aside). Refuses options outside
// their ranges (380), a symbol whose module widths are not '1' to '4' (5) and an image of more
// than kMaxImagePixels (6).
Layout LayOut(const Symbol& symbol, const Options& options);

}  // namespace stripemark::library
