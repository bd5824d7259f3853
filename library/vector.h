// The vector pictures of a symbol, drawn with cairo: the image's geometry on paper, one dot of the
// image a square of PointsPerDot points, for the PDF and EPS files and the label sheets.
#pragma once

#if STRIPEMARK_HAVE_CAIRO
#include <cairo.h>
#endif

#include <cstdint>
#include <exception>
#include <memory>
#include <span>

#include "library/layout.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

#if STRIPEMARK_HAVE_CAIRO
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A PDF surface writing to `output`, whose pages are `width` x `height` points, without a creation
// date, so that the same drawing makes the same file.
cairo_surface_t* MakePdfSurface(cairo_write_func_t write, void* output, double width,
                                double height);
#endif

// The points a dot of the image takes: kPointsPerInch / dpi, a dpi of 0 counting as 96.
double PointsPerDot(const RenderOptions& options);

// The size on paper of a laid-out symbol, turned as the options say.
PaperSize PaperSizeOf(const Layout& layout, const RenderOptions& options);

#if STRIPEMARK_HAVE_CAIRO
// Paints the laid-out symbol, turned as the options say, with the top left corner of its box at
// the origin of `cr`'s user space (in points): the background over the whole box, the bars, the
// rectangles, the runs of text. The one painting of a layout: the PDF, the EPS and the sheets.
void PaintSymbol(cairo_t* cr, const Layout& layout, const RenderOptions& options);

// Where cairo's output streams go: every piece is handed to `write`; what that throws is kept
// and makes cairo stop with a write error, and Check hands it on once cairo has returned.
class CairoOutput {
 public:
  using Write = void (*)(void* context, std::span<const std::uint8_t> bytes);
  CairoOutput(Write write, void* context) : write_(write), context_(context) {}

  static cairo_status_t Callback(void* closure, const unsigned char* data, unsigned int length);

  // Makes every later write fail without calling `write`, for a document abandoned unfinished.
  void Silence() noexcept { silenced_ = true; }

  // Throws what a write threw, else Error for a failed `status`: 7 for memory, 53 for a face that
  // cannot be loaded, 57 for anything else.
  void Check(cairo_status_t status) const;

 private:
  Write write_;
  void* context_;
  std::exception_ptr failure_;
  bool silenced_ = false;
};
#endif

}  // namespace stripemark::library
