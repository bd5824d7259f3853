// The drawings of the linear symbologies beside Code 128, measured on their images: EAN and UPC's
// guard bars and digits, quiet zones, ITF's bearer bars, the wide-to-narrow ratio drawn, turns;
// and the library's words for data and options a symbology refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/font.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace {

Symbol Make(Symbology symbology, const std::string& data) {
  return Encode(data, EncodeOptions().symbology(symbology));
}

// The rows from the top down to the first white pixel of column x.
int DarkFromTop(const Bitmap& image, int x) {
  int y = 0;
  while (y < image.height() && image.pixel(x, y)) ++y;
  return y;
}

int FirstDarkColumn(const Bitmap& image) {
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y)) return x;
    }
  }
  return image.width();
}

int WhiteColumnsOnTheRight(const Bitmap& image) {
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y)) return image.width() - 1 - x;
    }
  }
  return image.width();
}

struct EanCase {
  Symbology symbology;
  std::string data;
};

const EanCase kEanCases[] = {
    {Symbology::kEan13, "400638133393"}, {Symbology::kEan13, "9501101530003 52495"},
    {Symbology::kEan8, "9638507"},       {Symbology::kUpcA, "036000291452 12"},
    {Symbology::kUpcE, "01234565"},      {Symbology::kEan13, "629104150021+07"},
};

TEST(EanUpcLayoutTest, GuardBarsReachFiveModulesBelowTheOthersAndTheAddOnToTheirFoot) {
  for (const EanCase& c : kEanCases) {
    const Symbol symbol = Make(c.symbology, c.data);
    ASSERT_EQ(symbol.extended().size(), symbol.modules().size());
    for (int x = 1; x <= 4; ++x) {
      for (const bool text : {false, true}) {
        const int bars = 30 * x;
        const RenderOptions options =
            RenderOptions().module_width(x).bar_height(bars).human_readable(text);
        const Bitmap image = Render(symbol, options);
        const std::string where =
            c.data + " at " + std::to_string(x) + (text ? " with" : " without") + " text";
        int at = symbol.quiet_zone_left() * x;
        int extended = 0;
        for (size_t i = 0; i < symbol.modules().size(); ++i) {
          const int width = (symbol.modules()[i] - '0') * x;
          if (i % 2 == 0) {
            const bool reaches = symbol.extended()[i] == '1';
            extended += reaches ? 1 : 0;
            for (int column = at; column < at + width; ++column) {
              ASSERT_EQ(DarkFromTop(image, column), reaches ? bars + kGuardExtension * x : bars)
                  << where << ": bar " << i;
            }
          } else {
            EXPECT_FALSE(image.pixel(at, 0)) << where << ": space " << i;
          }
          at += width;
        }
        // The guards: six bars of EAN-13, EAN-8 and UPC-A (two at each end, two in the middle),
        // and UPC-A's first and last characters' two bars each; UPC-E's end guards only.
        const int guard_bars = c.symbology == Symbology::kUpcA   ? 6 + 4
                               : c.symbology == Symbology::kUpcE ? 2 + 3
                                                                 : 6;
        EXPECT_EQ(extended, guard_bars) << where;
        if (symbol.addon().empty()) continue;
        // The add-on's bars end where the guard bars do; with its digits above them they begin
        // lower.
        at += symbol.addon_gap() * x;
        const int column = at;  // the add-on's first bar
        int top = 0;
        while (!image.pixel(column, top)) ++top;
        int bottom = top;
        while (bottom < image.height() && image.pixel(column, bottom)) ++bottom;
        EXPECT_EQ(bottom, bars + kGuardExtension * x) << where;
        if (text) {
          EXPECT_GT(top, 0) << where;
        } else {
          EXPECT_EQ(top, 0) << where;
        }
      }
    }
  }
}

// Where EAN and UPC's bars are, as an image the size of `like`: the main symbol's from the top,
// the guard bars kGuardExtension modules lower, the add-on's from `addon_top` to the guard bars'
// foot.
Bitmap BarsOf(const Symbol& symbol, int x, int bars, int addon_top, const Bitmap& like) {
  Bitmap image(like.width(), like.height());
  const auto fill = [&](int left, int width, int top, int bottom) {
    for (int y = top; y < std::min(bottom, image.height()); ++y) {
      for (int px = left; px < left + width; ++px) image.set_pixel(px, y, true);
    }
  };
  const int foot = bars + kGuardExtension * x;
  int at = symbol.quiet_zone_left() * x;
  for (size_t i = 0; i < symbol.modules().size(); ++i) {
    const int width = (symbol.modules()[i] - '0') * x;
    if (i % 2 == 0) fill(at, width, 0, symbol.extended()[i] == '1' ? foot : bars);
    at += width;
  }
  at += symbol.addon_gap() * x;
  for (size_t i = 0; i < symbol.addon_modules().size(); ++i) {
    const int width = (symbol.addon_modules()[i] - '0') * x;
    if (i % 2 == 0) fill(at, width, addon_top, foot);
    at += width;
  }
  return image;
}

// The first row of the add-on's first bar, or 0 without an add-on.
int AddOnTop(const Symbol& symbol, int x, const Bitmap& image) {
  if (symbol.addon().empty()) return 0;
  int column = symbol.quiet_zone_left() * x + symbol.addon_gap() * x;
  for (const char w : symbol.modules()) column += (w - '0') * x;
  int top = 0;
  while (top < image.height() && !image.pixel(column, top)) ++top;
  return top;
}

// The pixels of the text: black in the drawing, white in its bars.
std::vector<std::pair<int, int>> TextPixels(const Bitmap& with, const Bitmap& bars) {
  std::vector<std::pair<int, int>> pixels;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      if (with.pixel(x, y) && !bars.pixel(x, y)) pixels.push_back({x, y});
    }
  }
  return pixels;
}

TEST(EanUpcLayoutTest, DigitsStayInTheirCellsAndNeverTouchABar) {
  for (const EanCase& c : kEanCases) {
    const Symbol symbol = Make(c.symbology, c.data);
    for (int x = 1; x <= 4; ++x) {
      for (const bool indicators : {false, true}) {
        const RenderOptions options =
            RenderOptions().module_width(x).bar_height(30 * x).margin_indicators(indicators);
        const Bitmap with = Render(symbol, options);
        const Bitmap without = BarsOf(symbol, x, 30 * x, AddOnTop(symbol, x, with), with);
        const std::string where =
            c.data + " at " + std::to_string(x) + (indicators ? " marked" : "");
        // Every bar is drawn where it belongs.
        for (int y = 0; y < without.height(); ++y) {
          for (int px = 0; px < without.width(); ++px) {
            if (without.pixel(px, y)) {
              ASSERT_TRUE(with.pixel(px, y)) << where;
            }
          }
        }
        const std::vector<std::pair<int, int>> text = TextPixels(with, without);
        ASSERT_FALSE(text.empty()) << where;
        const int origin = symbol.quiet_zone_left() * x;
        std::vector<TextPlace> places;
        for (const TextPlace& place : symbol.text_places()) {
          const bool indicator = place.character == '<' || place.character == '>';
          if (!indicator || indicators) places.push_back(place);
        }
        std::vector<int> ink(places.size(), 0);
        for (const auto& [px, py] : text) {
          // No pixel of text beside a pixel of a bar, even at a corner.
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = px + dx, ny = py + dy;
              if (nx < 0 || ny < 0 || nx >= without.width() || ny >= without.height()) continue;
              ASSERT_FALSE(without.pixel(nx, ny))
                  << where << ": text at (" << px << ", " << py << ") touches a bar";
            }
          }
          // In the cell of one character.
          bool placed = false;
          for (size_t i = 0; i < places.size(); ++i) {
            if (px >= origin + places[i].left * x && px < origin + places[i].right * x) {
              ++ink[i];
              placed = true;
            }
          }
          ASSERT_TRUE(placed) << where << ": text at (" << px << ", " << py << ") in no cell";
        }
        for (size_t i = 0; i < places.size(); ++i) {
          EXPECT_GT(ink[i], 0) << where << ": nothing drawn for '" << places[i].character << "'";
        }
      }
    }
  }
}

TEST(EanUpcLayoutTest, TheDigitsAreSetInOcrB) {
  // Each digit's ink, cut out of the image, is the ink of that digit in OCR-B at the size whose
  // ink is as tall, drawn alone.
  const Symbol symbol = Make(Symbology::kEan13, "9501101530003");
  const int x = 3;
  const RenderOptions options = RenderOptions().module_width(x).bar_height(90);
  const Bitmap with = Render(symbol, options);
  const Bitmap without = BarsOf(symbol, x, 90, 0, with);
  const std::vector<std::pair<int, int>> text = TextPixels(with, without);
  const int origin = symbol.quiet_zone_left() * x;
  int matched = 0;
  for (const TextPlace& place : symbol.text_places()) {
    if (place.character == '<' || place.character == '>') continue;
    int left = with.width(), right = -1, top = with.height(), bottom = -1;
    for (const auto& [px, py] : text) {
      if (px < origin + place.left * x || px >= origin + place.right * x) continue;
      left = std::min(left, px), right = std::max(right, px);
      top = std::min(top, py), bottom = std::max(bottom, py);
    }
    ASSERT_GE(right, left);
    const std::u16string digit(1, static_cast<char16_t>(place.character));
    const int wide = right - left + 1, high = bottom - top + 1;
    bool same = false;
    for (int em = 4; em <= 120 && !same; ++em) {
      // The digit drawn alone, its ink found and compared with the image's.
      const int side = 2 * em;
      std::vector<std::uint8_t> pixels(static_cast<size_t>(side) * side, 255);
      const platform::BytePlane plane{pixels.data(), side, side, 1, side};
      platform::DrawText(plane, em / 2, 0, digit, static_cast<float>(em * 0.75),
                         platform::kOcrBFont, 0, platform::Spacing::kKerned);
      int l = side, r = -1, t = side, b = -1;
      for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
          if (plane.at(px, py) != 0) continue;
          l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
        }
      }
      if (r - l + 1 != wide || b - t + 1 != high) continue;
      same = true;
      for (int dy = 0; dy < high && same; ++dy) {
        for (int dx = 0; dx < wide && same; ++dx) {
          const bool drawn = plane.at(l + dx, t + dy) == 0;
          same = drawn == (with.pixel(left + dx, top + dy) && !without.pixel(left + dx, top + dy));
        }
      }
    }
    EXPECT_TRUE(same) << "digit '" << place.character << "' is not OCR-B's: " << wide << "x"
                      << high;
    ++matched;
  }
  EXPECT_EQ(matched, 13);
}

TEST(LinearLayoutTest, QuietZonesAreTheSymbologysOwnOrTheOnesAsked) {
  const struct {
    Symbology symbology;
    std::string data;
    int quiet;  // the quiet zone asked, or kAutoQuietZone
    int left;   // in modules (narrow elements)
    int right;
  } cases[] = {
      {Symbology::kCode128, "1234", kAutoQuietZone, 10, 10},
      {Symbology::kEan13, "400638133393", kAutoQuietZone, 11, 7},
      {Symbology::kEan13, "400638133393", 12, 12, 12},
      {Symbology::kEan13, "9501101530003 52495", kAutoQuietZone, 11, 5},
      {Symbology::kEan8, "9638507", kAutoQuietZone, 7, 7},
      {Symbology::kUpcA, "03600029145", kAutoQuietZone, 9, 9},
      {Symbology::kUpcE, "01234565", kAutoQuietZone, 9, 7},
      {Symbology::kItf, "123456", kAutoQuietZone, 10, 10},
      {Symbology::kItf, "123456", 15, 15, 15},
      {Symbology::kCode39, "ABC", kAutoQuietZone, 10, 10},
  };
  for (const auto& c : cases) {
    const Symbol symbol = Make(c.symbology, c.data);
    for (int x = 1; x <= 4; ++x) {
      const Bitmap image =
          Render(symbol, RenderOptions().module_width(x).human_readable(false).quiet_zone(c.quiet));
      const std::string where = c.data + " at " + std::to_string(x);
      EXPECT_EQ(FirstDarkColumn(image), c.left * x) << where;
      EXPECT_EQ(WhiteColumnsOnTheRight(image), c.right * x) << where;
    }
  }
}

TEST(ItfLayoutTest, BearerBarsFrameOrLieAboveAndBelowAtTheirWidth) {
  const struct {
    Symbology symbology;
    Bearer bearer;
    int width;    // asked, or kAutoBearerWidth
    int modules;  // drawn
    bool frame;
  } cases[] = {
      {Symbology::kItf14, Bearer::kDefault, kAutoBearerWidth, 5, true},
      {Symbology::kItf14, Bearer::kBars, 3, 3, false},
      {Symbology::kItf14, Bearer::kFrame, 2, 2, true},
      {Symbology::kItf, Bearer::kFrame, kAutoBearerWidth, 2, true},
      {Symbology::kItf, Bearer::kBars, 4, 4, false},
  };
  for (const auto& c : cases) {
    const Symbol symbol =
        Make(c.symbology, c.symbology == Symbology::kItf14 ? "1540014128876" : "123456");
    for (int x = 1; x <= 3; ++x) {
      const int bars = 20 * x;
      const Bitmap image = Render(symbol, RenderOptions()
                                              .module_width(x)
                                              .bar_height(bars)
                                              .human_readable(false)
                                              .bearer(c.bearer)
                                              .bearer_width(c.width));
      const int b = c.modules * x;
      const std::string where = std::string(NameOf(c.symbology)) + " at " + std::to_string(x);
      ASSERT_EQ(image.height(), bars + 2 * b) << where;
      for (const int y : {0, b - 1, bars + b, bars + 2 * b - 1}) {
        for (int px = 0; px < image.width(); ++px) {
          ASSERT_TRUE(image.pixel(px, y)) << where << ": bearer row " << y << " at " << px;
        }
      }
      for (int y = b; y < bars + b; ++y) {
        EXPECT_EQ(image.pixel(0, y), c.frame) << where;
        EXPECT_EQ(image.pixel(b - 1, y), c.frame) << where;
        EXPECT_FALSE(image.pixel(b, y)) << where;  // the quiet zone
      }
      // The quiet zone inside the frame (or from the edge) is 10 narrow elements.
      const int quiet_from = c.frame ? b : 0;
      int first_bar = quiet_from;
      while (!image.pixel(first_bar, b)) ++first_bar;
      EXPECT_EQ(first_bar - quiet_from, 10 * x) << where;
    }
  }
  // Without bearer bars the image is the bars alone.
  const Bitmap none = Render(Make(Symbology::kItf14, "1540014128876"),
                             RenderOptions().human_readable(false).bearer(Bearer::kNone));
  EXPECT_EQ(none.height(), 50);
  EXPECT_FALSE(none.pixel(0, 0));
}

TEST(WideNarrowTest, TheRatioDrawnIsInWholeDotsAndReported) {
  const struct {
    Symbology symbology;
    std::string data;
    double ratio;
    double lowest, highest;
  } cases[] = {
      {Symbology::kItf, "123456", kAutoWideRatio, kMinItfRatio, kMaxItfRatio},
      {Symbology::kItf, "123456", 2.25, kMinItfRatio, kMaxItfRatio},
      {Symbology::kItf14, "1540014128876", 2.75, kMinItfRatio, kMaxItfRatio},
      {Symbology::kCode39, "CODE39", kAutoWideRatio, kMinCode39Ratio, kMaxCode39Ratio},
      {Symbology::kCode39, "CODE39", 2.0, kMinCode39Ratio, kMaxCode39Ratio},
      {Symbology::kCode39, "CODE39", 2.5, kMinCode39Ratio, kMaxCode39Ratio},
  };
  for (const auto& c : cases) {
    const Symbol symbol = Make(c.symbology, c.data);
    for (int x = 1; x <= 4; ++x) {
      const RenderOptions options =
          RenderOptions().module_width(x).wide_ratio(c.ratio).human_readable(false).bearer(
              Bearer::kNone);
      const WideNarrow drawn = WideNarrowOf(symbol, options);
      const std::string where =
          c.data + " at " + std::to_string(x) + " ratio " + std::to_string(c.ratio);
      EXPECT_EQ(drawn.narrow, x) << where;
      EXPECT_DOUBLE_EQ(drawn.ratio, static_cast<double>(drawn.wide) / drawn.narrow) << where;
      EXPECT_GE(drawn.ratio, c.lowest) << where;
      EXPECT_LE(drawn.ratio, c.highest) << where;
      // The nearest whole dot within the range.
      const double asked = c.ratio != kAutoWideRatio           ? c.ratio
                           : c.symbology == Symbology::kCode39 ? kDefaultCode39Ratio
                                                               : kDefaultItfRatio;
      for (int wide = 1; wide <= 4 * x; ++wide) {
        const double ratio = static_cast<double>(wide) / x;
        if (ratio < c.lowest || ratio > c.highest) continue;
        EXPECT_LE(std::fabs(drawn.ratio - asked), std::fabs(ratio - asked) + 1e-9) << where;
      }
      // The runs of the image, from the first bar to the last, are those two widths.
      const Bitmap image = Render(symbol, options);
      std::set<int> widths;
      int px = FirstDarkColumn(image);
      const int end = image.width() - WhiteColumnsOnTheRight(image);
      while (px < end) {
        const bool dark = image.pixel(px, 0);
        int run = 0;
        while (px < end && image.pixel(px, 0) == dark) ++px, ++run;
        widths.insert(run);
      }
      EXPECT_EQ(widths, (std::set<int>{drawn.narrow, drawn.wide})) << where;
    }
  }
  // Code 128 and EAN have no wide elements.
  const WideNarrow plain = WideNarrowOf(Make(Symbology::kEan8, "9638507"), RenderOptions());
  EXPECT_EQ(plain.narrow, 2);
  EXPECT_EQ(plain.wide, 2);
}

// The unturned image turned as `rotation` says.
Bitmap Turned(const Bitmap& image, Rotation rotation) {
  const bool quarter = rotation == Rotation::k90 || rotation == Rotation::k270;
  const int w = image.width(), h = image.height();
  Bitmap turned(quarter ? h : w, quarter ? w : h);
  for (int y = 0; y < turned.height(); ++y) {
    for (int x = 0; x < turned.width(); ++x) {
      bool black = false;
      switch (rotation) {
        case Rotation::k0:
          black = image.pixel(x, y);
          break;
        case Rotation::k90:
          black = image.pixel(y, h - 1 - x);
          break;
        case Rotation::k180:
          black = image.pixel(w - 1 - x, h - 1 - y);
          break;
        case Rotation::k270:
          black = image.pixel(w - 1 - y, x);
          break;
      }
      turned.set_pixel(x, y, black);
    }
  }
  return turned;
}

TEST(LinearLayoutTest, EveryTurnIsTheUnturnedImageTurned) {
  const EanCase cases[] = {{Symbology::kEan13, "9501101530003 52495"},
                           {Symbology::kUpcA, "03600029145"},
                           {Symbology::kItf14, "1540014128876"},
                           {Symbology::kCode39, "TURN"}};
  for (const EanCase& c : cases) {
    const Symbol symbol = Make(c.symbology, c.data);
    const RenderOptions options = RenderOptions().module_width(2).margin_indicators(true);
    const Bitmap flat = Render(symbol, options);
    for (const Rotation rotation : {Rotation::k90, Rotation::k180, Rotation::k270}) {
      const Bitmap turned = Render(symbol, RenderOptions(options).rotation(rotation));
      const Bitmap expected = Turned(flat, rotation);
      ASSERT_EQ(turned.width(), expected.width());
      ASSERT_EQ(turned.height(), expected.height());
      EXPECT_TRUE(std::equal(turned.data().begin(), turned.data().end(), expected.data().begin()))
          << c.data << " turned " << static_cast<int>(rotation) * 90;
    }
  }
}

TEST(SymbolTest, SaysItsSymbologyAndWhatADrawingNeeds) {
  const Symbol ean = Make(Symbology::kEan13, "9501101530003 52495");
  EXPECT_EQ(ean.symbology(), Symbology::kEan13);
  EXPECT_EQ(ean.data(), "9501101530003 52495");
  EXPECT_EQ(ean.addon(), "52495");
  int main_modules = 0, addon_modules = 0;
  for (const char w : ean.modules()) main_modules += w - '0';
  for (const char w : ean.addon_modules()) addon_modules += w - '0';
  EXPECT_EQ(main_modules, 95);
  EXPECT_EQ(addon_modules, 47);
  EXPECT_EQ(ean.addon_gap(), 7);
  EXPECT_EQ(ean.module_count(), 95 + 7 + 47);
  EXPECT_EQ(ean.quiet_zone_left(), 11);
  EXPECT_EQ(ean.quiet_zone_right(), 5);
  // 13 digits, the add-on's 5 and the light margin indicator after it.
  ASSERT_EQ(ean.text_places().size(), 19u);
  EXPECT_EQ(ean.text_places().front(), (TextPlace{'9', -8, -1, TextLine::kBelow}));
  EXPECT_EQ(ean.text_places().back().character, '>');
  EXPECT_EQ(ean.matrix_width(), 0);
  EXPECT_FALSE(ean.dark(0, 0));

  const Symbol upc_e = Make(Symbology::kUpcE, "012000003455");
  EXPECT_EQ(upc_e.data(), "01234505");  // the UPC-A given, suppressed
  EXPECT_EQ(upc_e.text_places().front().line, TextLine::kBelowSmall);

  const Symbol itf = Make(Symbology::kItf14, "1540014128876");
  EXPECT_EQ(itf.data(), "15400141288763");
  EXPECT_EQ(itf.modules().find_first_not_of("nw"), std::string::npos);
  EXPECT_TRUE(itf.extended().empty());

  const Symbol code39 = Encode(
      "ABC-123",
      EncodeOptions().symbology(Symbology::kCode39).check_character(true).stars_shown(false));
  EXPECT_EQ(code39.data(), "ABC-123W");
  EXPECT_EQ(code39.label(), "ABC-123");
  EXPECT_EQ(Encode("ABC", EncodeOptions().symbology(Symbology::kCode39)).label(), "*ABC*");

  // Code 128, the default, and the hand-built symbol.
  const Symbol code128 = Encode("1234");
  EXPECT_EQ(code128.symbology(), Symbology::kCode128);
  EXPECT_EQ(Symbol(code128.modules(), "1234").symbology(), Symbology::kCode128);
  EXPECT_EQ(Symbol(code128.modules(), "1234").module_count(), code128.module_count());
  EXPECT_EQ(code128.quiet_zone_left(), 10);
  EXPECT_TRUE(code128.text_places().empty());
}

int ErrorNumber(const std::function<void()>& call, Cause* cause = nullptr,
                std::string* what = nullptr) {
  try {
    call();
  } catch (const Error& error) {
    if (cause) *cause = error.cause();
    if (what) *what = error.what();
    return error.number();
  }
  return 0;
}

TEST(SymbologyErrorTest, DataASymbologyRefusesIsNamedWithItsNumberAndCause) {
  const struct {
    Symbology symbology;
    DataKind kind;
    std::string data;
    int number;
    Cause cause;
    std::string what;  // "" to leave the words unchecked
  } cases[] = {
      {Symbology::kEan13, DataKind::kDigits, "123", 5, Cause::kWrongLength,
       "EAN-13 takes 12 or 13 digits; '123' has 3"},
      {Symbology::kEan13, DataKind::kDigits, "4006381333932", 5, Cause::kWrongCheckDigit,
       "'4006381333932': the check digit is 2, expected 1"},
      {Symbology::kEan13, DataKind::kDigits, "40063813339a", 13, Cause::kNotADigit, ""},
      {Symbology::kUpcE, DataKind::kDigits, "2123456", 5, Cause::kNotCarried,
       "'2123456': UPC-E's number system is 0 or 1, not 2"},
      {Symbology::kUpcE, DataKind::kDigits, "036000291452", 5, Cause::kNotSuppressible, ""},
      {Symbology::kEan8, DataKind::kDigits, "9638507 12", 5, Cause::kWrongLength,
       "'9638507 12': EAN-8 takes no add-on"},
      {Symbology::kItf, DataKind::kDigits, "12345", 5, Cause::kWrongLength, ""},
      {Symbology::kItf14, DataKind::kText, "15400141288764", 5, Cause::kWrongCheckDigit,
       "'15400141288764': the check digit is 4, expected 3"},
      {Symbology::kCode39, DataKind::kText, "abc", 5, Cause::kNotCarried, ""},
      {Symbology::kCode39, DataKind::kDigits, std::string(101, 'A'), 6, Cause::kTooLong, ""},
      {Symbology::kEan13, DataKind::kGs1, "(01)09501101530003", 5, Cause::kNotForSymbology,
       "EAN-13 takes no GS1 element strings (GS1 data goes in Code 128, QR Code or Data "
       "Matrix)"},
      {Symbology::kCode39, DataKind::kGs1, "(01)09501101530003", 5, Cause::kNotForSymbology, ""},
      {Symbology::kUpcA, DataKind::kDigits, "", 5, Cause::kNoData, ""},
  };
  for (const auto& c : cases) {
    Cause cause = Cause::kUnspecified;
    std::string what;
    EXPECT_EQ(
        ErrorNumber([&] { Encode(c.data, EncodeOptions().symbology(c.symbology).kind(c.kind)); },
                    &cause, &what),
        c.number)
        << c.data;
    EXPECT_EQ(cause, c.cause) << c.data << ": " << what;
    if (!c.what.empty()) {
      EXPECT_EQ(what, c.what);
    }
  }
}

TEST(SymbologyErrorTest, OptionsOutsideTheirRangesAreRefusedNamingThem) {
  const struct {
    std::function<void()> call;
    std::string option;
    std::string what;  // "" to leave the words unchecked
  } cases[] = {
      {[] { Render(Make(Symbology::kEan13, "400638133393"), RenderOptions().quiet_zone(5)); },
       "quiet_zone", "quiet_zone=5 is outside 11 to 100 for EAN-13"},
      {[] { Render(Make(Symbology::kCode39, "A"), RenderOptions().quiet_zone(9)); }, "quiet_zone",
       "quiet_zone=9 is outside 10 to 100 for Code 39"},
      {[] { Render(Make(Symbology::kItf, "12"), RenderOptions().wide_ratio(2.1)); }, "wide_ratio",
       "wide_ratio=2.1 is outside 2.25 to 3 for Interleaved 2 of 5"},
      {[] { Validate(RenderOptions().wide_ratio(3.5)); }, "wide_ratio",
       "wide_ratio=3.5 is outside 2 to 3"},
      {[] { Validate(RenderOptions().wide_ratio(std::nan(""))); }, "wide_ratio", ""},
      {[] { Render(Make(Symbology::kItf14, "1540014128876"), RenderOptions().bearer_width(1)); },
       "bearer_width", "bearer_width=1 is outside 2 to 20 for ITF-14"},
      {[] { Validate(RenderOptions().bearer_width(21)); }, "bearer_width", ""},
      {[] { Validate(RenderOptions().bearer(static_cast<Bearer>(4))); }, "bearer", ""},
      {[] { Encode("1", EncodeOptions().qr_version(41)); }, "qr_version", ""},
      {[] { Encode("1", EncodeOptions().qr_mask(8)); }, "qr_mask", ""},
      {[] {
         Encode("1", EncodeOptions().dm_size({0, 12}));
       },
       "dm_size", ""},
      {[] { Encode("1", EncodeOptions().symbology(static_cast<Symbology>(kSymbologyCount))); },
       "symbology", ""},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.option << ": nothing refused";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 380) << error.what();
      EXPECT_EQ(error.cause(), Cause::kOutOfRange) << error.what();
      EXPECT_EQ(error.option(), c.option) << error.what();
      if (!c.what.empty()) {
        EXPECT_EQ(std::string(error.what()), c.what);
      }
    }
  }
  // The symbology's own least is fine, and so are another symbology's options.
  EXPECT_EQ(ErrorNumber([] {
              Render(Make(Symbology::kEan13, "400638133393"),
                     RenderOptions().quiet_zone(11).wide_ratio(2.0).bearer_width(1));
            }),
            0);
}

TEST(SymbologyNameTest, EverySymbologyHasTheNameUsersKnow) {
  const std::vector<std::string> names = {
      "Code 128",           "EAN-13",  "EAN-8",   "UPC-A",      "UPC-E", "ITF-14",
      "Interleaved 2 of 5", "Code 39", "QR Code", "Data Matrix"};
  ASSERT_EQ(names.size(), static_cast<size_t>(kSymbologyCount));
  for (int i = 0; i < kSymbologyCount; ++i) {
    const auto symbology = static_cast<Symbology>(i);
    EXPECT_EQ(NameOf(symbology), names[static_cast<size_t>(i)]);
    EXPECT_EQ(IsMatrix(symbology), i >= static_cast<int>(Symbology::kQrCode));
  }
  EXPECT_EQ(NameOf(static_cast<Symbology>(kSymbologyCount)), "");
}

}  // namespace
}  // namespace stripemark
