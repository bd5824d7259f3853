// ZPL labels, read back by the tests' reader of ^GF (support/zpl_reader.h, written from the ZPL
// II manual's description). The field must be exactly the image drawn, dot for dot.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/zpl_reader.h"

namespace stripemark {
namespace {

using testing_support::Label;

Label Read(const std::vector<std::uint8_t>& bytes) {
  return testing_support::ReadZpl(bytes);
}

// The dots of the rows read, as the image's pixels: true for a printed dot; false when a dot past
// the image's width (in the last byte of a row) is printed.
bool SameDots(const Label& label, const Bitmap& image, std::string& why) {
  if (label.rows.size() != static_cast<size_t>(image.height())) {
    why = std::to_string(label.rows.size()) + " rows for " + std::to_string(image.height());
    return false;
  }
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < label.row_bytes * 8; ++x) {
      const bool printed = testing_support::ZplPrinted(label, x, y);
      const bool black = x < image.width() && image.pixel(x, y);
      if (printed != black) {
        why = "dot (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return false;
      }
    }
  }
  return true;
}

void ExpectExactly(const Bitmap& image, const std::string& name) {
  SCOPED_TRACE(name);
  const Label label = Read(ToZpl(image));
  ASSERT_EQ(label.error, "");
  EXPECT_EQ(label.print_width, image.width());
  EXPECT_EQ(label.length, image.height());
  EXPECT_EQ(label.row_bytes, (image.width() + 7) / 8);
  EXPECT_EQ(label.field, label.row_bytes * image.height());
  EXPECT_EQ(label.bytes, label.field);  // ASCII: b matches c
  std::string why;
  EXPECT_TRUE(SameDots(label, image, why)) << why;
}

TEST(ZplTest, TheGraphicFieldIsExactlyTheImageDrawn) {
  for (const char* digits : {"12", "0123456789", "4006381333931", "01234567890123456789"}) {
    for (const int module_width : {1, 2, 3}) {
      for (const Rotation rotation : {Rotation::k0, Rotation::k90}) {
        for (const int dpi : {203, 300, 600}) {
          RenderOptions options;
          options.module_width(module_width);
          options.rotation(rotation);
          options.dpi(dpi);
          ExpectExactly(Render(Encode(digits), options),
                        std::string(digits) + " width " + std::to_string(module_width) + " dpi " +
                            std::to_string(dpi) + (rotation == Rotation::k90 ? " turned" : ""));
        }
      }
    }
  }
}

TEST(ZplTest, EveryKindOfRowIsCompressedAndReadBack) {
  // Rows of every shape the compression treats apart: blank, all printed (a whole byte and not),
  // runs past 20 and past 400 digits, fills starting at an odd digit, noise, and repeated rows.
  std::mt19937 random(17);
  for (const int width : {1, 7, 8, 9, 16, 33, 160, 1601, 3300}) {
    Bitmap image(width, 12);
    for (int x = 0; x < width; ++x) image.set_pixel(x, 1, true);           // all printed
    for (int x = 0; x < width; ++x) image.set_pixel(x, 2, x < width / 2);  // half
    for (int x = 0; x < width; ++x) image.set_pixel(x, 3, x % 9 == 0);     // sparse
    for (int x = 0; x < width; ++x) image.set_pixel(x, 4, x >= 4);         // odd fill start
    for (int x = 0; x < width; ++x) image.set_pixel(x, 5, x >= 4 && x < width - 4);
    for (int x = 0; x < width; ++x) image.set_pixel(x, 6, random() % 2 == 0);  // noise
    for (int x = 0; x < width; ++x) image.set_pixel(x, 7, image.pixel(x, 6));  // repeated
    for (int x = 0; x < width; ++x) image.set_pixel(x, 9, x < 4);              // fill from a byte
    for (int x = 0; x < width; ++x) image.set_pixel(x, 11, x % 4 != 3);
    ExpectExactly(image, "width " + std::to_string(width));
  }
}

TEST(ZplTest, StatesThePrintersResolution) {
  for (const auto& [dpi, stated] :
       {std::pair{203, "8 dots per mm (203 dpi)"}, std::pair{300, "12 dots per mm (300 dpi)"},
        std::pair{600, "24 dots per mm (600 dpi)"}, std::pair{0, "8 dots per mm (203 dpi)"}}) {
    RenderOptions options;
    options.dpi(dpi);
    const Label label = Read(ToZpl(Render(Encode("1234"), options)));
    EXPECT_NE(label.comment.find(stated), std::string::npos) << label.comment;
  }
}

TEST(ZplTest, RefusesWhatZplCannotHold) {
  try {
    ToZpl(Bitmap());
    FAIL() << "an empty image was written";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 5);
  }
  // ZPL's graphic field holds at most 99,999 bytes: 800 dots (100 bytes) by 1000 rows does not.
  EXPECT_NO_THROW(ToZpl(Bitmap(800, 999)));
  try {
    ToZpl(Bitmap(800, 1000));
    FAIL() << "an image over ZPL's limit was written";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 6);
    EXPECT_EQ(error.cause(), Cause::kTooLarge);
    // The size asked, the limit and what to change.
    EXPECT_STREQ(error.what(),
                 "the image of 800 x 1000 dots takes 100000 bytes of graphic field, more than "
                 "ZPL's 99999 (799992 dots, a row's width taken up to a multiple of 8): draw it "
                 "with narrower modules, lower bars, a lower resolution or less data");
  }
}

TEST(ZplTest, DrawAndSaveFollowTheFormat) {
  RenderOptions options;
  options.dpi(300);
  const std::vector<std::uint8_t> drawn = Draw("0123456789", {}, options, Format::kZpl);
  EXPECT_EQ(drawn, ToZpl(Render(Encode("0123456789"), options)));
  EXPECT_EQ(FormatOf("label.ZPL"), Format::kZpl);
  EXPECT_EQ(FormatOf("label.pdf"), Format::kPdf);
  EXPECT_EQ(FormatOf("label.eps"), Format::kEps);
}

}  // namespace
}  // namespace stripemark
