// The vector formats proven by readers nobody here wrote: PDF pages rendered by pdftoppm and EPS
// files by Ghostscript, at 300 and 600 dpi, decode with zbarimg, and their bars, quiet zones and
// heights are measured in the rendered pixels against the image the library draws at the same
// resolution. The label's face is embedded; colours and a transparent background are painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark {
namespace {

using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

// A raw PGM (or the first plane of a raw PPM) as read from netpbm's and poppler's files.
struct Grey {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::string bytes;
  int at(int x, int y, int channel = 0) const {
    return static_cast<unsigned char>(
        bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                  static_cast<size_t>(channels) +
              static_cast<size_t>(channel)]);
  }
  bool Dark(int x, int y) const { return at(x, y) < 128; }
};

Grey ParseGrey(const std::string& data) {
  Grey grey;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> grey.width >> grey.height >> maxval;
  in.get();
  grey.channels = magic == "P6" ? 3 : 1;
  grey.bytes.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(magic == "P5" || magic == "P6") << magic;
  EXPECT_EQ(grey.bytes.size(), static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height) *
                                   static_cast<size_t>(grey.channels));
  return grey;
}

bool HaveTools() {
  return Shell("command -v pdftoppm && command -v gs && command -v zbarimg && command -v pngtopnm")
             .status == 0;
}

enum class Kind { kPdf, kEps };

// The file rendered at `resolution` dpi as an 8-bit grey image `base`.pgm.
std::string Rasterise(Kind kind, const std::string& file, int resolution, const std::string& base) {
  const std::string r = std::to_string(resolution);
  const std::string command =
      kind == Kind::kPdf
          ? "pdftoppm -r " + r + " -gray -singlefile " + Quoted(file) + " " + Quoted(base)
          : "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r" + r +
                " -dEPSCrop -sOutputFile=" + Quoted(base + ".png") + " " + Quoted(file) +
                " && pngtopnm " + Quoted(base + ".png") + " > " + Quoted(base + ".pgm");
  EXPECT_EQ(Shell(command + " 2>/dev/null").status, 0) << command;
  return base + ".pgm";
}

bool HaveQpdf() {
  return Shell("command -v qpdf").status == 0;
}

// qpdf's check of a file: nothing wrong, no warning.
void ExpectQpdfFindsNothing(const std::string& file) {
  const testing_support::ShellRun check = Shell("qpdf --check " + Quoted(file) + " 2>&1");
  EXPECT_EQ(check.status, 0) << file << ":\n" << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.out;
}

std::string Decoded(const std::string& image) {
  return Shell("zbarimg -q --raw " + Quoted(image) + " 2>/dev/null").out;
}

// The x of every change from light to dark or back along a row, and the first dark x.
std::vector<int> Edges(const Grey& image, int y) {
  std::vector<int> edges;
  bool dark = false;
  for (int x = 0; x < image.width; ++x) {
    if (image.Dark(x, y) != dark) {
      edges.push_back(x);
      dark = !dark;
    }
  }
  return edges;
}

std::vector<int> Edges(const Bitmap& image, int y) {
  std::vector<int> edges;
  bool dark = false;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixel(x, y) != dark) {
      edges.push_back(x);
      dark = !dark;
    }
  }
  return edges;
}

// Rows from the top through which column x stays dark.
int DarkRun(const Grey& image, int x) {
  int y = 0;
  while (y < image.height && image.Dark(x, y)) ++y;
  return y;
}

TEST(VectorTest, PdfAndEpsDecodeAndPutTheBarsOnTheImagesDots) {
  STRIPEMARK_NEED_READERS(HaveTools(), "pdftoppm, gs, zbarimg or netpbm");
  TempFolder folder("stripemark-vector-");
  const std::string digits = "01234567890123456789";
  int case_number = 0;
  for (const int dpi : {203, 300, 600}) {
    for (const int resolution : {300, 600}) {
      for (const Kind kind : {Kind::kPdf, Kind::kEps}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi) + ", rendered at " + std::to_string(resolution) +
                     (kind == Kind::kPdf ? ", PDF" : ", EPS"));
        RenderOptions options;
        options.dpi(dpi);
        options.module_width(Length::Millimetres(0.33));
        options.bar_height(Length::Millimetres(12));
        const Symbol symbol = Encode(digits);
        const std::vector<std::uint8_t> bytes =
            kind == Kind::kPdf ? ToPdf(symbol, options) : ToEps(symbol, options);
        const std::string file =
            folder / ("s" + std::to_string(case_number++) + (kind == Kind::kPdf ? ".pdf" : ".eps"));
        WriteAll(file, std::string(bytes.begin(), bytes.end()));
        if (kind == Kind::kPdf && HaveQpdf()) ExpectQpdfFindsNothing(file);
        const std::string image = Rasterise(kind, file, resolution, file);
        EXPECT_EQ(Decoded(image), digits + "\n");

        const Grey rendered = ParseGrey(ReadAll(image));
        const Bitmap drawn = Render(symbol, options);
        const double scale = static_cast<double>(resolution) / dpi;
        // The page is the image's size on paper.
        EXPECT_NEAR(rendered.width, drawn.width() * scale, 1.0);
        EXPECT_NEAR(rendered.height, drawn.height() * scale, 1.0);
        // Every edge across the bars where the image has it, exactly when the resolutions agree.
        const std::vector<int> expected = Edges(drawn, 1);
        const std::vector<int> found = Edges(rendered, static_cast<int>(std::lround(scale)));
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
          if (resolution == dpi) {
            EXPECT_EQ(found[i], expected[i]) << "edge " << i;
          } else {
            EXPECT_NEAR(found[i], expected[i] * scale, 1.0) << "edge " << i;
          }
        }
        // The quiet zone: 10 modules of the whole dots drawn.
        const int module_dots = SizesOf(options).module_width;
        EXPECT_EQ(expected.front(), 10 * module_dots);
        // The bars are as tall as the dots asked.
        const int bar_dots = SizesOf(options).bar_height;
        const int middle = (found[0] + found[1]) / 2;
        if (resolution == dpi) {
          EXPECT_EQ(DarkRun(rendered, middle), bar_dots);
        } else {
          // A part of a pixel at each end may be painted (PostScript's rule) or not.
          EXPECT_NEAR(DarkRun(rendered, middle), bar_dots * scale, 2.0);
        }
      }
    }
  }
}

// At the high resolutions of photo-plotters a dot is a few hundredths of a point (at 100,000 dpi,
// less than a thousandth): the bars' edges still land on the image's dots, every pixel the
// image's, and the page is the image's size in pixels.
TEST(VectorTest, HighResolutionsAreDotForDot) {
  STRIPEMARK_NEED_READERS(HaveTools(), "pdftoppm, gs, zbarimg or netpbm");
  TempFolder folder("stripemark-vector-");
  int case_number = 0;
  for (const int dpi : {2400, 3600, 4000, 4800, 9600, 100000}) {
    for (const int module_dots : {1, 2}) {
      for (const Kind kind : {Kind::kPdf, Kind::kEps}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi) + ", modules of " + std::to_string(module_dots) +
                     (kind == Kind::kPdf ? " dots, PDF" : " dots, EPS"));
        RenderOptions options;
        options.dpi(dpi).module_width(module_dots).bar_height(40).human_readable(false);
        const Symbol symbol = Encode("01234567890123456789");
        const std::vector<std::uint8_t> bytes =
            kind == Kind::kPdf ? ToPdf(symbol, options) : ToEps(symbol, options);
        const std::string file =
            folder / ("h" + std::to_string(case_number++) + (kind == Kind::kPdf ? ".pdf" : ".eps"));
        WriteAll(file, std::string(bytes.begin(), bytes.end()));
        const Grey rendered = ParseGrey(ReadAll(Rasterise(kind, file, dpi, file)));
        const Bitmap drawn = Render(symbol, options);
        ASSERT_EQ(rendered.width, drawn.width());
        ASSERT_EQ(rendered.height, drawn.height());
        long differ = 0;
        for (int y = 0; y < std::min(rendered.height, drawn.height()); ++y) {
          for (int x = 0; x < std::min(rendered.width, drawn.width()); ++x) {
            if (rendered.Dark(x, y) != drawn.pixel(x, y)) ++differ;
          }
        }
        EXPECT_EQ(differ, 0) << "of " << drawn.width() * drawn.height() << " pixels";
      }
    }
  }
}

TEST(VectorTest, TurnedSymbolsDecode) {
  STRIPEMARK_NEED_READERS(HaveTools(), "pdftoppm, gs, zbarimg or netpbm");
  TempFolder folder("stripemark-vector-");
  for (const Rotation rotation : {Rotation::k90, Rotation::k180, Rotation::k270}) {
    for (const Kind kind : {Kind::kPdf, Kind::kEps}) {
      RenderOptions options;
      options.dpi(300);
      options.module_width(3);
      options.rotation(rotation);
      const Symbol symbol = Encode("4006381333931");
      const std::vector<std::uint8_t> bytes =
          kind == Kind::kPdf ? ToPdf(symbol, options) : ToEps(symbol, options);
      const std::string file = folder / (std::to_string(static_cast<int>(rotation)) +
                                         (kind == Kind::kPdf ? ".pdf" : ".eps"));
      WriteAll(file, std::string(bytes.begin(), bytes.end()));
      if (kind == Kind::kPdf && HaveQpdf()) ExpectQpdfFindsNothing(file);
      const std::string image = Rasterise(kind, file, 300, file);
      EXPECT_EQ(Decoded(image), "4006381333931\n") << file;  // an odd count as given
      // The turned page is the turned image, pixel for pixel at its own resolution.
      const Grey rendered = ParseGrey(ReadAll(image));
      const Bitmap drawn = Render(symbol, options);
      EXPECT_NEAR(rendered.width, drawn.width(), 1) << file;
      EXPECT_NEAR(rendered.height, drawn.height(), 1) << file;
    }
  }
}

TEST(VectorTest, TheLabelsFaceIsEmbeddedAsASubset) {
  STRIPEMARK_NEED_READERS(Shell("command -v pdffonts").status == 0, "pdffonts");
  TempFolder folder("stripemark-vector-");
  for (const bool bold : {false, true}) {
    RenderOptions options;
    options.bold(bold);
    const std::vector<std::uint8_t> pdf = ToPdf(Encode("12345678"), options);
    const std::string file = folder / (bold ? "bold.pdf" : "regular.pdf");
    WriteAll(file, std::string(pdf.begin(), pdf.end()));
    const std::string fonts = Shell("pdffonts " + Quoted(file)).out;
    // name, type, encoding, then "yes yes" for embedded and subset.
    EXPECT_NE(fonts.find(bold ? "+DejaVuSans-Bold " : "+DejaVuSans "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes yes "), std::string::npos) << fonts;
  }
  RenderOptions no_label;
  no_label.human_readable(false);
  const std::vector<std::uint8_t> bare = ToPdf(Encode("12345678"), no_label);
  WriteAll(folder / "bare.pdf", std::string(bare.begin(), bare.end()));
  EXPECT_EQ(Shell("pdffonts " + Quoted(folder / "bare.pdf") + " | grep -c DejaVu").out, "0\n");
}

TEST(VectorTest, TheSameSymbolMakesTheSameFile) {
  const Symbol symbol = Encode("20261224");
  RenderOptions options;
  options.dpi(203);
  EXPECT_EQ(ToPdf(symbol, options), ToPdf(symbol, options));
  const std::vector<std::uint8_t> eps = ToEps(symbol, options);
  EXPECT_EQ(eps, ToEps(symbol, options));
  const std::string text(eps.begin(), eps.end());
  EXPECT_EQ(text.find("%%CreationDate"), std::string::npos);
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
  const std::vector<std::uint8_t> pdf = ToPdf(symbol, options);
  const std::string pdf_text(pdf.begin(), pdf.end());
  EXPECT_EQ(pdf_text.find("/CreationDate"), std::string::npos);
  EXPECT_EQ(pdf_text.find("/ID"), std::string::npos);
  // Made in two processes, whose faces and subsets are made afresh: the same bytes.
  TempFolder folder("stripemark-vector-");
  for (const std::string name : {"a.pdf", "b.pdf", "a.eps", "b.eps"}) {
    ASSERT_EQ(Shell(std::string(STRIPEMARK_BINARY) + " --dpi 203 -o " + Quoted(folder / name) +
                    " 20261224")
                  .status,
              0);
  }
  EXPECT_EQ(ReadAll(folder / "a.pdf"), ReadAll(folder / "b.pdf"));
  EXPECT_EQ(ReadAll(folder / "a.eps"), ReadAll(folder / "b.eps"));
  EXPECT_EQ(ReadAll(folder / "a.pdf"), pdf_text);
}

TEST(VectorTest, EpsIsBoundedByTheWholeSymbolWithOrWithoutBackground) {
  const Symbol symbol = Encode("1234");
  for (const Colour background : {kWhite, kTransparent}) {
    RenderOptions options;
    options.dpi(300);
    options.background(background);
    const PaperSize size = PaperSizeOf(symbol, options);
    const std::vector<std::uint8_t> eps = ToEps(symbol, options);
    const std::string text(eps.begin(), eps.end());
    const std::string box = "0 0 " + std::to_string(static_cast<int>(std::ceil(size.width))) + " " +
                            std::to_string(static_cast<int>(std::ceil(size.height))) + "\n";
    EXPECT_NE(text.find("%%BoundingBox: " + box), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("%%PageBoundingBox: " + box), std::string::npos);
  }
}

TEST(VectorTest, ColoursArePaintedAndATransparentBackgroundIsLeftOut) {
  STRIPEMARK_NEED_READERS(
      Shell("command -v pdftoppm && command -v pdftocairo && command -v pngtopnm").status == 0,
      "poppler or netpbm");
  TempFolder folder("stripemark-vector-");
  const Symbol symbol = Encode("1234");
  RenderOptions options;
  options.dpi(300);
  options.module_width(4);
  options.foreground(Colour{0x1F, 0x3A, 0x5C, true});
  options.background(Colour{0xFF, 0xEE, 0xDD, true});
  const std::vector<std::uint8_t> pdf = ToPdf(symbol, options);
  WriteAll(folder / "colour.pdf", std::string(pdf.begin(), pdf.end()));
  ASSERT_EQ(Shell("pdftoppm -r 300 -singlefile " + Quoted(folder / "colour.pdf") + " " +
                  Quoted(folder / "colour"))
                .status,
            0);
  const Grey colour = ParseGrey(ReadAll(folder / "colour.ppm"));
  ASSERT_EQ(colour.channels, 3);
  const Bitmap drawn = Render(symbol, options);
  const int bar = Edges(drawn, 1).front() + 1;  // inside the first bar
  for (const auto& [x, expected] :
       {std::pair{bar, options.foreground()}, std::pair{1, options.background()}}) {
    EXPECT_NEAR(colour.at(x, 2, 0), expected.red, 2) << x;
    EXPECT_NEAR(colour.at(x, 2, 1), expected.green, 2) << x;
    EXPECT_NEAR(colour.at(x, 2, 2), expected.blue, 2) << x;
  }

  options.background(kTransparent);
  const std::vector<std::uint8_t> clear = ToPdf(symbol, options);
  WriteAll(folder / "clear.pdf", std::string(clear.begin(), clear.end()));
  ASSERT_EQ(Shell("pdftocairo -png -transp -r 300 -singlefile " + Quoted(folder / "clear.pdf") +
                  " " + Quoted(folder / "clear") + " && pngtopnm -alpha " +
                  Quoted(folder / "clear.png") + " > " + Quoted(folder / "alpha.pgm"))
                .status,
            0);
  const Grey alpha = ParseGrey(ReadAll(folder / "alpha.pgm"));
  EXPECT_EQ(alpha.at(1, 2), 0);      // the quiet zone: nothing painted
  EXPECT_EQ(alpha.at(bar, 2), 255);  // the bar: opaque
}

TEST(VectorTest, ManyThreadsWriteWhatOneWrites) {
  RenderOptions options;
  options.dpi(300);
  options.bold(true);
  const std::vector<std::uint8_t> pdf = Draw("4006381333931", {}, options, Format::kPdf);
  const std::vector<std::uint8_t> eps = Draw("4006381333931", {}, options, Format::kEps);
  std::vector<std::thread> threads;
  std::vector<int> same(8, 0);
  for (size_t t = 0; t < same.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        same[t] += Draw("4006381333931", {}, options, Format::kPdf) == pdf &&
                   Draw("4006381333931", {}, options, Format::kEps) == eps;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const int count : same) EXPECT_EQ(count, 5);
}

// The dark pixels of `image` in the rows [top, bottom).
std::vector<std::pair<int, int>> DarkIn(const Grey& image, int top, int bottom) {
  std::vector<std::pair<int, int>> dark;
  for (int y = top; y < std::min(bottom, image.height); ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.Dark(x, y)) dark.emplace_back(x, y);
    }
  }
  return dark;
}

// How many pixels of `from` have no pixel of `to` within one pixel, across, down or aslant.
long Strays(const std::vector<std::pair<int, int>>& from,
            const std::vector<std::pair<int, int>>& to) {
  long strays = 0;
  for (const auto& [x, y] : from) {
    const bool near = std::any_of(to.begin(), to.end(), [x = x, y = y](const auto& other) {
      return std::abs(other.first - x) <= 1 && std::abs(other.second - y) <= 1;
    });
    strays += near ? 0 : 1;
  }
  return strays;
}

// The label is set where the image sets it: rendered by pdftoppm and Ghostscript at the image's
// resolution, every pixel of the label's ink lies within a pixel of the image's ink and the other
// way round, and its ink's box is the image's within a pixel; in the regular and the bold face,
// digits and text with kerned pairs.
TEST(VectorTest, TheLabelsGlyphsLieWithinAPixelOfTheImages) {
  STRIPEMARK_NEED_READERS(HaveTools(), "pdftoppm, gs, zbarimg or netpbm");
  TempFolder folder("stripemark-vector-");
  struct Case {
    const char* data;
    bool text;
    bool bold;
    int dpi;
    Symbology symbology = Symbology::kCode128;
  };
  // EAN-13's digits are OCR-B, a face of CFF outlines: an OpenType font in PDF, filled outlines
  // in EPS.
  const Case cases[] = {{"01234567890123456789", false, false, 300},
                        {"01234567890123456789", false, true, 203},
                        {"AV To Wa-12 shelf 4", true, false, 300},
                        {"AV To Wa-12 shelf 4", true, true, 600},
                        {"400638133393", false, false, 300, Symbology::kEan13}};
  int case_number = 0;
  for (const Case& c : cases) {
    for (const std::string reader : {"pdftoppm", "gs-pdf", "gs-eps"}) {
      SCOPED_TRACE(std::string(c.data) + (c.bold ? " bold" : "") + " at " + std::to_string(c.dpi) +
                   " dpi, " + reader);
      RenderOptions options;
      options.dpi(c.dpi).bold(c.bold);
      EncodeOptions encode;
      if (c.text) encode.kind(DataKind::kText);
      encode.symbology(c.symbology);
      const Symbol symbol = Encode(c.data, encode);
      const Kind kind = reader == "gs-eps" ? Kind::kEps : Kind::kPdf;
      const std::vector<std::uint8_t> bytes =
          kind == Kind::kPdf ? ToPdf(symbol, options) : ToEps(symbol, options);
      const std::string file =
          folder / ("l" + std::to_string(case_number++) + (kind == Kind::kPdf ? ".pdf" : ".eps"));
      WriteAll(file, std::string(bytes.begin(), bytes.end()));
      std::string image;
      if (reader == "gs-pdf") {
        const std::string r = std::to_string(c.dpi);
        ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r" + r +
                        " -sOutputFile=" + Quoted(file + ".png") + " " + Quoted(file) +
                        " && pngtopnm " + Quoted(file + ".png") + " > " + Quoted(file + ".pgm"))
                      .status,
                  0);
        image = file + ".pgm";
      } else {
        image = Rasterise(kind, file, c.dpi, file);
      }
      const Grey rendered = ParseGrey(ReadAll(image));
      const Bitmap drawn = Render(symbol, options);
      ASSERT_EQ(rendered.width, drawn.width());
      ASSERT_EQ(rendered.height, drawn.height());
      Grey expected{drawn.width(), drawn.height(), 1, {}};
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) expected.bytes += drawn.pixel(x, y) ? '\0' : '\xff';
      }
      // The label's rows: below the bars (EAN's digits: below its shorter bars, between the
      // guards, which reach down beside them).
      const int top =
          c.symbology == Symbology::kEan13 ? drawn.height() * 3 / 4 : SizesOf(options).bar_height;
      const auto want = DarkIn(expected, top, expected.height);
      const auto got = DarkIn(rendered, top, rendered.height);
      ASSERT_FALSE(want.empty());
      // Ghostscript renders the embedded face as type, hinted, as the image does: every pixel
      // within one. poppler's Splash draws the outlines unhinted and antialiased, whose curves
      // may stand a pixel further out in a place or two: at most 3 pixels in 1,000.
      const long allowed = reader == "pdftoppm" ? static_cast<long>(want.size()) * 3 / 1000 : 0;
      EXPECT_LE(Strays(got, want), allowed) << "of " << got.size() << " pixels rendered";
      EXPECT_LE(Strays(want, got), allowed) << "of " << want.size() << " pixels drawn";
      const auto box = [](const std::vector<std::pair<int, int>>& dark) {
        int box[4] = {dark.front().first, dark.front().second, dark.front().first,
                      dark.front().second};
        for (const auto& [x, y] : dark) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
        return std::vector<int>(box, box + 4);
      };
      const std::vector<int> want_box = box(want), got_box = box(got);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got_box[i], want_box[i], 1) << "side " << i;
      // The bars, too, exactly.
      EXPECT_EQ(Edges(rendered, 1), Edges(drawn, 1));
      if (kind == Kind::kPdf && HaveQpdf()) ExpectQpdfFindsNothing(file);
    }
  }
}

// pdftotext takes the label out of the file as it reads, accents and signs beyond ASCII too.
TEST(VectorTest, TheLabelIsTextThatReadersTakeOut) {
  STRIPEMARK_NEED_READERS(Shell("command -v pdftotext").status == 0, "pdftotext");
  TempFolder folder("stripemark-vector-");
  int case_number = 0;
  for (const std::string label : {"01234567890123456789", "AB-12 shelf 4", "Größe ½ für 3€"}) {
    for (const bool bold : {false, true}) {
      RenderOptions options;
      options.bold(bold);
      EncodeOptions encode;
      encode.kind(DataKind::kText);
      std::vector<std::uint8_t> pdf;
      try {
        pdf = ToPdf(Encode(label, encode), options);
      } catch (const Error&) {
        // A character Code 128 does not carry ("€"): the label is drawn from the rest alone.
        continue;
      }
      const std::string file = folder / ("t" + std::to_string(case_number++) + ".pdf");
      WriteAll(file, std::string(pdf.begin(), pdf.end()));
      const std::string text = Shell("pdftotext -q " + Quoted(file) + " -").out;
      EXPECT_EQ(text.substr(0, text.find('\n')), label);
    }
  }
  EXPECT_GE(case_number, 4);
  // EAN-13's digits, in OCR-B, as their three runs: the first outside, then the two halves.
  EncodeOptions ean;
  ean.symbology(Symbology::kEan13);
  const std::vector<std::uint8_t> pdf = ToPdf(Encode("400638133393", ean), {});
  WriteAll(folder / "ean.pdf", std::string(pdf.begin(), pdf.end()));
  const std::string text = Shell("pdftotext -q " + Quoted(folder / "ean.pdf") + " -").out;
  EXPECT_EQ(text.substr(0, text.find('\n')), "4 006381 333931");
  EXPECT_NE(Shell("pdffonts " + Quoted(folder / "ean.pdf")).out.find("+OCRB"), std::string::npos);
}

// Every kind of file qpdf checks finds nothing wrong: plain, labelled, bold, turned, coloured,
// transparent, at high resolution.
TEST(VectorTest, QpdfFindsNothingWrong) {
  STRIPEMARK_NEED_READERS(HaveQpdf(), "qpdf");
  TempFolder folder("stripemark-vector-");
  std::vector<RenderOptions> cases(6);
  cases[1].human_readable(false);
  cases[2].bold(true).rotation(Rotation::k90);
  cases[3].rotation(Rotation::k270).foreground(Colour{0x1F, 0x3A, 0x5C, true});
  cases[4].background(kTransparent).dpi(300);
  cases[5].dpi(100000).module_width(2).human_readable(false);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::uint8_t> pdf = ToPdf(Encode("4006381333931"), cases[i]);
    const std::string file = folder / ("q" + std::to_string(i) + ".pdf");
    WriteAll(file, std::string(pdf.begin(), pdf.end()));
    ExpectQpdfFindsNothing(file);
  }
}

// A label's glyph set is embedded once: the same glyphs make the same subset (and the same file),
// a different set its own, named by its own tag.
TEST(VectorTest, EachGlyphSetHasItsOwnSubset) {
  const auto font_name = [](const std::vector<std::uint8_t>& pdf) {
    const std::string text(pdf.begin(), pdf.end());
    const std::size_t at = text.find("/BaseFont /");
    return at == std::string::npos ? std::string()
                                   : text.substr(at + 11, text.find(' ', at + 11) - at - 11);
  };
  const std::string digits = font_name(ToPdf(Encode("0123456789"), {}));
  const std::string again = font_name(ToPdf(Encode("9876543210"), {}));
  const std::string fewer = font_name(ToPdf(Encode("1234"), {}));
  EXPECT_EQ(digits.size(), std::string("ABCDEF+DejaVuSans").size()) << digits;
  EXPECT_EQ(digits, again);
  EXPECT_NE(digits, fewer);
  EXPECT_EQ(digits.substr(6), fewer.substr(6));
}

}  // namespace
}  // namespace stripemark
