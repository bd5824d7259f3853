// Labels as ZPL in the printer's own commands, read back by a parser of the commands written from
// the ZPL II manual: every field at its dots, its data as the row gives it, its options as the
// layout says; and what the printer's commands cannot draw as a graphic field of its own dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stripemark/label.h"
#include "stripemark/stripemark.h"
#include "support/zpl_commands.h"
#include "support/zpl_reader.h"

namespace stripemark {
namespace {

using testing_support::ReadZplFormat;
using testing_support::ZplField;
using testing_support::ZplFormat;

const std::string kExamples = std::string(STRIPEMARK_SOURCE_DIR) + "/examples/labels/";
constexpr int kDpi = 203;

int Dots(double mm) {
  return static_cast<int>(std::llround(mm * kDpi / 25.4));
}
// The height ^A0 is given for a text of `points`.
int FontDots(double points) {
  return static_cast<int>(std::llround(points * kDpi / 72.0));
}

std::string Native(const Label& label, const LabelData& data, int copies = 1) {
  std::vector<std::uint8_t> bytes;
  AppendNativeLabelZpl(label, data, copies, bytes);
  return {bytes.begin(), bytes.end()};
}

// The GS1 check digit of `digits`: weights 3 and 1 from the right.
char CheckDigit(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
    sum += (digits[i] - '0') * weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The dots the graphic fields of `zpl` print on a label of w x h, each at its ^FO.
std::vector<bool> GraphicDots(const std::string& zpl, int w, int h) {
  std::vector<bool> dots(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
  for (std::size_t at = zpl.find("^GFA,"); at != std::string::npos;
       at = zpl.find("^GFA,", at + 1)) {
    const std::size_t fo = zpl.rfind("^FO", at);
    std::size_t p = fo + 3;
    const int x = testing_support::ZplNumber(zpl, p);
    ++p;
    const int y = testing_support::ZplNumber(zpl, p);
    const testing_support::GraphicField field = testing_support::ReadGraphicField(zpl, at);
    EXPECT_TRUE(field.error.empty()) << field.error;
    for (std::size_t r = 0; r < field.rows.size(); ++r) {
      for (int dot = 0; dot < field.row_bytes * 8; ++dot) {
        const char digit = field.rows[r][static_cast<std::size_t>(dot / 4)];
        const int nibble = digit <= '9' ? digit - '0' : digit - 'A' + 10;
        if (((nibble >> (3 - dot % 4)) & 1) == 0) continue;
        const int u = x + dot, v = y + static_cast<int>(r);
        EXPECT_TRUE(u < w && v < h) << "a dot off the label at " << u << "," << v;
        if (u < w && v < h) dots[static_cast<std::size_t>(v) * w + u] = true;
      }
    }
  }
  return dots;
}

// A field's barcode command: the first whose name begins with 'B' other than ^BY.
const testing_support::ZplCommand* BarcodeOf(const ZplField& field) {
  for (const auto& command : field.commands) {
    if (command.name[0] == 'B' && command.name != "BY") return &command;
  }
  return nullptr;
}

TEST(LabelNativeZplTest, TheGs1LogisticLabelIsItsLayoutFieldByField) {
  const Label label = Label::FromFile(kExamples + "gs1_logistic.toml");
  std::FILE* file = std::fopen((kExamples + "gs1_logistic.csv").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  CsvReader csv(file);
  std::vector<std::string> header, row;
  ASSERT_EQ(csv.Next(header), CsvRecord::kRecord);
  ASSERT_EQ(csv.Next(row), CsvRecord::kRecord);
  std::fclose(file);
  auto value = [&](const std::string& column) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == column) return row[i];
    }
    ADD_FAILURE() << "no column " << column;
    return std::string();
  };
  const LabelData data{header, row, 1, {}};
  const std::string zpl = Native(label, data, 2);
  const ZplFormat format = ReadZplFormat(zpl);
  ASSERT_TRUE(format.error.empty()) << format.error;
  EXPECT_TRUE(format.opened && format.closed);
  EXPECT_EQ(format.width, 812);
  EXPECT_EQ(format.length, 1218);
  EXPECT_EQ(format.charset, 28);
  EXPECT_EQ(format.copies, 2);
  const Bitmap drawn = label.Draw(data);

  const std::vector<ZplField>& fields = format.fields;
  // The elements in the layout's order: text, text, image, line, text, text, line, text, text,
  // line, text, barcode (+ its text), barcode (+ its text), line, text, barcode (+ its text).
  ASSERT_EQ(fields.size(), 19u) << zpl;
  struct TextCase {
    std::size_t field;
    double x, y;  // mm
    std::string text;
    double points;
    bool shrink;
    char justify;
  };
  const std::string gtin = "1" + value("prefix") + value("item");
  const TextCase texts[] = {
      {0, 4, 3, "FROM", 7, false, 'L'},
      {1, 4, 7, value("from_name") + "\n" + value("from_street") + "\n" + value("from_city"), 9,
       true, 'L'},
      {4, 4, 26, "TO", 7, false, 'L'},
      {5, 4, 30,
       value("to_name") + "\n" + value("to_street") + "\n" + value("to_postcode") + " " +
           value("to_city"),
       14, true, 'L'},
      {7, 4, 55, "Carrier: " + value("carrier"), 10, true, 'L'},
      {8, 64, 55, "Order " + value("order"), 10, true, 'R'},
      {10, 4, 64,
       "CONTENT " + gtin + CheckDigit(gtin) + "   COUNT " + value("count") + "\nBATCH " +
           value("batch") + "   BEST BEFORE " + value("best_before"),
       9, true, 'L'},
      {16, 4, 122, "SSCC", 7, false, 'L'},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.text);
    const ZplField& field = fields[c.field];
    EXPECT_EQ(field.x, Dots(c.x));
    EXPECT_EQ(field.y, Dots(c.y));
    EXPECT_EQ(field.Data(), c.text);
    const auto* font = field.Find("A");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->font, "0");
    EXPECT_EQ(font->Param(0), "N");
    if (c.shrink) {
      EXPECT_LE(font->Int(1), FontDots(c.points));
      EXPECT_GE(font->Int(1), FontDots(c.points) / 2);
    } else {
      EXPECT_EQ(font->Int(1), FontDots(c.points));
    }
    const auto* block = field.Find("FB");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Param(3), std::string(1, c.justify));
    EXPECT_EQ(block->Int(1), static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')) + 1);
  }
  // The right-aligned order number's block ends at its box's right edge (64 + 34 mm).
  EXPECT_EQ(fields[8].x + fields[8].Find("FB")->Int(0), Dots(64) + Dots(34));

  // The lines: 3 dots across the label.
  for (const auto& [index, y] : {std::pair{3u, 24}, {6u, 53}, {9u, 62}, {15u, 120}}) {
    const ZplField& line = fields[index];
    EXPECT_EQ(line.x, 0);
    EXPECT_EQ(line.y, Dots(y));
    const auto* box = line.Find("GB");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Int(0), 812);
    EXPECT_EQ(box->Int(1), 3);
    EXPECT_EQ(box->Int(2), 3);
  }

  // The logo: a graphic field of exactly the drawn dots at its place (80, 3 mm).
  const ZplField& logo = fields[2];
  EXPECT_EQ(logo.x, Dots(80));
  EXPECT_EQ(logo.y, Dots(3));
  {
    // Only the logo is a graphic field here.
    EXPECT_EQ(zpl.find("^GFA,"), zpl.rfind("^GFA,"));
    const std::vector<bool> dots = GraphicDots(zpl, 812, 1218);
    long differ = 0, inked = 0;
    for (int y = Dots(3); y < Dots(3) + Dots(18); ++y) {
      for (int x = Dots(80); x < Dots(80) + Dots(18); ++x) {
        const bool black = dots[static_cast<std::size_t>(y) * 812 + x];
        differ += black != drawn.pixel(x, y);
        inked += black;
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 100);
  }

  // The barcodes: GS1-128 of a 3-dot module (0.375 mm), their heights, FNC1 first, their data
  // from the row; the field origin on the drawn label's first bar, each centred in its box.
  const std::string sscc = "0" + value("prefix") + value("serial");
  struct BarcodeCase {
    std::size_t field;
    double box_y, box_height;  // mm
    double height;             // mm
    std::string data;
    std::string label;
  };
  const BarcodeCase barcodes[] = {
      {11, 74, 22, 12, ">;>802" + gtin + CheckDigit(gtin) + "37" + value("count"),
       "(02)" + gtin + CheckDigit(gtin) + "(37)" + value("count")},
      {13, 97, 22, 12, ">;>815" + value("best_before") + "10" + value("batch"),
       "(15)" + value("best_before") + "(10)" + value("batch")},
      {17, 125, 27, 20, ">;>800" + sscc + CheckDigit(sscc), "(00)" + sscc + CheckDigit(sscc)},
  };
  for (const BarcodeCase& c : barcodes) {
    SCOPED_TRACE(c.data);
    const ZplField& field = fields[c.field];
    const auto* by = field.Find("BY");
    const auto* bc = BarcodeOf(field);
    ASSERT_NE(by, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(by->Int(0), 3);
    EXPECT_EQ(bc->name, "BC");
    EXPECT_EQ(bc->Param(0), "N");
    EXPECT_EQ(bc->Int(1), Dots(c.height));
    EXPECT_EQ(bc->Param(2), "N");  // the label is a text field of its own, below
    EXPECT_EQ(bc->Param(5), "A");
    EXPECT_EQ(field.Data(), c.data);
    // The first bar at the origin, white before it; the bars' last dot as far right of the
    // label's centre as the first is left of it.
    EXPECT_TRUE(drawn.pixel(field.x, field.y));
    EXPECT_FALSE(drawn.pixel(field.x - 1, field.y));
    int last = 811;
    while (!drawn.pixel(last, field.y)) --last;
    EXPECT_LE(std::abs((812 - 1 - last) - field.x), 1);
    EXPECT_GE(field.y, Dots(c.box_y));
    EXPECT_LE(field.y + bc->Int(1), Dots(c.box_y) + Dots(c.box_height));
    // Its human-readable text under the bars, centred.
    const ZplField& text = fields[c.field + 1];
    EXPECT_EQ(text.Data(), c.label);
    EXPECT_GT(text.y, field.y + bc->Int(1));
    EXPECT_EQ(text.Find("FB")->Param(3), "C");
  }
}

TEST(LabelNativeZplTest, TheNativeLabelIsAFractionOfTheGraphicOne) {
  const Label label = Label::FromFile(kExamples + "gs1_logistic.toml");
  const std::vector<std::string> header{"prefix", "item",        "count",
                                        "batch",  "best_before", "serial"};
  const std::vector<std::string> row{"0614141", "00017", "48", "L2612A", "270630", "000000417"};
  const LabelData data{header, row, 1, {}};
  std::vector<std::uint8_t> graphic;
  AppendLabelZpl(label.Draw(data), 1, graphic);
  const std::string native = Native(label, data);
  // The logo stays a graphic field; everything else is a few dozen bytes a field.
  EXPECT_LT(native.size() * 10, graphic.size());
}

// Layouts of one element on a label of 400 x 300 dots, and what its field must hold.
struct ElementCase {
  const char* name;
  std::string element;
  std::string command;              // the field's drawing command
  std::vector<std::string> params;  // its parameters from the first, "" for any
  std::string data;                 // the field's data, read back
  std::string by;                   // ^BY's parameters, "" for none
};

constexpr const char* kHead =
    "[label]\nwidth = 400\nheight = 300\ndpi = 203\nunits = \"dots\"\n[[element]]\n";

class LabelNativeElementTest : public testing::TestWithParam<ElementCase> {};

TEST_P(LabelNativeElementTest, ItsFieldIsThePrintersOwnCommand) {
  const ElementCase& c = GetParam();
  const Label label = Label::FromText(kHead + c.element, "case.toml");
  const LabelData data{};
  const std::string zpl = Native(label, data);
  const ZplFormat format = ReadZplFormat(zpl);
  ASSERT_TRUE(format.error.empty()) << format.error << "\n" << zpl;
  ASSERT_FALSE(format.fields.empty()) << zpl;
  const ZplField& field = format.fields.front();
  const testing_support::ZplCommand* command = nullptr;
  for (const auto& one : field.commands) {
    if (one.name == c.command) command = &one;
  }
  ASSERT_NE(command, nullptr) << zpl;
  for (std::size_t i = 0; i < c.params.size(); ++i) {
    if (!c.params[i].empty()) {
      EXPECT_EQ(command->Param(i), c.params[i]) << "parameter " << i;
    }
  }
  if (!c.data.empty()) {
    EXPECT_EQ(field.Data(), c.data);
  }
  if (!c.by.empty()) {
    const auto* by = field.Find("BY");
    ASSERT_NE(by, nullptr);
    std::string params;
    for (const std::string& p : by->params) params += (params.empty() ? "" : ",") + p;
    EXPECT_EQ(params, c.by);
  }
  // The field's origin is a dot the label draws black (the first bar or module, a box's corner,
  // or for text a place inside its box).
  const Bitmap drawn = label.Draw(data);
  if (c.command[0] == 'B' || c.command == "GB") {
    EXPECT_TRUE(drawn.pixel(field.x, field.y)) << field.x << "," << field.y << "\n" << zpl;
  }
  if (c.command == "A") {
    EXPECT_EQ(field.x, 20);
    EXPECT_EQ(field.y, 30);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelNativeElementTest,
    testing::Values(
        ElementCase{"text_left",
                    "type = \"text\"\nx = 20\ny = 30\ntext = \"Left\"\nsize = 10\n",
                    "A",
                    {"N", "28", "28"},
                    "Left",
                    ""},
        ElementCase{"text_centre",
                    "type = \"text\"\nx = 20\ny = 30\nwidth = 200\ntext = \"Mid\"\n"
                    "align = \"centre\"\n",
                    "FB",
                    {"200", "1", "", "C"},
                    "Mid",
                    ""},
        ElementCase{
            "text_right",
            "type = \"text\"\nx = 20\ny = 30\nwidth = 200\ntext = \"R\"\nalign = \"right\"\n",
            "FB",
            {"200", "1", "", "R"},
            "R",
            ""},
        ElementCase{"text_wrapped",
                    "type = \"text\"\nx = 20\ny = 30\nwidth = 120\ntext = \"one two three four "
                    "five six\"\nwrap = true\n",
                    "FB",
                    {"120", "", "", "L"},
                    "",
                    ""},
        ElementCase{"text_90",
                    "type = \"text\"\nx = 20\ny = 30\ntext = \"T\"\nrotation = 90\n",
                    "A",
                    {"R"},
                    "T",
                    ""},
        ElementCase{"text_180",
                    "type = \"text\"\nx = 20\ny = 30\ntext = \"T\"\nrotation = 180\n",
                    "A",
                    {"I"},
                    "T",
                    ""},
        ElementCase{"text_270",
                    "type = \"text\"\nx = 20\ny = 30\ntext = \"T\"\nrotation = 270\n",
                    "A",
                    {"B"},
                    "T",
                    ""},
        ElementCase{"text_escaped",
                    "type = \"text\"\nx = 20\ny = 30\ntext = \"a^b~c_d\\\\e\"\n",
                    "A",
                    {"N"},
                    "a^b~c_d\\e",
                    ""},
        ElementCase{"code128",
                    "type = \"barcode\"\nx = 10\ny = 10\ndata = \"A>b\"\nheight = 60\n",
                    "BC",
                    {"N", "60", "N", "N", "N", "A"},
                    "A><b",
                    "2"},
        ElementCase{"code128_turned",
                    "type = \"barcode\"\nx = 10\ny = 10\ndata = \"AB\"\nheight = 60\n"
                    "rotation = 90\nx_dim = 1\n",
                    "BC",
                    {"R", "60"},
                    "AB",
                    "1"},
        ElementCase{"ean13",
                    "type = \"barcode\"\nsymbology = \"ean13\"\nx = 10\ny = 10\n"
                    "data = \"590123412345\"\nheight = 60\n",
                    "BE",
                    {"N", "60", "Y", "N"},
                    "590123412345",
                    "2"},
        ElementCase{"ean8",
                    "type = \"barcode\"\nsymbology = \"ean8\"\nx = 10\ny = 10\ndata = \"9638507\"\n"
                    "height = 60\nx_dim = 3\n",
                    "B8",
                    {"N", "60", "Y", "N"},
                    "9638507",
                    "3"},
        ElementCase{"upca",
                    "type = \"barcode\"\nsymbology = \"upca\"\nx = 10\ny = 10\n"
                    "data = \"03600029145\"\nheight = 60\n",
                    "BU",
                    {"N", "60", "Y", "N", "Y"},
                    "03600029145",
                    "2"},
        ElementCase{"upce",
                    "type = \"barcode\"\nsymbology = \"upce\"\nx = 10\ny = 10\ndata = \"0123456\"\n"
                    "height = 60\n",
                    "B9",
                    {"N", "60", "Y", "N", "Y"},
                    "",
                    "2"},
        ElementCase{"itf",
                    "type = \"barcode\"\nsymbology = \"itf\"\nx = 10\ny = 10\ndata = \"123456\"\n"
                    "height = 60\n",
                    "B2",
                    {"N", "60", "N", "N", "N"},
                    "123456",
                    ""},
        ElementCase{"code39",
                    "type = \"barcode\"\nsymbology = \"code39\"\nx = 10\ny = 10\n"
                    "data = \"AB-12\"\nheight = 60\n",
                    "B3",
                    {"N", "N", "60", "N", "N"},
                    "AB-12",
                    ""},
        ElementCase{"qr",
                    "type = \"barcode\"\nsymbology = \"qr\"\nx = 10\ny = 10\n"
                    "data = \"HELLO WORLD\"\nx_dim = 4\n",
                    "BQ",
                    {"N", "2", "4", "M"},
                    "MA,HELLO WORLD",
                    ""},
        ElementCase{"datamatrix",
                    "type = \"barcode\"\nsymbology = \"datamatrix\"\nx = 10\ny = 10\n"
                    "data = \"A_B\"\nx_dim = 4\nrotation = 180\n",
                    "BX",
                    {"I", "4", "200", "10", "10", "6", "_"},
                    "A__B",
                    ""},
        ElementCase{"line_down",
                    "type = \"line\"\nx = 40\ny = 10\ny2 = 110\nthickness = 4\n",
                    "GB",
                    {"4", "100", "4"},
                    "",
                    ""},
        ElementCase{"box",
                    "type = \"box\"\nx = 40\ny = 10\nwidth = 100\nheight = 50\nthickness = 5\n",
                    "GB",
                    {"100", "50", "5"},
                    "",
                    ""},
        ElementCase{"box_filled",
                    "type = \"box\"\nx = 40\ny = 10\nwidth = 100\nheight = 50\nfill = true\n",
                    "GB",
                    {"100", "50", "50"},
                    "",
                    ""}),
    [](const testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

TEST(LabelNativeZplTest, ItfAndCode39CarryTheirRatioAndItf14ItsFrame) {
  const Label itf = Label::FromText(std::string(kHead) +
                                        "type = \"barcode\"\nsymbology = \"itf14\"\nx = 10\n"
                                        "y = 10\ndata = \"1540014128876\"\nheight = 60\n",
                                    "case.toml");
  const Bitmap drawn = itf.Draw({});
  const ZplFormat format = ReadZplFormat(Native(itf, {}));
  ASSERT_TRUE(format.error.empty()) << format.error;
  ASSERT_GE(format.fields.size(), 2u);
  const ZplField& bars = format.fields[0];
  EXPECT_EQ(BarcodeOf(bars)->name, "B2");
  EXPECT_EQ(bars.Data(), "15400141288763");
  EXPECT_EQ(bars.Find("BY")->Param(1), "2.5");
  EXPECT_TRUE(drawn.pixel(bars.x, bars.y + 1));
  EXPECT_FALSE(drawn.pixel(bars.x - 1, bars.y + 1));
  // The frame: a box round the bars and their quiet zones, its thickness the bearer's.
  const ZplField& frame = format.fields[1];
  const auto* box = frame.Find("GB");
  ASSERT_NE(box, nullptr);
  EXPECT_LT(frame.x, bars.x);
  EXPECT_LT(frame.y, bars.y);
  EXPECT_EQ(bars.y - frame.y, box->Int(2));
  for (int t = 0; t < box->Int(2); ++t) {
    EXPECT_TRUE(drawn.pixel(frame.x + t, frame.y + box->Int(1) / 2));
    EXPECT_TRUE(drawn.pixel(frame.x + box->Int(0) - 1 - t, frame.y + box->Int(1) / 2));
  }
  EXPECT_FALSE(drawn.pixel(frame.x + box->Int(2), frame.y + box->Int(1) / 2));
}

TEST(LabelNativeZplTest, WhatThePrinterCannotDrawIsAGraphicFieldOfItsDots) {
  // A font the layout names, an EAN add-on, and a turned QR Code.
  const char* cases[] = {
      "type = \"text\"\nx = 20\ny = 30\ntext = \"Named\"\nfont = \"DejaVu Serif\"\n",
      "type = \"barcode\"\nsymbology = \"ean13\"\nx = 10\ny = 10\ndata = \"590123412345 12\"\n"
      "height = 60\n",
      "type = \"barcode\"\nsymbology = \"qr\"\nx = 10\ny = 10\ndata = \"TURNED\"\nx_dim = 3\n"
      "rotation = 90\n",
  };
  for (const char* element : cases) {
    SCOPED_TRACE(element);
    const Label label = Label::FromText(kHead + std::string(element), "case.toml");
    const Bitmap drawn = label.Draw({});
    const std::string zpl = Native(label, {});
    const ZplFormat format = ReadZplFormat(zpl);
    ASSERT_TRUE(format.error.empty()) << format.error;
    ASSERT_EQ(format.fields.size(), 1u) << zpl;
    EXPECT_NE(format.fields[0].Find("GF"), nullptr);
    // Read back, the graphic field is exactly the label's dots.
    const std::vector<bool> dots = GraphicDots(zpl, drawn.width(), drawn.height());
    long differ = 0, inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        differ += drawn.pixel(x, y) != dots[static_cast<std::size_t>(y) * drawn.width() + x];
        inked += drawn.pixel(x, y);
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 50);
  }
}

TEST(LabelNativeZplTest, ARowDrawRefusesIsRefusedAlike) {
  const Label label = Label::FromText(std::string(kHead) +
                                          "type = \"barcode\"\nsymbology = \"ean13\"\nx = 10\n"
                                          "y = 10\ndata = \"{code}\"\nheight = 60\n",
                                      "case.toml");
  const std::vector<std::string> header{"code"};
  const std::vector<std::string> row{"12AB"};
  std::vector<std::uint8_t> out;
  EXPECT_THROW(AppendNativeLabelZpl(label, {header, row, 1, {}}, 1, out), Error);
  EXPECT_TRUE(out.empty());
  EXPECT_THROW(AppendNativeLabelZpl(label, {header, row, 1, {}}, 0, out), Error);
}

}  // namespace
}  // namespace stripemark
