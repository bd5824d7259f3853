// The vector pictures of a symbol: the image's geometry on paper, one dot of the image a square of
// PointsPerDot points, for the PDF and EPS files and the label sheets. Every bar is a rectangle of
// whole dots under a transform of one dot, so that it covers exactly its dots at any resolution;
// the label is text in the face the image draws it with, each glyph where the image puts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/font_subset.h"
#include "library/layout.h"
#include "library/pdf_writer.h"
#include "platform/font.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

// The points a dot of the image takes: kPointsPerInch / dpi, a dpi of 0 counting as 96.
double PointsPerDot(const RenderOptions& options);

// The size on paper of a laid-out symbol, turned as the options say.
PaperSize PaperSizeOf(const Layout& layout, const RenderOptions& options);

// A run of text as the image sets it, in dots of the unturned image with y up and
// the origin at the image's bottom left: the pen's start on the baseline, the em, and each glyph
// with its pen from the start (the image's hinted advances and kerning); the face it is drawn in,
// and whether the image emboldens that face.
struct LabelRun {
  std::int64_t x = 0;
  std::int64_t baseline = 0;
  std::int32_t em = 0;
  const std::vector<platform::SetGlyph>* glyphs = nullptr;
  const EmbeddedFace* face = nullptr;
  bool embolden = false;
};

// Appends to `content` the operators of a PDF page that paint the laid-out symbol, turned as the
// options say, with the bottom left corner of its box at (left, bottom) points: the background
// over the whole box (unless transparent), the bars, the label (its glyphs recorded in `writer`).
void AppendPdfSymbol(PdfWriter& writer, std::string& content, const Layout& layout,
                     const RenderOptions& options, double left, double bottom);

}  // namespace stripemark::library
