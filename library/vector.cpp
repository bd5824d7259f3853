// The vector formats: a symbol's parts as PDF operators or as an EPS picture, at the geometry of
// its image.
#include "library/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats.h"
#include "library/guard.h"
#include "library/layout.h"
#include "library/number_format.h"
#include "library/pdf_writer.h"
#include "platform/error.h"
#include "platform/font.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

// How far inside its dots each edge of an EPS rectangle lies, in dots: a sixteenth (exact in
// binary and in decimal), more than the 1/256 pixel a rasteriser's fixed point resolves down to a
// sixteenth of the dots' resolution, and less than half a pixel up to eight times it, so that a
// rasteriser that paints the pixels whose centres a shape covers leaves the bar on its dots too.
constexpr double kEpsInset = 1.0 / 16;

// How far a PDF's glyphs lie right of and below their pens, in dots: a 32nd, exact in binary and
// in decimal.
constexpr double kGlyphNudge = 1.0 / 32;

// The thread's glyphs of the label being painted, reused.
std::vector<platform::SetGlyph>& ThreadGlyphs() {
  thread_local std::vector<platform::SetGlyph> glyphs;
  return glyphs;
}

// The turn of the unturned image (dots, y up, w x h) onto the page, as the six numbers of a
// transform; none for an unturned one.
struct Turn {
  bool turned = false;
  std::int64_t m[6] = {1, 0, 0, 1, 0, 0};
};

Turn TurnOf(const Layout& layout, Rotation rotation) {
  const std::int64_t w = layout.width, h = layout.height;
  switch (rotation) {
    case Rotation::k0:
      return {};
    case Rotation::k90:
      return {true, {0, -1, 1, 0, 0, w}};
    case Rotation::k180:
      return {true, {-1, 0, 0, -1, w, h}};
    case Rotation::k270:
      return {true, {0, 1, -1, 0, h, 0}};
  }
  return {};
}

// A colour's components from 0 to 1, to four places (within a 255th's rounding).
void AppendColour(std::string& out, Colour colour) {
  for (const int part : {colour.red, colour.green, colour.blue}) {
    AppendFixed(out, part / 255.0, 4);
    out += ' ';
  }
}

// How far a glyph's pen lies from where the face's own advances of the glyphs before it put it,
// in the thousandths of the em a PDF's TJ takes (positive: to the left).
double Shift(const EmbeddedFace& face, std::uint32_t glyph, std::int64_t advance, std::int32_t em) {
  return face.Advance(glyph) * 1000.0 / face.units_per_em -
         static_cast<double>(advance) * 1000.0 / em;
}

// The longest font file a Type 42 font takes in one string (PostScript's strings end at 65,535
// bytes; one more is the string's padding).
constexpr std::size_t kMaxSfntsString = 65534;

// A Type 42 font of a TrueType subset: its glyphs named g and their index in the face.
void AppendType42(std::string& out, const EmbeddedFace& face, const FontSubset& subset) {
  out += "%%BeginResource: font " + subset.name + "\n12 dict begin\n/FontType 42 def\n/FontName /" +
         subset.name + " def\n/PaintType 0 def\n/FontMatrix [1 0 0 1 0 0] def\n/FontBBox [";
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += ' ';
    AppendFixed(out, static_cast<double>(face.box[i]) / face.units_per_em, 4);
  }
  out += "] def\n/Encoding 256 array def\n0 1 255 { Encoding exch /.notdef put } for\n";
  out += "/CharStrings ";
  AppendInteger(out, static_cast<std::int64_t>(subset.glyphs.size()) + 1);
  out += " dict dup begin\n/.notdef 0 def\n";
  for (const std::uint32_t glyph : subset.glyphs) {
    out += "/g";
    AppendInteger(out, glyph);
    out += ' ';
    AppendInteger(out, glyph);
    out += " def\n";
  }
  out += "end def\n/sfnts [<\n";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t column = 0;
  for (const char c : subset.file) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xFu];
    if (++column == 36) {
      out += '\n';
      column = 0;
    }
  }
  out += "00\n>] def\nFontName currentdict end definefont pop\n%%EndResource\n";
}

// The turned image's size in points, as a page of one symbol has it: its dots at the options'
// resolution, each side as a reader rounds it back to those dots.
void AppendPageSize(std::string& width, std::string& height, const Layout& layout,
                    const RenderOptions& options) {
  const bool upright = options.rotation() == Rotation::k90 || options.rotation() == Rotation::k270;
  const int dpi = options.dpi() > 0 ? options.dpi() : kScreenDpi;
  AppendDotLength(width, upright ? layout.height : layout.width, dpi);
  AppendDotLength(height, upright ? layout.width : layout.height, dpi);
}

}  // namespace

// Walks the parts of a laid-out symbol, unturned, in dots with y up: bar(x, y, width, height) for
// every dark rectangle, in whole dots, then label(run) for each run of its text, set as the image
// sets it. What every vector format paints, and in that order.
template <typename Bar, typename Label>
void ForEachPart(const Layout& layout, Bar&& bar, Label&& label) {
  for (const Rect& r : layout.rects) {
    bar(r.x, layout.height - r.y - r.height, r.width, r.height);
  }
  std::vector<platform::SetGlyph>& glyphs = ThreadGlyphs();
  for (const TextRun& text : layout.runs) {
    if (text.text.empty()) continue;
    const platform::FontFile file = AsLibraryErrors([&] {
      platform::SetGlyphs(text.text, text.points, text.font, platform::Spacing::kKerned, glyphs);
      return platform::FileOf(text.font);
    });
    LabelRun run;
    run.x = text.x;
    run.baseline = layout.height - (text.y + text.ascender);
    run.em = text.em;
    run.glyphs = &glyphs;
    run.face = &AsLibraryErrors([&]() -> const EmbeddedFace& { return FaceOfFile(file); });
    run.embolden = file.embolden;
    label(run);
  }
}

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

void AppendPdfSymbol(PdfWriter& writer, std::string& content, const Layout& layout,
                     const RenderOptions& options, double left, double bottom) {
  const double dot = PointsPerDot(options);
  // From here on one unit is a dot.
  content += "q\n";
  AppendNumber(content, dot);
  content += " 0 0 ";
  AppendNumber(content, dot);
  content += ' ';
  AppendNumber(content, left);
  content += ' ';
  AppendNumber(content, bottom);
  content += " cm\n";
  const Turn turn = TurnOf(layout, options.rotation());
  if (turn.turned) {
    for (const std::int64_t n : turn.m) {
      AppendInteger(content, n);
      content += ' ';
    }
    content += "cm\n";
  }
  const auto rectangle = [&content](std::int64_t x, std::int64_t y, std::int64_t w,
                                    std::int64_t h) {
    AppendInteger(content, x);
    content += ' ';
    AppendInteger(content, y);
    content += ' ';
    AppendInteger(content, w);
    content += ' ';
    AppendInteger(content, h);
    content += " re\n";
  };
  if (options.background().opaque) {
    AppendColour(content, options.background());
    content += "rg\n";
    rectangle(0, 0, layout.width, layout.height);
    content += "f\n";
  }
  AppendColour(content, options.foreground());
  content += "rg\n";
  bool any = false;
  ForEachPart(
      layout,
      [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
        rectangle(x, y, w, h);
        any = true;
      },
      [&](const LabelRun& run) {
        if (any) content += "f\n";
        any = false;
        const int font = writer.UseFace(*run.face);
        content += "BT\n";
        if (run.embolden) {
          // FreeType's emboldening widens each stroke by a 24th of the em.
          AppendColour(content, options.foreground());
          content += "RG 2 Tr ";
          AppendFixed(content, run.em / 24.0, 3);
          content += " w\n";
        }
        content += "/F";
        AppendInteger(content, font);
        content += ' ';
        AppendInteger(content, run.em);
        content += " Tf ";
        // The run starts a fraction of a dot right of and below its pen, so that a reader that
        // takes a glyph's origin to the pixel it falls in (as poppler's Splash does) finds the
        // pixel the image puts it at, however the page's arithmetic rounds.
        AppendNumber(content,
                     static_cast<double>(run.x) + kGlyphNudge +
                         static_cast<double>(run.glyphs->empty() ? 0 : run.glyphs->front().pen));
        content += ' ';
        AppendNumber(content, static_cast<double>(run.baseline) - kGlyphNudge);
        content += " Td\n[<";
        // Each glyph by its index, and between two the shift that puts the second on its pen.
        const std::vector<platform::SetGlyph>& glyphs = *run.glyphs;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
          writer.ShowGlyph(font, glyphs[i].index, glyphs[i].character);
          for (int shift = 12; shift >= 0; shift -= 4) {
            content += "0123456789ABCDEF"[(glyphs[i].index >> shift) & 0xFu];
          }
          if (i + 1 == glyphs.size()) break;
          const double shift =
              Shift(*run.face, glyphs[i].index, glyphs[i + 1].pen - glyphs[i].pen, run.em);
          if (std::abs(shift) >= 0.0005) {
            content += "> ";
            AppendFixed(content, shift, 3);
            content += " <";
          }
        }
        content += ">] TJ\nET\n";
      });
  if (any) content += "f\n";
  content += "Q\n";
}

void AppendPdf(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out) {
  const Layout layout = LayoutOf(symbol, options);
  PdfWriter writer(
      [&out](std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
  thread_local std::string content;
  content.clear();
  AppendPdfSymbol(writer, content, layout, options, 0, 0);
  std::string width, height;
  AppendPageSize(width, height, layout, options);
  writer.AddPage(width, height, content);
  writer.Finish();
}

// An EPS picture: the bounding box in whole points with the symbol at its bottom left, and
// exactly; the bars as rectangles filled under a scale of one dot; the label in a Type 42 font of
// its face's subset, defined in the prologue (or its glyphs' outlines, each defined once there).
void AppendEps(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out) {
  const Layout layout = LayoutOf(symbol, options);
  const PaperSize size = PaperSizeOf(layout, options);
  std::string box = "0 0 ";
  AppendInteger(box, static_cast<std::int64_t>(std::ceil(size.width)));
  box += ' ';
  AppendInteger(box, static_cast<std::int64_t>(std::ceil(size.height)));

  std::string body;
  const double dot = PointsPerDot(options);
  body += "gsave\n";
  AppendNumber(body, dot);
  body += ' ';
  AppendNumber(body, dot);
  body += " scale\n";
  const Turn turn = TurnOf(layout, options.rotation());
  if (turn.turned) {
    body += '[';
    for (const std::int64_t n : turn.m) {
      AppendInteger(body, n);
      body += ' ';
    }
    body += "] concat\n";
  }
  // PostScript paints every pixel a shape touches: each edge lies kEpsInset of a dot inside its
  // dots, so that a bar whose edges fall on pixels' edges takes no pixel beyond them.
  const auto rectangle = [&body](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    AppendNumber(body, static_cast<double>(x) + kEpsInset);
    body += ' ';
    AppendNumber(body, static_cast<double>(y) + kEpsInset);
    body += ' ';
    AppendNumber(body, static_cast<double>(w) - 2 * kEpsInset);
    body += ' ';
    AppendNumber(body, static_cast<double>(h) - 2 * kEpsInset);
    body += " rectfill\n";
  };
  if (options.background().opaque) {
    AppendColour(body, options.background());
    body += "setrgbcolor\n";
    rectangle(0, 0, layout.width, layout.height);
  }
  AppendColour(body, options.foreground());
  body += "setrgbcolor\n";
  // The label: in a Type 42 font of the face's subset, which PostScript renders as type (each
  // pixel whose centre a glyph covers), or for faces that cannot be one (CFF outlines, a face
  // emboldened, a subset past a PostScript string) the glyphs' outlines, filled.
  std::string prologue;
  ForEachPart(layout, rectangle, [&](const LabelRun& run) {
    std::vector<std::uint32_t> glyphs;
    for (const platform::SetGlyph& glyph : *run.glyphs) glyphs.push_back(glyph.index);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    const EmbeddedFace& face = *run.face;
    std::shared_ptr<const FontSubset> subset;
    if (!face.cff && !run.embolden) subset = SubsetOf(face, glyphs);
    if (subset != nullptr && subset->file.size() <= kMaxSfntsString) {
      AppendType42(prologue, face, *subset);
      body += '/' + subset->name + " findfont ";
      AppendInteger(body, run.em);
      body += " scalefont setfont\n";
      for (const platform::SetGlyph& glyph : *run.glyphs) {
        AppendInteger(body, run.x + glyph.pen);
        body += ' ';
        AppendInteger(body, run.baseline);
        body += " moveto /g";
        AppendInteger(body, glyph.index);
        body += " glyphshow\n";
      }
      return;
    }
    // x y scale /name G: the glyph's outline filled with its origin at (x, y); B also strokes it,
    // a 24th of the em wide, as FreeType emboldens.
    prologue += "/G { gsave 4 2 roll translate exch dup scale load exec fill grestore } bind def\n";
    prologue += "/B { gsave 4 2 roll translate exch dup scale load exec gsave fill grestore\n";
    AppendFixed(prologue, face.units_per_em / 24.0, 3);
    prologue += " setlinewidth stroke grestore } bind def\n";
    for (const std::uint32_t glyph : glyphs) {
      prologue += "/g";
      AppendInteger(prologue, glyph);
      prologue += " {\nnewpath\n";
      prologue += face.Outline(glyph);
      prologue += "} def\n";
    }
    // Font units to dots.
    const double scale = static_cast<double>(run.em) / face.units_per_em;
    for (const platform::SetGlyph& glyph : *run.glyphs) {
      AppendInteger(body, run.x + glyph.pen);
      body += ' ';
      AppendInteger(body, run.baseline);
      body += ' ';
      AppendNumber(body, scale);
      body += " /g";
      AppendInteger(body, glyph.index);
      body += run.embolden ? " B\n" : " G\n";
    }
  });
  body += "grestore\n";

  std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Stripemark\n%%BoundingBox: ";
  eps += box;
  eps += "\n%%HiResBoundingBox: 0 0 ";
  std::string width, height;
  AppendPageSize(width, height, layout, options);
  eps += width + ' ' + height;
  eps += "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n";
  eps += "/StripemarkDict 1000 dict def\nStripemarkDict begin\n";
  eps += prologue;
  eps += "end\n%%EndProlog\n%%Page: 1 1\n%%PageBoundingBox: ";
  eps += box;
  eps += "\nStripemarkDict begin\n";
  eps += body;
  eps += "end\nshowpage\n%%Trailer\n%%EOF\n";
  out.insert(out.end(), eps.begin(), eps.end());
}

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
