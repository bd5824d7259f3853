// The elements of a label as one row fills them, for the writers that give a printer its own
// commands for each element instead of the label's dots (library/label_zpl.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stripemark/label.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

struct ElementRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
};

// A text element: its lines (UTF-8) at the size that fits its box, as Draw sets them.
struct RowText {
  std::vector<std::string> lines;
  double points = 0.0;      // after shrinking
  int64_t line_height = 0;  // dots from a line's top to the next's
  ElementRect box;          // unturned: x, y its top left on the label, width and height
  enum class Align { kLeft, kCentre, kRight } align = Align::kLeft;
  Rotation rotation = Rotation::k0;
  bool named_font = false;  // a font the layout names, which a printer does not hold
  bool boxed = false;       // the layout gives the box's width (else it is the ink's)
};

// A barcode element: its symbol, its options and its image, whose top left lands at (x, y).
struct RowBarcode {
  Symbol symbol;
  EncodeOptions encoding;
  RenderOptions rendering;
  Bitmap image;
  int64_t x = 0, y = 0;
};

struct RowElement {
  enum class Kind { kText, kBarcode, kFill, kImage };
  Kind kind = Kind::kFill;
  std::vector<RowText> text;            // kText: one
  std::vector<RowBarcode> barcode;      // kBarcode: one
  std::vector<ElementRect> rectangles;  // kFill: filled black (a box's border is four)
  const Bitmap* image = nullptr;        // kImage: its dots, at (x, y)
  int64_t x = 0, y = 0;
};

struct LabelAccess {
  // The elements of `label` for the row, in their order; a row Draw refuses is refused alike.
  static std::vector<RowElement> Elements(const Label& label, const LabelData& data);
  // Draws the element at `index` alone onto `onto` (the label's size), as Draw draws it.
  static void DrawElement(const Label& label, std::size_t index, const LabelData& data,
                          Bitmap& onto);
};

}  // namespace stripemark::library
