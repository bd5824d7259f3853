// The vector formats: a symbol painted with cairo on a PDF or an EPS surface, at the geometry of
// its image.
#include "library/vector.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <string_view>
#include <vector>

#include "library/formats.h"
#include "library/guard.h"
#include "library/layout.h"
#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

// The label's resolution when the options name none.
constexpr int kLabelDpi = 96;

// The face fontconfig gives for the pattern, as cairo resolves it.
cairo_font_face_t* MakeFace(const char* name) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (pattern == nullptr) throw std::bad_alloc();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  return face;
}

// The label's two faces, made once and shared, as cairo allows.
cairo_font_face_t* FaceOf(bool bold) {
  static cairo_font_face_t* const regular = MakeFace("sans-serif");
  static cairo_font_face_t* const heavy = MakeFace("sans-serif:bold");
  return bold ? heavy : regular;
}

void Append(void* context, std::span<const std::uint8_t> bytes) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// Paints the symbol on a surface of one page of its size, made by `make` for the output stream.
template <typename Make>
void PaintDocument(const Symbol& symbol, const Options& options, std::vector<std::uint8_t>& out,
                   Make make) {
  const Layout layout = LayOut(symbol, options);
  const PaperSize size = PaperSizeOf(layout, options);
  CairoOutput output(Append, &out);
  const Surface surface(make(&CairoOutput::Callback, &output, size.width, size.height),
                        cairo_surface_destroy);
  const Context cr(cairo_create(surface.get()), cairo_destroy);
  PaintSymbol(cr.get(), symbol, layout, options);
  cairo_show_page(cr.get());
  const cairo_status_t drawn = cairo_status(cr.get());
  cairo_surface_finish(surface.get());
  const cairo_status_t finished = cairo_surface_status(surface.get());
  output.Check(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
}

}  // namespace

double PointsPerDot(const Options& options) {
  return kPointsPerInch / (options.dpi > 0 ? options.dpi : kLabelDpi);
}

PaperSize PaperSizeOf(const Layout& layout, const Options& options) {
  const double dot = PointsPerDot(options);
  const bool upright = options.rotation == Rotation::k90 || options.rotation == Rotation::k270;
  const int32_t across = upright ? layout.height : layout.width;
  const int32_t down = upright ? layout.width : layout.height;
  return {across * dot, down * dot};
}

void PaintSymbol(cairo_t* cr, const Symbol& symbol, const Layout& layout, const Options& options) {
  const double dot = PointsPerDot(options);
  const double w = layout.width, h = layout.height;
  cairo_save(cr);
  cairo_scale(cr, dot, dot);
  // From here on in dots of the unturned image, as the SVG turns it.
  switch (options.rotation) {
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
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);

  cairo_set_source_rgb(cr, 0, 0, 0);
  const int mw = options.module_width;
  int64_t at = static_cast<int64_t>(layout.begin_x);
  for (std::size_t i = 0; i < layout.modules.size(); ++i) {
    const int64_t element = (layout.modules[i] - u'0') * mw;
    // A fill a bar: a path of one rectangle is written as one short operator.
    if (i % 2 == 0) {
      cairo_rectangle(cr, static_cast<double>(at), layout.begin_y, static_cast<double>(element),
                      layout.bar_height);
      cairo_fill(cr);
    }
    at += element;
  }

  if (!layout.characters.empty()) {
    cairo_set_font_face(cr, FaceOf(options.bold));
    cairo_set_font_size(cr, layout.em);
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font_options);
    cairo_font_options_destroy(font_options);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    std::vector<cairo_glyph_t> glyphs;
    const std::string& text = symbol.digits();
    for (std::size_t k = 0; k < layout.characters.size() && k < text.size(); ++k) {
      const LabelCharacter& c = layout.characters[k];
      cairo_glyph_t* run = nullptr;
      int count = 0;
      if (cairo_scaled_font_text_to_glyphs(font, c.x, c.y + layout.ascender, &text[k], 1, &run,
                                           &count, nullptr, nullptr,
                                           nullptr) == CAIRO_STATUS_SUCCESS) {
        glyphs.insert(glyphs.end(), run, run + count);
      }
      cairo_glyph_free(run);
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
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

void AppendPdf(const Symbol& symbol, const Options& options, std::vector<std::uint8_t>& out) {
  PaintDocument(symbol, options, out, MakePdfSurface);
}

void AppendEps(const Symbol& symbol, const Options& options, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  PaintDocument(symbol, options, out,
                [](cairo_write_func_t write, void* closure, double width, double height) {
                  cairo_surface_t* surface =
                      cairo_ps_surface_create_for_stream(write, closure, width, height);
                  cairo_ps_surface_set_eps(surface, 1);
                  return surface;
                });
  // cairo dates the header with the time of writing; the comment is optional, and without it the
  // same symbol makes the same file.
  constexpr std::string_view kDate = "%%CreationDate:";
  constexpr std::string_view kEnd = "%%EndComments";
  const std::string_view header(reinterpret_cast<const char*>(out.data() + start),
                                out.size() - start);
  const std::size_t end = header.find(kEnd);
  const std::size_t date = header.substr(0, end).find(kDate);
  if (date == std::string_view::npos) return;
  const std::size_t line_end = header.find('\n', date);
  if (line_end == std::string_view::npos) return;
  const auto first = out.begin() + static_cast<std::ptrdiff_t>(start + date);
  out.erase(first, first + static_cast<std::ptrdiff_t>(line_end + 1 - date));
}

}  // namespace library

PaperSize PaperSizeOf(const Symbol& symbol, const Options& options) {
  return library::PaperSizeOf(library::LayOut(symbol, options), options);
}

std::vector<std::uint8_t> ToPdf(const Symbol& symbol, const Options& options) {
  std::vector<std::uint8_t> out;
  library::AppendPdf(symbol, options, out);
  return out;
}

std::vector<std::uint8_t> ToEps(const Symbol& symbol, const Options& options) {
  std::vector<std::uint8_t> out;
  library::AppendEps(symbol, options, out);
  return out;
}

}  // namespace stripemark
