// Labels: layouts refused at their line, fields filled from rows, every element drawn at its place
// on whole dots, CSV records read as the rules of CSV say, and labels as ZPL read back dot for dot.
#include "stripemark/label.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/temp_folder.h"
#include "support/tools.h"
#include "support/zpl_reader.h"

namespace stripemark {
namespace {

using testing_support::TempFolder;
using testing_support::WriteAll;

// A label 400 x 200 dots at 203 dpi, in dots, with the elements given.
constexpr const char* kHead =
    "[label]\n"
    "width = 400\n"
    "height = 200\n"
    "dpi = 203\n"
    "units = \"dots\"\n";

Label Layout(const std::string& elements) {
  return Label::FromText(std::string(kHead) + elements, "test.toml");
}

// The error a layout is refused with; fails the test when it is not refused.
Error Refusal(const std::string& text, const std::filesystem::path& folder = {}) {
  try {
    Label::FromText(text, "test.toml", folder);
  } catch (const Error& error) {
    return error;
  }
  ADD_FAILURE() << "not refused:\n" << text;
  return Error(0, "");
}

struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  long dots = 0;
};

InkBox Ink(const Bitmap& image) {
  InkBox box{image.width(), image.height(), 0, 0, 0};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!image.pixel(x, y)) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
      ++box.dots;
    }
  }
  return box;
}

// True when `label` holds exactly `image` at (x, y) and is white everywhere else.
::testing::AssertionResult HoldsAt(const Bitmap& label, const Bitmap& image, int x, int y) {
  for (int v = 0; v < label.height(); ++v) {
    for (int u = 0; u < label.width(); ++u) {
      const bool inside = u >= x && v >= y && u < x + image.width() && v < y + image.height();
      const bool expected = inside && image.pixel(u - x, v - y);
      if (label.pixel(u, v) != expected) {
        return ::testing::AssertionFailure()
               << "dot (" << u << ", " << v << ") is " << (expected ? "white" : "black");
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return date;
}

TEST(LabelLayoutTest, RefusesWhatCannotBeDrawnAtItsLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* where;  // the file and line the words begin with
    const char* words;
    int number;
  };
  const std::string head = kHead;
  const Case cases[] = {
      {"not TOML", head + "[[element]\n", "test.toml:6", "not TOML", 5},
      {"no [label]", "[[element]]\ntype = \"line\"\n", "test.toml:1",
       "the layout needs its [label] table", 5},
      {"an unknown table", head + "[labels]\n", "test.toml:6", "the table 'labels'", 5},
      {"an unknown element", head + "[[element]]\ntype = \"circle\"\n", "test.toml:7",
       "type = 'circle' is none of text, barcode, line, box and image", 5},
      {"an unknown key",
       head + "[[element]]\ntype = \"box\"\nx = 1\ny = 1\nwidth = 5\n"
              "height = 5\ncolour = \"red\"\n",
       "test.toml:12", "element 1 (box): the key 'colour' is none of", 5},
      {"a unit that is not one",
       head + "[[element]]\ntype = \"line\"\nx = \"3 furlongs\"\ny = 1\nx2 = 9\n", "test.toml:8",
       "'furlongs' is not a unit (mm, in, pt or dots)", 5},
      {"a label's unit that is not one", "[label]\nwidth = 1\nheight = 1\nunits = \"cubits\"\n",
       "test.toml:4", "units = 'cubits' is not a unit", 5},
      {"a box off the label",
       head + "\n[[element]]\ntype = \"box\"\nx = 390\ny = 0\nwidth = 20\nheight = 5\n",
       "test.toml:7", "element 1 (box): it takes dots 390 to 410 across", 5},
      {"a line across and down at once",
       head + "[[element]]\ntype = \"line\"\nx = 1\ny = 1\nx2 = 9\ny2 = 9\n", "test.toml:6",
       "a line runs across (y2 = y) or down (x2 = x)", 5},
      {"a module of no whole dots",
       head + "[[element]]\ntype = \"barcode\"\nx = 0\ny = 0\ndata = \"12\"\nx_dim = \"0.33 mm\"\n",
       "test.toml:11", "x_dim is 2.637", 5},
      {"a symbology not drawn",
       head + "[[element]]\ntype = \"barcode\"\nx = 0\ny = 0\n"
              "data = \"12\"\nsymbology = \"aztec\"\n",
       "test.toml:11",
       "symbology = 'aztec' is none of code128, gs1-128, ean13, ean8, upca, upce, itf14, itf, "
       "code39, qr, gs1-qr, datamatrix and gs1-datamatrix",
       5},
      {"a field not closed",
       head + "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"{name\"\n", "test.toml:10",
       "a '{' without its '}'", 5},
      {"a counter of a bad format",
       head + "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"{n:x}\"\n", "test.toml:10",
       "a counter's format is digits", 5},
      {"an image that cannot be read",
       head + "[[element]]\ntype = \"image\"\nx = 0\ny = 0\nwidth = 9\npath = \"nope.png\"\n",
       "test.toml:11", "cannot read the image", 53},
      {"a font that cannot be found",
       head + "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"a\"\nfont = \"No Such Face\"\n",
       "test.toml:11", "element 1 (text): no font 'No Such Face' can be found", 53},
      {"a font file that is none",
       head + "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"a\"\nfont = \"/nope/x.ttf\"\n",
       "test.toml:11", "no font '/nope/x.ttf' can be found", 53},
      {"a letter the TOML reader tests for whitespace, outside quotes",
       "\xEF\xBA\xBF[label]\nwidth = 1\n", "test.toml:1", "not TOML", 5},
      {"a length longer than a label",
       head + "[[element]]\ntype = \"box\"\nx = 1e300\ny = 0\nwidth = 1\nheight = 1\n",
       "test.toml:8", "x = 1e+300 is longer than a label may be (20000 dots)", 5},
      {"a length of too many digits",
       head + "[[element]]\ntype = \"box\"\nx = \"1" + std::string(400, '0') +
           " mm\"\ny = 0\nwidth = 1\nheight = 1\n",
       "test.toml:8", "is longer than a label may be", 5},
      {"wrapping without a box",
       head + "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"a\"\nwrap = true\n",
       "test.toml:6", "wrap, shrink and align need the box's width", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Error error = Refusal(c.text);
    const std::string what = error.what();
    EXPECT_EQ(what.rfind(std::string(c.where) + ":", 0), 0u) << what;
    EXPECT_NE(what.find(c.words), std::string::npos) << what;
    EXPECT_EQ(error.number(), c.number) << what;
    EXPECT_EQ(error.cause(), Cause::kBadLayout) << what;
  }
}

TEST(LabelLayoutTest, AFieldNamingNoColumnIsRefusedAtItsLine) {
  const Label label = Layout(
      "[[element]]\ntype = \"text\"\nx = 0\ny = 0\ntext = \"{name}\"\n\n"
      "[[element]]\ntype = \"barcode\"\nx = 0\ny = 40\ndata = \"{sscc:0,prefix,n:7}\"\n");
  EXPECT_EQ(label.columns(), (std::vector<std::string>{"name", "prefix"}));
  const std::vector<std::string> both = {"prefix", "name"};
  EXPECT_NO_THROW(label.Check(both));
  const std::vector<std::string> no_prefix = {"name", "city"};
  try {
    label.Check(no_prefix);
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.cause(), Cause::kBadLayout);
    EXPECT_EQ(std::string(error.what()),
              "test.toml:12: element 2 (barcode): the field {prefix} names no column of the CSV "
              "('name', 'city')");
  }
}

TEST(LabelLayoutTest, SizesInEveryUnitLandOnWholeDots) {
  const Label label = Label::FromText(
      "[label]\nwidth = \"4 in\"\nheight = \"152.4mm\"\ndpi = 203\n"
      "[[element]]\ntype = \"box\"\nx = \"72pt\"\ny = 10\nwidth = \"10 dots\"\nheight = \"0.1 "
      "in\"\n"
      "fill = true\n",
      "units.toml");
  EXPECT_EQ(label.width(), 812);
  EXPECT_EQ(label.height(), 1218);
  EXPECT_EQ(label.dpi(), 203);
  const Bitmap drawn = label.Draw({});
  const InkBox ink = Ink(drawn);
  // 72 pt is an inch (203 dots); 10 mm is 79.9 dots; 0.1 in is 20.3.
  EXPECT_EQ(ink.left, 203);
  EXPECT_EQ(ink.top, 80);
  EXPECT_EQ(ink.right - ink.left, 10);
  EXPECT_EQ(ink.bottom - ink.top, 20);
  EXPECT_EQ(ink.dots, 200);
  EXPECT_EQ(drawn.dpi(), 203);
}

// Each field's text, drawn as the data of a Code 128 symbol of text: the label must hold exactly
// the symbol of the text expected, at the element's place.
TEST(LabelFieldsTest, ColumnsCountersDatesAndGs1KeysFillTheData) {
  struct Case {
    const char* field;
    const char* expected;
  };
  const Case cases[] = {
      {"{city}-{zip}", "Leeds-LS1"},
      {"no {n}", "no 42"},
      {"{n:06}", "000042"},
      {"{today:%d.%m.%Y}", "09.03.2027"},
      {"{today}", "2027-03-09"},
      {"{{braces}}", "{braces}"},
      // The GS1 examples: SSCC 1 0614141 123456789 takes 7; GTIN 0614141 99999 takes 6.
      {"{sscc:1,prefix,serial}", "106141411234567897"},
      {"{gtin:prefix,99999}", "0614141999996"},
      {"{gtin:0,prefix,n:05}", "00614141000425"},
      {"{empty}|", "|"},
  };
  const std::vector<std::string> columns = {"city", "zip", "prefix", "serial", "empty"};
  const std::vector<std::string> values = {"Leeds", "LS1", "0614141", "123456789", ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const Label label = Layout(
        "[[element]]\ntype = \"barcode\"\nx = 7\ny = 9\nkind = \"text\"\n"
        "human_readable = false\nheight = 20\ndata = \"" +
        std::string(c.field) + "\"\n");
    const Bitmap drawn = label.Draw({columns, values, 42, Date(2027, 3, 9)});
    const Bitmap symbol = Render(Encode(c.expected, EncodeOptions().kind(DataKind::kText)),
                                 RenderOptions().human_readable(false).bar_height(20).dpi(203));
    EXPECT_TRUE(HoldsAt(drawn, symbol, 7, 9));
  }
}

TEST(LabelFieldsTest, AGs1KeyOfTheWrongLengthRefusesTheRowNamingItsColumn) {
  const Label label = Layout(
      "[[element]]\ntype = \"barcode\"\nx = 0\ny = 0\nsymbology = \"gs1-128\"\n"
      "data = \"(00){sscc:0,prefix,serial}\"\n");
  const std::vector<std::string> columns = {"prefix", "serial"};
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{"0614141", "12345678"}, {"0614141", "12345678x"}}) {
    try {
      label.Draw({columns, values, 1, {}});
      ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
      EXPECT_EQ(error.cause(), Cause::kBadRow);
      EXPECT_EQ(std::string(error.what())
                    .rfind("test.toml:6: element 1 (barcode), of the columns 'prefix' and "
                           "'serial': ",
                           0),
                0u)
          << error.what();
    }
  }
}

TEST(LabelBarcodeTest, PlacedByItsTopLeftOrCentredInItsBox) {
  const EncodeOptions gs1 = EncodeOptions().kind(DataKind::kGs1);
  const RenderOptions options = RenderOptions().module_width(2).bar_height(40).dpi(203);
  const Bitmap symbol = Render(Encode("(00)106141411234567897", gs1), options);
  const std::string element =
      "[[element]]\ntype = \"barcode\"\nsymbology = \"gs1-128\"\nx_dim = 2\nheight = 40\n"
      "data = \"(00)106141411234567897\"\n";
  EXPECT_TRUE(HoldsAt(Layout(element + "x = 11\ny = 13\n").Draw({}), symbol, 11, 13));
  // Centred: the box's spare dots split, the odd one to the right and below.
  const Bitmap centred =
      Layout(element + "x = 10\ny = 20\nbox_width = 390\nbox_height = 101\n").Draw({});
  EXPECT_TRUE(
      HoldsAt(centred, symbol, 10 + (390 - symbol.width()) / 2, 20 + (101 - symbol.height()) / 2));
  // Too wide for the box, or off the label: the row is refused.
  for (const std::string& place : {std::string("x = 0\ny = 0\nbox_width = 100\nbox_height = 100\n"),
                                   std::string("x = 300\ny = 0\n")}) {
    try {
      Layout(element + place).Draw({});
      ADD_FAILURE() << place;
    } catch (const Error& error) {
      EXPECT_EQ(error.cause(), Cause::kBadRow) << error.what();
    }
  }
  // Data the symbology refuses keeps its number and cause, its words led by the element.
  try {
    Layout("[[element]]\ntype = \"barcode\"\nx = 0\ny = 0\nkind = \"digits\"\ndata = \"12a\"\n")
        .Draw({});
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.cause(), Cause::kNotADigit);
    EXPECT_EQ(std::string(error.what()).rfind("test.toml:6: element 1 (barcode): ", 0), 0u)
        << error.what();
  }
}

// Every symbology the command names draws in a label what Render draws of it, at its place.
TEST(LabelBarcodeTest, EverySymbologyDrawsAsRenderDrawsIt) {
  for (const SymbologyName& name : kSymbologyNames) {
    SCOPED_TRACE(std::string(name.name));
    const bool code128 = name.symbology == Symbology::kCode128 && !name.gs1;
    const EncodeOptions encoding = EncodeOptions()
                                       .symbology(name.symbology)
                                       .kind(name.gs1  ? DataKind::kGs1
                                             : code128 ? DataKind::kText
                                                       : DataKind::kDigits);
    const RenderOptions options = RenderOptions().module_width(1).bar_height(40).dpi(203);
    const Bitmap symbol = Render(Encode(name.example, encoding), options);
    const Bitmap label = Layout("[[element]]\ntype = \"barcode\"\nsymbology = \"" +
                                std::string(name.name) + "\"\nx_dim = 1\nheight = 40\ndata = \"" +
                                std::string(name.example) + "\"\nx = 7\ny = 9\n")
                             .Draw({});
    EXPECT_TRUE(HoldsAt(label, symbol, 7, 9));
  }
  // The data's kind is code128's to choose alone.
  const Error error = Refusal(std::string(kHead) +
                              "[[element]]\ntype = \"barcode\"\nsymbology = \"ean13\"\n"
                              "kind = \"text\"\nx = 0\ny = 0\ndata = \"400638133393\"\n");
  EXPECT_NE(std::string(error.what()).find("kind is for code128 (ean13 reads its own data)"),
            std::string::npos)
      << error.what();
}

TEST(LabelTextTest, TheInkLiesInItsBoxAsAligned) {
  for (const char* align : {"left", "centre", "right"}) {
    SCOPED_TRACE(align);
    const Label label = Layout(
        "[[element]]\ntype = \"text\"\nx = 50\ny = 30\nwidth = 300\n"
        "height = 60\nsize = 12\ntext = \"Hamburg {n}\"\nalign = \"" +
        std::string(align) + "\"\n");
    const InkBox ink = Ink(label.Draw({{}, {}, 7, {}}));
    ASSERT_GT(ink.dots, 0);
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.right, 350);
    EXPECT_GE(ink.top, 30);
    EXPECT_LE(ink.bottom, 90);
    const std::string which = align;
    const int expected_left = which == "left"    ? 50
                              : which == "right" ? 350 - (ink.right - ink.left)
                                                 : 50 + (300 - (ink.right - ink.left)) / 2;
    EXPECT_EQ(ink.left, expected_left);
  }
}

TEST(LabelTextTest, WrapsToLinesAndShrinksToFitWhenAsked) {
  const std::string text = "text = \"Unit 4, Riverside Industrial Estate, Long Lane\"\n";
  const std::string box = "[[element]]\ntype = \"text\"\nx = 10\ny = 10\nwidth = 200\nsize = 10\n";
  const InkBox one_line = Ink(Layout(box + "text = \"Unit 4\"\n").Draw({}));
  const InkBox wrapped = Ink(Layout(box + text + "wrap = true\n").Draw({}));
  EXPECT_LE(wrapped.right, 210);
  EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (one_line.bottom - one_line.top));
  // Unwrapped it is too wide for the box: refused, unless it may shrink.
  try {
    Layout(box + text).Draw({});
    ADD_FAILURE() << "not refused";
  } catch (const Error& error) {
    EXPECT_EQ(error.cause(), Cause::kBadRow);
    EXPECT_NE(std::string(error.what()).find("does not fit its box"), std::string::npos);
  }
  const InkBox shrunk = Ink(Layout(box + text + "shrink = true\n").Draw({}));
  EXPECT_GE(shrunk.left, 10);
  EXPECT_LE(shrunk.right, 210);
  EXPECT_LT(shrunk.bottom - shrunk.top, one_line.bottom - one_line.top + 1);
}

TEST(LabelTextTest, AFontByNameOrByFileAndInBold) {
  const std::string element = "[[element]]\ntype = \"text\"\nx = 5\ny = 5\ntext = \"SSCC 0123\"\n";
  const std::vector<std::uint8_t> sans = ToPng(Layout(element).Draw({}));
  const std::vector<std::uint8_t> bold = ToPng(Layout(element + "bold = true\n").Draw({}));
  const std::vector<std::uint8_t> ocr_b = ToPng(Layout(element + "font = \"OCR B\"\n").Draw({}));
  const std::vector<std::uint8_t> ocr_b_file =
      ToPng(Layout(element + "font = \"/usr/share/fonts/opentype/ocr-b/OCRB.otf\"\n").Draw({}));
  EXPECT_NE(sans, bold);
  EXPECT_NE(sans, ocr_b);
  EXPECT_EQ(ocr_b, ocr_b_file);
}

// Text beyond ASCII reads the same written as itself or escaped, wherever it stands: after a
// line-ending backslash of a multi-line string too (where the TOML reader tests it for whitespace).
TEST(LabelTextTest, LettersBeyondAsciiReadAsWritten) {
  const std::string element = "[[element]]\ntype = \"barcode\"\nx = 2\ny = 2\nkind = \"text\"\n";
  const Bitmap escaped = Layout(element + "data = \"Z\\u00FCrich \\u00E9t\\u00E9\"\n").Draw({});
  for (const std::string& data : {std::string("data = \"Zürich été\"\n"),
                                  std::string("data = \"\"\"Zürich \\\n   été\"\"\"\n"),
                                  std::string("data = 'Zürich été'\n")}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(ToPng(Layout(element + data).Draw({})), ToPng(escaped));
  }
  // Beyond ASCII outside a string: refused as TOML, not read.
  const Error error = Refusal(std::string(kHead) + "é = 1\n");
  EXPECT_NE(std::string(error.what()).find("test.toml:6: not TOML"), std::string::npos)
      << error.what();
}

TEST(LabelTextTest, AQuarterTurnTurnsTheBoxAboutItsTopLeft) {
  const std::string element =
      "[[element]]\ntype = \"text\"\nx = 20\ny = 10\nwidth = 150\nheight = 40\n"
      "text = \"Turned 90\"\n";
  const Bitmap flat = Layout(element).Draw({});
  for (const int turn : {90, 180, 270}) {
    SCOPED_TRACE(turn);
    const Bitmap turned = Layout(element + "rotation = " + std::to_string(turn) + "\n").Draw({});
    long mismatches = 0;
    long black = 0;
    for (int v = 0; v < 40; ++v) {
      for (int u = 0; u < 150; ++u) {
        const bool dot = flat.pixel(20 + u, 10 + v);
        black += dot;
        int x = 0, y = 0;
        if (turn == 90) x = 20 + (40 - 1 - v), y = 10 + u;
        if (turn == 180) x = 20 + (150 - 1 - u), y = 10 + (40 - 1 - v);
        if (turn == 270) x = 20 + v, y = 10 + (150 - 1 - u);
        mismatches += turned.pixel(x, y) != dot;
      }
    }
    EXPECT_GT(black, 100);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(Ink(turned).dots, black);
  }
}

TEST(LabelShapesTest, LinesAndBoxesFillTheirDots) {
  struct Case {
    const char* element;
    InkBox ink;
  };
  const Case cases[] = {
      {"type = \"line\"\nx = 10\ny = 20\nx2 = 110\nthickness = 3\n", {10, 20, 110, 23, 300}},
      {"type = \"line\"\nx = 30\ny = 120\ny2 = 20\nthickness = 2\n", {30, 20, 32, 120, 200}},
      {"type = \"box\"\nx = 5\ny = 6\nwidth = 50\nheight = 40\nfill = true\n",
       {5, 6, 55, 46, 2000}},
      // A border of 4 dots inside the box: 50 x 40 less 42 x 32.
      {"type = \"box\"\nx = 5\ny = 6\nwidth = 50\nheight = 40\nthickness = 4\n",
       {5, 6, 55, 46, 2000 - 42 * 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const InkBox ink = Ink(Layout(std::string("[[element]]\n") + c.element).Draw({}));
    EXPECT_EQ(ink.left, c.ink.left);
    EXPECT_EQ(ink.top, c.ink.top);
    EXPECT_EQ(ink.right, c.ink.right);
    EXPECT_EQ(ink.bottom, c.ink.bottom);
    EXPECT_EQ(ink.dots, c.ink.dots);
  }
}

TEST(LabelImageTest, APngIsScaledAndThresholded) {
  const TempFolder folder("label_test.");
  // A 4 x 2 picture: black, white, dark grey, light grey on top; white, black, ... below.
  Bitmap picture(4, 2);
  for (int x = 0; x < 4; ++x) picture.set_pixel(x, x % 2, true);
  const std::vector<std::uint8_t> png = ToPng(picture);
  WriteAll(folder / "logo.png", std::string(png.begin(), png.end()));
  const std::string element = "[[element]]\ntype = \"image\"\nx = 3\ny = 4\npath = \"logo.png\"\n";
  const Label same =
      Label::FromText(std::string(kHead) + element + "width = 4\n", "test.toml", folder.path());
  EXPECT_TRUE(HoldsAt(same.Draw({}), picture, 3, 4));
  // Twice the size, its height from its proportions: each pixel two by two dots.
  const Label twice =
      Label::FromText(std::string(kHead) + element + "width = 8\n", "test.toml", folder.path());
  Bitmap doubled(8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) doubled.set_pixel(x, y, picture.pixel(x / 2, y / 2));
  }
  EXPECT_TRUE(HoldsAt(twice.Draw({}), doubled, 3, 4));
  // Not a PNG at all: refused with the layout.
  WriteAll(folder / "bad.png", "GIF89a");
  const Error error = Refusal(std::string(kHead) +
                                  "[[element]]\ntype = \"image\"\nx = 0\ny = 0\nwidth = 4\n"
                                  "path = \"bad.png\"\n",
                              folder.path());
  EXPECT_EQ(error.number(), 53);
  EXPECT_NE(std::string(error.what()).find("test.toml:11: element 1 (image): cannot read"),
            std::string::npos)
      << error.what();
}

TEST(LabelDrawTest, ManyThreadsDrawWhatOneDraws) {
  const Label label = Layout(
      "[[element]]\ntype = \"text\"\nx = 5\ny = 5\ntext = \"Parcel {n:04}\"\nsize = 14\n"
      "[[element]]\ntype = \"barcode\"\nx = 5\ny = 60\ndata = \"{n:06}\"\nkind = \"digits\"\n");
  std::vector<std::vector<std::uint8_t>> alone;
  for (int n = 0; n < 16; ++n) alone.push_back(ToPng(label.Draw({{}, {}, n, {}})));
  std::vector<std::vector<std::uint8_t>> together(16);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int n = t; n < 16; n += 4)
          together[static_cast<std::size_t>(n)] = ToPng(label.Draw({{}, {}, n, {}}));
      });
    }
  }
  EXPECT_EQ(together, alone);
  EXPECT_NE(alone[0], alone[1]);
}

TEST(LabelZplTest, AWholeLabelIsBandsOfGraphicFieldsWithinZplsLimit) {
  // 4 x 6 in at 203 dpi: 102 bytes a row, 124,236 bytes in all, more than one field may hold.
  const Label label = Label::FromText(
      "[label]\nwidth = \"4 in\"\nheight = \"6 in\"\ndpi = 203\n"
      "[[element]]\ntype = \"text\"\nx = 5\ny = 5\ntext = \"To: {n}\"\nsize = 30\n"
      "[[element]]\ntype = \"box\"\nx = 1\ny = 1\nwidth = 100\nheight = 150\nthickness = 1\n"
      "[[element]]\ntype = \"barcode\"\nx = 10\ny = 100\nx_dim = \"3 dots\"\ndata = \"{n:018}\"\n",
      "big.toml");
  const Bitmap drawn = label.Draw({{}, {}, 12345, {}});
  std::vector<std::uint8_t> bytes;
  AppendLabelZpl(drawn, 3, bytes);
  const std::string zpl(bytes.begin(), bytes.end());
  const testing_support::ZplLabel read = testing_support::ReadZplLabel(zpl);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.end, zpl.size() - 1);  // the last line end
  EXPECT_EQ(read.width, 812);
  EXPECT_EQ(read.length, 1218);
  EXPECT_EQ(read.copies, 3);
  EXPECT_GE(read.fields, 2);
  EXPECT_LE(read.largest_field, kMaxZplFieldBytes);
  long wrong = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) wrong += read.Printed(x, y) != drawn.pixel(x, y);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(LabelPdfTest, PagesMadeOnManyThreadsAreThePagesOfTheLabels) {
  const Label label = Layout(
      "[[element]]\ntype = \"text\"\nx = 5\ny = 5\ntext = \"Parcel {n:04}\"\nsize = 14\n"
      "[[element]]\ntype = \"box\"\nx = 1\ny = 1\nwidth = 397\nheight = 198\nthickness = 2\n"
      "[[element]]\ntype = \"barcode\"\nx = 5\ny = 60\ndata = \"{n:06}\"\nkind = "
      "\"digits\"\n");
  constexpr int kLabels = 8;
  std::vector<Bitmap> drawn;
  for (int n = 0; n < kLabels; ++n) drawn.push_back(label.Draw({{}, {}, n, {}}));
  const auto pdf_of = [](const std::function<void(LabelFileWriter&)>& add) {
    std::string bytes;
    LabelFileWriter writer(
        [&](std::span<const std::uint8_t> piece) { bytes.append(piece.begin(), piece.end()); },
        Format::kPdf);
    add(writer);
    writer.Finish();
    return bytes;
  };
  const std::string from_labels = pdf_of([&](LabelFileWriter& writer) {
    for (const Bitmap& image : drawn) writer.Add(image);
  });
  std::vector<std::optional<LabelPdfPage>> pages(kLabels);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t n = t; n < kLabels; n += 4) pages[n].emplace(drawn[n]);
      });
    }
  }
  const std::string from_pages = pdf_of([&](LabelFileWriter& writer) {
    for (const auto& page : pages) writer.Add(*page);
  });
  EXPECT_EQ(from_pages, from_labels);
  // A page goes into a PDF only, and a page is of a label of some dots.
  LabelFileWriter zpl([](std::span<const std::uint8_t>) {}, Format::kZpl);
  EXPECT_THROW(zpl.Add(*pages[0]), Error);
  EXPECT_THROW(LabelPdfPage{Bitmap()}, Error);

  // Each page shows exactly the label's dots.
  STRIPEMARK_NEED_READERS(testing_support::Shell("command -v pdftoppm").status == 0, "pdftoppm");
  {
    const TempFolder folder("label_pdf");
    const std::string pdf = folder.path() + "/labels.pdf";
    WriteAll(pdf, from_pages);
    for (const int n : {0, kLabels - 1}) {
      const std::string page = std::to_string(n + 1);
      const testing_support::ShellRun shown =
          testing_support::Shell("pdftoppm -mono -r 203 -f " + page + " -l " + page +
                                 " -singlefile " + testing_support::Quoted(pdf));
      testing_support::Pbm pbm;
      ASSERT_TRUE(testing_support::ParsePbm(shown.out, pbm)) << "page " << page;
      const Bitmap& image = drawn[static_cast<std::size_t>(n)];
      ASSERT_EQ(pbm.width, image.width());
      ASSERT_EQ(pbm.height, image.height());
      long wrong = 0;
      for (int y = 0; y < pbm.height; ++y) {
        for (int x = 0; x < pbm.width; ++x) wrong += pbm.Black(x, y) != image.pixel(x, y);
      }
      EXPECT_EQ(wrong, 0) << "page " << page;
    }
  }
}

// CSV records from bytes.
std::vector<std::vector<std::string>> Records(const std::string& input, char delimiter = ',') {
  std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  CsvReader reader(in, delimiter);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  while (reader.Next(fields) == CsvRecord::kRecord) records.push_back(fields);
  std::fclose(in);
  return records;
}

TEST(CsvReaderTest, ReadsRecordsAsCsvWritesThem) {
  using R = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string input;
    char delimiter;
    R records;
  };
  const Case cases[] = {
      {"plain, LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"CRLF, no end", "a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\n",
       ',',
       {{"a", "b"}}},
      {"quotes around commas, line ends and quotes",
       "name,addr\n\"Smith, J\",\"1 High St\nLeeds\"\n\"say \"\"hi\"\"\",\n",
       ',',
       {{"name", "addr"}, {"Smith, J", "1 High St\nLeeds"}, {"say \"hi\"", ""}}},
      {"empty fields", ",,\n", ',', {{"", "", ""}}},
      {"blank lines skipped", "a\n\n\r\nb\n", ',', {{"a"}, {"b"}}},
      {"another delimiter", "a;b,c\n", ';', {{"a", "b,c"}}},
      {"UTF-8", "Zürich,東京\n", ',', {{"Zürich", "東京"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records(c.input, c.delimiter), c.records);
  }
}

TEST(CsvReaderTest, RefusesMalformedInputNamingItsLine) {
  struct Case {
    std::string input;
    const char* words;
  };
  const Case cases[] = {
      {"a,b\nx\"y\",z\n", "CSV line 2: field 1 has a quote inside without quotes around the field"},
      {"a\n\"ab\"c\n", "CSV line 2: field 1 has text after its closing quote"},
      {"a\nb\n\"open\n,\n", "CSV line 3: a quoted field is not closed"},
      {"a\n\xFF\n", "CSV line 2: field 1 is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    try {
      Records(c.input);
      ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
      EXPECT_EQ(error.cause(), Cause::kBadCsv);
      EXPECT_EQ(std::string(error.what()), c.words);
    }
  }
}

// ---- The examples' texts, each drawn alone: its ink inside its box, aligned as it says ----------

// A length of a layout: a number in `units`, or "N unit".
double LengthInDots(std::string value, const std::string& units, int dpi) {
  if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
  std::size_t end = 0;
  const double number = std::stod(value, &end);
  std::string unit = value.substr(end);
  unit.erase(0, unit.find_first_not_of(' '));
  if (unit.empty()) unit = units;
  if (unit == "mm") return number * dpi / 25.4;
  if (unit == "in") return number * dpi;
  if (unit == "pt") return number * dpi / 72.0;
  EXPECT_EQ(unit, "dots") << value;
  return number;
}

// The value of `key = value` in a block of a layout's lines; empty when it has none.
std::string ValueOf(const std::string& block, const std::string& key) {
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t end = std::min(block.find('\n', at), block.size());
    const std::string line = block.substr(at, end - at);
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    at = end + 1;
  }
  return {};
}

TEST(LabelExamplesTest, EveryTextsInkLiesInItsBoxAlignedAsItSays) {
  const std::string folder = std::string(STRIPEMARK_SOURCE_DIR) + "/examples/labels/";
  const std::pair<const char*, const char*> examples[] = {{"gs1_logistic", "gs1_logistic"},
                                                          {"gs1_logistic_a6", "gs1_logistic"},
                                                          {"product", "product"},
                                                          {"shelf", "shelf"}};
  for (const auto& [name, rows_of] : examples) {
    SCOPED_TRACE(name);
    const std::string layout = testing_support::ReadAll(folder + name + ".toml");
    std::FILE* in = std::fopen((folder + rows_of + ".csv").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<std::string> header, row;
    CsvReader csv(in);
    ASSERT_EQ(csv.Next(header), CsvRecord::kRecord);
    ASSERT_EQ(csv.Next(row), CsvRecord::kRecord);
    std::fclose(in);
    const std::size_t first = layout.find("[[element]]");
    const std::string head = layout.substr(0, first);
    const std::string units = ValueOf(head, "units").empty() ? "\"mm\"" : ValueOf(head, "units");
    const int dpi = std::stoi(ValueOf(head, "dpi"));
    const auto dots = [&](const std::string& value) {
      return LengthInDots(value, units.substr(1, units.size() - 2), dpi);
    };
    int texts = 0;
    for (std::size_t at = first; at != std::string::npos;) {
      const std::size_t next = layout.find("[[element]]", at + 1);
      const std::string block = layout.substr(at, next == std::string::npos ? next : next - at);
      at = next;
      if (ValueOf(block, "type") != "\"text\"" || !ValueOf(block, "rotation").empty()) continue;
      ++texts;
      SCOPED_TRACE(block);
      const Label alone = Label::FromText(head + block, std::string(name) + ".toml", folder);
      const Bitmap label = alone.Draw(LabelData{header, row, 1, Today()});
      const InkBox ink = Ink(label);
      ASSERT_GT(ink.dots, 0);
      const double x = dots(ValueOf(block, "x")), y = dots(ValueOf(block, "y"));
      // The letters' side bearings: a tenth of the size, at most.
      const double bearing = dots(ValueOf(block, "size") + " pt") / 10 + 1;
      EXPECT_GE(ink.top, y - 1);
      if (!ValueOf(block, "height").empty()) {
        EXPECT_LE(ink.bottom, y + dots(ValueOf(block, "height")) + 1);
      }
      const std::string align = ValueOf(block, "align");
      const double right =
          ValueOf(block, "width").empty() ? label.width() : x + dots(ValueOf(block, "width"));
      EXPECT_GE(ink.left, x - 1);
      EXPECT_LE(ink.right, right + 1);
      if (align.empty() || align == "\"left\"") {
        EXPECT_LE(ink.left, x + bearing);
      } else if (align == "\"right\"") {
        EXPECT_GE(ink.right, right - bearing);
      } else {
        EXPECT_NEAR((ink.left + ink.right) / 2.0, (x + right) / 2.0, bearing);
      }
    }
    EXPECT_GE(texts, 2);
  }
}

}  // namespace
}  // namespace stripemark
