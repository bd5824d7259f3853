// The vector formats: a symbol painted with cairo on a PDF or an EPS surface, at the geometry of
// its image.
#include "library/vector.h"

#if STRIPEMARK_HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats.h"
#include "library/guard.h"
#include "library/layout.h"
#include "platform/error.h"
#include "platform/font.h"
#include "platform/missing.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
#if STRIPEMARK_HAVE_CAIRO
namespace {

// How far, in points, each edge of a bar lies inside the edge of its dots. cairo writes
// coordinates rounded to 1/256 point (and to three decimals); a rasteriser that paints every
// pixel a shape touches, as PostScript's rule has it, would paint the dot beyond an edge
// rounded outwards. Inside by more than the rounding, every bar covers exactly its dots at the
// resolution, and its middle stays where it is. Above 1,800 dpi a dot is less than four times
// that (a quarter of a dot is 0.0075 pt at 2,400 dpi): the edge lies a quarter of a dot inside
// instead, which a rasteriser that paints the pixels whose centres a shape covers leaves on the
// dot too. That holds while the rounding is less than a quarter of a dot, up to about 4,800 dpi;
// beyond, 1/256 point is a third of a dot or more, and an edge may fall on the next dot.
constexpr double kBarInset = 0.01;

// The face fontconfig gives for the pattern, as cairo resolves it.
cairo_font_face_t* MakeFace(const char* name) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (pattern == nullptr) throw std::bad_alloc();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  return face;
}

// The face of a font file, as the raster draws it.
cairo_font_face_t* MakeFace(const platform::FontFile& file) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) throw std::bad_alloc();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.path.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, file.index);
  if (file.embolden) FcPatternAddBool(pattern, FC_EMBOLDEN, FcTrue);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  return face;
}

// The faces of the runs, made once and shared, as cairo allows: the label's two as fontconfig
// gives them, any other from the file the raster draws it from.
cairo_font_face_t* FaceOf(platform::FontId font) {
  static cairo_font_face_t* const regular = MakeFace("sans-serif");
  static cairo_font_face_t* const heavy = MakeFace("sans-serif:bold");
  if (font == platform::kSansFont) return regular;
  if (font == platform::kSansBoldFont) return heavy;
  static std::mutex lock;
  static std::array<cairo_font_face_t*, platform::kMaxFonts> faces{};
  const auto index = static_cast<std::size_t>(font);
  const std::lock_guard<std::mutex> held(lock);
  if (faces.at(index) == nullptr) {
    const platform::FontFile file = AsLibraryErrors([&] { return platform::FileOf(font); });
    faces[index] = MakeFace(file);
  }
  return faces[index];
}

void Append(void* context, std::span<const std::uint8_t> bytes) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// Paints the symbol on a surface of one page, made by `make` for the output stream. The page is
// the symbol's size, or with `whole_points` that size rounded up to whole points with the symbol
// at its bottom left (where PostScript's origin is).
template <typename Make>
void PaintDocument(const Symbol& symbol, const RenderOptions& options,
                   std::vector<std::uint8_t>& out, Make make, bool whole_points) {
  const Layout layout = LayoutOf(symbol, options);
  const PaperSize size = PaperSizeOf(layout, options);
  const double width = whole_points ? std::ceil(size.width) : size.width;
  const double height = whole_points ? std::ceil(size.height) : size.height;
  CairoOutput output(Append, &out);
  const Surface surface(make(&CairoOutput::Callback, &output, width, height),
                        cairo_surface_destroy);
  const Context cr(cairo_create(surface.get()), cairo_destroy);
  cairo_translate(cr.get(), 0, height - size.height);
  PaintSymbol(cr.get(), layout, options);
  cairo_show_page(cr.get());
  const cairo_status_t drawn = cairo_status(cr.get());
  cairo_surface_finish(surface.get());
  const cairo_status_t finished = cairo_surface_status(surface.get());
  output.Check(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
}

void SetColour(cairo_t* cr, Colour colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// A run in the embedded face at its em, its glyphs spaced by the face's own advances (unhinted, as
// on paper), centred where the image centres its own, on the same baseline.
void PaintRun(cairo_t* cr, const TextRun& run) {
  const std::string text = platform::ToUtf8(run.text);
  cairo_set_font_face(cr, FaceOf(run.font));
  cairo_set_font_size(cr, run.em);
  cairo_font_options_t* font_options = cairo_font_options_create();
  cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, font_options);
  cairo_font_options_destroy(font_options);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  // The face that cannot be found or loaded is the same failure as the image's text gives.
  const cairo_status_t status =
      cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()),
                                       &glyphs, &count, nullptr, nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS) {
    Fail(status == CAIRO_STATUS_NO_MEMORY ? platform::err::kOutOfMemory
                                          : platform::err::kFileNotFound);
  }
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
  const double centre = static_cast<double>(run.x) + run.advance / 2.0;
  const double dx = centre - extents.x_advance / 2.0;
  const double baseline = static_cast<double>(run.y) + run.ascender;
  for (int i = 0; i < count; ++i) {
    glyphs[i].x += dx;
    glyphs[i].y += baseline;
  }
  if (run.font == platform::kSansFont || run.font == platform::kSansBoldFont) {
    cairo_show_glyphs(cr, glyphs, count);
  } else {
    // Other faces are painted as their outlines: cairo's subset of an OpenType face of PostScript
    // outlines (OCR-B's) makes a document that readers cannot load.
    cairo_glyph_path(cr, glyphs, count);
    cairo_fill(cr);
  }
  cairo_glyph_free(glyphs);
}

}  // namespace
#endif

double PointsPerDot(const RenderOptions& options) {
  return kPointsPerInch / (options.dpi() > 0 ? options.dpi() : kScreenDpi);
}

PaperSize PaperSizeOf(const Layout& layout, const RenderOptions& options) {
  const double dot = PointsPerDot(options);
  const bool upright = options.rotation() == Rotation::k90 || options.rotation() == Rotation::k270;
  const int32_t across = upright ? layout.height : layout.width;
  const int32_t down = upright ? layout.width : layout.height;
  return {across * dot, down * dot};
}

#if STRIPEMARK_HAVE_CAIRO
void PaintSymbol(cairo_t* cr, const Layout& layout, const RenderOptions& options) {
  const double dot = PointsPerDot(options);
  const double w = layout.width, h = layout.height;
  cairo_save(cr);
  cairo_scale(cr, dot, dot);
  // From here on in dots of the unturned image, as the SVG turns it.
  switch (options.rotation()) {
    case Rotation::k0:
      break;
    case Rotation::k90:
      cairo_translate(cr, h, 0);
      cairo_rotate(cr, std::numbers::pi / 2);
      break;
    case Rotation::k180:
      cairo_translate(cr, w, h);
      cairo_rotate(cr, std::numbers::pi);
      break;
    case Rotation::k270:
      cairo_translate(cr, 0, w);
      cairo_rotate(cr, -std::numbers::pi / 2);
      break;
  }
  if (options.background().opaque) {
    SetColour(cr, options.background());
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }

  SetColour(cr, options.foreground());
  const double inset = std::min(kBarInset, dot / 4) / dot;  // in dots
  for (const Rect& r : layout.rects) {
    // A fill a rectangle: a path of one rectangle is written as one short operator.
    cairo_rectangle(cr, static_cast<double>(r.x) + inset, static_cast<double>(r.y) + inset,
                    static_cast<double>(r.width) - 2 * inset,
                    static_cast<double>(r.height) - 2 * inset);
    cairo_fill(cr);
  }
  for (const TextRun& run : layout.runs) PaintRun(cr, run);
  cairo_restore(cr);
}

cairo_status_t CairoOutput::Callback(void* closure, const unsigned char* data,
                                     unsigned int length) {
  auto* output = static_cast<CairoOutput*>(closure);
  if (output->failure_ || output->silenced_) return CAIRO_STATUS_WRITE_ERROR;
  try {
    output->write_(output->context_, {data, length});
  } catch (...) {
    output->failure_ = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void CairoOutput::Check(cairo_status_t status) const {
  if (failure_) std::rethrow_exception(failure_);
  switch (status) {
    case CAIRO_STATUS_SUCCESS:
      return;
    case CAIRO_STATUS_NO_MEMORY:
      Fail(platform::err::kOutOfMemory);
    case CAIRO_STATUS_FILE_NOT_FOUND:
    case CAIRO_STATUS_FONT_TYPE_MISMATCH:
    case CAIRO_STATUS_USER_FONT_ERROR:
      Fail(platform::err::kFileNotFound);
    default:
      Fail(platform::err::kDeviceIoError);
  }
}

cairo_surface_t* MakePdfSurface(cairo_write_func_t write, void* output, double width,
                                double height) {
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, output, width, height);
  // An empty date leaves it out.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  return surface;
}

void AppendPdf(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out) {
  PaintDocument(symbol, options, out, MakePdfSurface, false);
}

void AppendEps(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  PaintDocument(
      symbol, options, out,
      [](cairo_write_func_t write, void* closure, double width, double height) {
        cairo_surface_t* surface =
            cairo_ps_surface_create_for_stream(write, closure, width, height);
        cairo_ps_surface_set_eps(surface, 1);
        return surface;
      },
      true);
  // cairo dates the header with the time of writing, and bounds the picture by its ink, which
  // leaves out a background that is not painted. The date goes (the comment is optional: the same
  // symbol makes the same file), and the bounding boxes are the symbol's whole box: the page in
  // whole points and, for the readers that take it, the symbol exactly.
  const PaperSize size = PaperSizeOf(symbol, options);
  const std::string box = "0 0 " + std::to_string(static_cast<int64_t>(std::ceil(size.width))) +
                          " " + std::to_string(static_cast<int64_t>(std::ceil(size.height)));
  std::string eps(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
  const std::size_t header_end = eps.find("%%EndComments");
  const auto replace_line = [&eps](std::size_t from, std::size_t to, std::string_view comment,
                                   const std::string* value) {
    const std::size_t at = eps.find(comment, from);
    if (at == std::string::npos || at >= to) return;
    const std::size_t end = eps.find('\n', at);
    if (end == std::string::npos) return;
    const std::string line = value != nullptr ? std::string(comment) + " " + *value + "\n" : "";
    eps.replace(at, end + 1 - at, line);
  };
  replace_line(0, header_end, "%%CreationDate:", nullptr);
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.4f %.4f", size.width, size.height);
  const std::string hires = box + "\n%%HiResBoundingBox: 0 0 " + exact;
  replace_line(0, eps.find("%%EndComments"), "%%BoundingBox:", &hires);
  replace_line(eps.find("%%Page: 1 1"), eps.size(), "%%PageBoundingBox:", &box);
  out.resize(start);
  out.insert(out.end(), eps.begin(), eps.end());
}
#else
void AppendPdf(const Symbol&, const RenderOptions&, std::vector<std::uint8_t>&) {
  AsLibraryErrors([] { platform::RaiseMissing(platform::Missing::kCairo); });
}

void AppendEps(const Symbol&, const RenderOptions&, std::vector<std::uint8_t>&) {
  AsLibraryErrors([] { platform::RaiseMissing(platform::Missing::kCairo); });
}
#endif

}  // namespace library

PaperSize PaperSizeOf(const Symbol& symbol, const RenderOptions& options) {
  return library::PaperSizeOf(library::LayoutOf(symbol, options), options);
}

std::vector<std::uint8_t> ToPdf(const Symbol& symbol, const RenderOptions& options) {
  std::vector<std::uint8_t> out;
  library::AppendPdf(symbol, options, out);
  return out;
}

std::vector<std::uint8_t> ToEps(const Symbol& symbol, const RenderOptions& options) {
  std::vector<std::uint8_t> out;
  library::AppendEps(symbol, options, out);
  return out;
}

}  // namespace stripemark
