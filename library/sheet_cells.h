// The cells of a label sheet: whether a picture fits one, and where in its cell it goes. One place
// for the sheets of symbols and the sheets of whole labels.
#pragma once

#include "stripemark/stripemark.h"

namespace stripemark::library {

// Whether a picture of `width` x `height` points fits a cell of `grid` (to within the rounding of
// lengths given in millimetres or inches).
bool FitsCell(const SheetGrid& grid, double width, double height);

// The bottom left corner, in points from the page's bottom left, of a picture of `width` x
// `height` points in cell `cell` of the page (counted left to right, then top to bottom, in a grid
// of `columns` across): centred in the cell, on the page's grid of dots of `dot` points so that a
// printer of that resolution puts every edge on a dot's edge, but never out of the cell.
struct CellCorner {
  double left = 0.0;
  double bottom = 0.0;
};
CellCorner PlaceInCell(const SheetGrid& grid, int columns, int cell, double width, double height,
                       double dot);

}  // namespace stripemark::library
