// Labels as ZPL II in the printer's own commands: text fields of its scalable font, its barcodes,
// its boxes; a graphic field only for what those commands cannot draw as the layout asks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/ean_upc.h"
#include "library/formats.h"
#include "library/guard.h"
#include "library/label_elements.h"
#include "platform/error.h"
#include "stripemark/label.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace library {
namespace {

using Rect = ElementRect;

// ZPL's orientation letters: normal, rotated (90 degrees clockwise), inverted, bottom up.
char Orientation(Rotation rotation) {
  switch (rotation) {
    case Rotation::k0:
      return 'N';
    case Rotation::k90:
      return 'R';
    case Rotation::k180:
      return 'I';
    case Rotation::k270:
      return 'B';
  }
  return 'N';
}

std::string Int(int64_t value) {
  return std::to_string(value);
}

// Field data: '^' and '~' (the format and control prefixes), and control characters, as ^FH's
// hexadecimal ("_5E"), its indicator '_' too once ^FH is given; in a field block (^FB) '\' is
// written "\\". The ^FH command comes first when any of it is needed.
std::string FieldData(std::string_view text, bool block) {
  const bool hex = std::any_of(text.begin(), text.end(), [](char c) {
    return c == '^' || c == '~' || static_cast<unsigned char>(c) < 0x20;
  });
  std::string out = hex ? "^FH_^FD" : "^FD";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (hex && (c == '^' || c == '~' || c == '_' || byte < 0x20)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '_';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (block && c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// Printable ASCII: what every barcode command below takes in its field data as it stands.
bool PrintableAscii(std::string_view text, bool gs_allowed) {
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= 0x20 && c <= 0x7E) || (gs_allowed && c == '\x1d');
  });
}

// The place of a rectangle of an unturned image of w x h dots once the image is turned.
Rect Turned(const Rect& r, int64_t w, int64_t h, Rotation rotation) {
  switch (rotation) {
    case Rotation::k0:
      return r;
    case Rotation::k90:
      return {h - r.y - r.height, r.x, r.height, r.width};
    case Rotation::k180:
      return {w - r.x - r.width, h - r.y - r.height, r.width, r.height};
    case Rotation::k270:
      return {r.y, w - r.x - r.width, r.height, r.width};
  }
  return r;
}

// The ink of row y of `image`: its first and one past its last black dot; nothing for none.
std::optional<std::pair<int64_t, int64_t>> RowInk(const Bitmap& image, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (!image.pixel(x, y)) continue;
    if (first < 0) first = x;
    last = x;
  }
  if (first < 0) return std::nullopt;
  return std::make_pair(int64_t{first}, int64_t{last} + 1);
}

bool RowAllBlack(const Bitmap& image, int y, int64_t from, int64_t to) {
  for (int64_t x = from; x < to; ++x) {
    if (!image.pixel(static_cast<int>(x), y)) return false;
  }
  return true;
}

// A text field of the printer's font: `lines` at `height` dots in a block of `box` (turned as
// the rotation says, its top left the field origin), `pitch` dots from line to line.
void AppendTextField(std::string& zpl, const Rect& at, int64_t block_width,
                     const std::vector<std::string>& lines, int64_t height, int64_t pitch,
                     char justify, Rotation rotation) {
  // Each line as field data, the lines joined by the block's line break "\&".
  std::string text;
  bool hex = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = FieldData(lines[i], true);
    hex = hex || line.compare(0, 3, "^FH") == 0;
    if (i > 0) text += "\\&";
    text += line.substr(line.find("^FD") + 3);
  }
  const int64_t h = std::max<int64_t>(1, height);
  zpl += "^FO" + Int(at.x) + "," + Int(at.y) + "^A0" + Orientation(rotation) + "," + Int(h) + "," +
         Int(h) + "^FB" + Int(std::max<int64_t>(1, block_width)) + "," + Int(lines.size()) + "," +
         Int(pitch - h) + "," + justify + ",0" + (hex ? "^FH_^FD" : "^FD") + text + "^FS\n";
}

// The bars of a linear symbol in its unturned image: their rectangle, and the bearer bars' (a
// frame's, or the bars' above and below) thickness and outer box.
struct Bars {
  Rect bars;
  int64_t bearer = 0;
  bool frame = false;
  Rect outer;  // the bearer bars' box
};

std::optional<Bars> FindBars(const Bitmap& image, int64_t bar_height, bool bearers) {
  const std::optional<std::pair<int64_t, int64_t>> top = RowInk(image, 0);
  if (!top) return std::nullopt;
  Bars found;
  // Bearer rows are black from end to end; the bars' rows begin below them.
  int y = 0;
  while (bearers && y < image.height() && RowAllBlack(image, y, top->first, top->second)) ++y;
  if (y == 0) {
    found.bars = {top->first, 0, top->second - top->first, bar_height};
    return found;
  }
  if (y >= image.height()) return std::nullopt;
  found.bearer = y;
  found.outer = {top->first, 0, top->second - top->first, 2 * y + bar_height};
  // A frame: black from the box's left edge for the bearer's thickness down the bars' rows.
  found.frame = RowAllBlack(image, y, top->first, top->first + found.bearer);
  int64_t from = top->first, to = top->second;
  if (found.frame) {
    from += found.bearer;
    to -= found.bearer;
  }
  while (from < to && !image.pixel(static_cast<int>(from), y)) ++from;
  while (to > from && !image.pixel(static_cast<int>(to - 1), y)) --to;
  if (from >= to) return std::nullopt;
  found.bars = {from, y, to - from, bar_height};
  return found;
}

// The label under a symbol in its unturned image: the rows of ink below `below`, across the image.
std::optional<Rect> TextUnder(const Bitmap& image, int64_t below) {
  int64_t first = -1, last = -1;
  for (int64_t y = below; y < image.height(); ++y) {
    if (!RowInk(image, static_cast<int>(y))) continue;
    if (first < 0) first = y;
    last = y;
  }
  if (first < 0) return std::nullopt;
  return Rect{0, first, image.width(), last + 1 - first};
}

class NativeWriter {
 public:
  NativeWriter(const Label& label, const LabelData& data, std::string& zpl)
      : label_(label), data_(data), zpl_(zpl) {}

  // The element at `index` as a graphic field of its own dots, cropped to its ink.
  void AsGraphic(std::size_t index) {
    Bitmap canvas(label_.width(), label_.height());
    LabelAccess::DrawElement(label_, index, data_, canvas);
    int left = canvas.width(), top = canvas.height(), right = 0, bottom = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      const std::optional<std::pair<int64_t, int64_t>> ink = RowInk(canvas, y);
      if (!ink) continue;
      left = std::min(left, static_cast<int>(ink->first));
      right = std::max(right, static_cast<int>(ink->second));
      top = std::min(top, y);
      bottom = y + 1;
    }
    if (right <= left) return;
    Bitmap cropped(right - left, bottom - top);
    for (int y = top; y < bottom; ++y) {
      const auto from = canvas.row(y).subspan(static_cast<std::size_t>(left),
                                              static_cast<std::size_t>(right - left));
      std::copy(from.begin(), from.end(), cropped.row(y - top).begin());
    }
    AppendZplGraphic(cropped, left, top, zpl_);
  }

  void Text(std::size_t index, const RowText& text) {
    if (text.named_font) {
      AsGraphic(index);
      return;
    }
    if (std::all_of(text.lines.begin(), text.lines.end(),
                    [](const std::string& line) { return line.empty(); })) {
      return;
    }
    const int64_t height = std::llround(text.points * label_.dpi() / 72.0);
    const char justify = text.align == RowText::Align::kCentre  ? 'C'
                         : text.align == RowText::Align::kRight ? 'R'
                                                                : 'L';
    // Without a box of its own, the printer's wider letters may run on to the label's edge.
    int64_t block = text.box.width;
    if (!text.boxed && text.rotation == Rotation::k0) block = label_.width() - text.box.x;
    if (!text.boxed && text.rotation == Rotation::k90) block = label_.height() - text.box.y;
    AppendTextField(zpl_, {text.box.x, text.box.y, 0, 0}, block, text.lines, height,
                    text.line_height, justify, text.rotation);
  }

  void Barcode(std::size_t index, const RowBarcode& barcode) {
    if (!NativeBarcode(barcode)) AsGraphic(index);
  }

  static void Fill(const std::vector<Rect>& rectangles, std::string& zpl) {
    // A box's border (top, bottom, left, right, as the layout reads it) is one ^GB.
    if (rectangles.size() == 4) {
      const Rect& t = rectangles[0];
      const Rect& b = rectangles[1];
      const Rect& l = rectangles[2];
      const Rect& r = rectangles[3];
      const int64_t thickness = t.height;
      if (b.height == thickness && l.width == thickness && r.width == thickness && t.x == l.x &&
          t.y == l.y && b.x == t.x && b.width == t.width && l.height == r.height &&
          r.x + r.width == t.x + t.width && b.y + b.height == t.y + l.height) {
        AppendBox(zpl, {t.x, t.y, t.width, l.height}, thickness);
        return;
      }
    }
    for (const Rect& rect : rectangles) AppendBox(zpl, rect, std::min(rect.width, rect.height));
  }

  // A box of `thickness`: filled when it is as thick as its shorter side.
  static void AppendBox(std::string& zpl, const Rect& box, int64_t thickness) {
    zpl += "^FO" + Int(box.x) + "," + Int(box.y) + "^GB" + Int(box.width) + "," + Int(box.height) +
           "," + Int(thickness) + "^FS\n";
  }

 private:
  // The symbol in the printer's command, or false when that command cannot draw it as laid out.
  bool NativeBarcode(const RowBarcode& barcode) {
    const Symbol& symbol = barcode.symbol;
    const Symbology symbology = symbol.symbology();
    const Rotation rotation = barcode.rendering.rotation();
    const char o = Orientation(rotation);
    RenderOptions unturned = barcode.rendering;
    unturned.rotation(Rotation::k0);
    const Bitmap image = Render(symbol, unturned);
    const DrawnSizes sizes = SizesOf(unturned);
    const int64_t w = image.width(), h = image.height();
    // Where a rectangle of the unturned image lands on the label.
    auto place = [&](const Rect& r) {
      const Rect turned = Turned(r, w, h, rotation);
      return Rect{barcode.x + turned.x, barcode.y + turned.y, turned.width, turned.height};
    };
    const std::string hr = barcode.rendering.human_readable() ? "Y" : "N";
    const int64_t m = sizes.module_width;

    if (symbology == Symbology::kQrCode || symbology == Symbology::kDataMatrix) {
      const bool qr = symbology == Symbology::kQrCode;
      const std::string& data = symbol.data();
      if (!PrintableAscii(data, symbol.gs1())) return false;
      // ^BQ is never turned, takes a magnification of 1 to 10 and no GS1; ^BX draws no rectangle.
      if (qr && (rotation != Rotation::k0 || m > 10 || symbol.gs1())) return false;
      if (!qr && symbol.matrix_width() != symbol.matrix_height()) return false;
      if (!qr && (data.find('^') != std::string::npos || data.find('~') != std::string::npos)) {
        return false;
      }
      int64_t top = 0;
      while (top < h && !RowInk(image, static_cast<int>(top))) ++top;
      if (top >= h) return false;
      const Rect modules{RowInk(image, static_cast<int>(top))->first, top,
                         int64_t{symbol.matrix_width()} * m, int64_t{symbol.matrix_height()} * m};
      const Rect at = place(modules);
      zpl_ += "^FO" + Int(at.x) + "," + Int(at.y);
      if (qr) {
        static constexpr char kLevels[] = {'L', 'M', 'Q', 'H'};
        const char level = kLevels[static_cast<int>(barcode.encoding.qr_level())];
        // Model 2, the module as the magnification; the level and automatic input lead the data.
        zpl_ += std::string("^BQN,2,") + Int(m) + "," + level +
                FieldData(std::string(1, level) + "A," + data, false);
      } else {
        // ECC 200 of the symbol's own size, '_' the escape character: "_1" is FNC1, "__" '_'.
        std::string escaped = symbol.gs1() ? "_1" : "";
        for (const char c : data) {
          if (c == '\x1d') {
            escaped += "_1";
          } else if (c == '_') {
            escaped += "__";
          } else {
            escaped += c;
          }
        }
        zpl_ += std::string("^BX") + o + "," + Int(m) + ",200," + Int(symbol.matrix_width()) + "," +
                Int(symbol.matrix_height()) + ",6,_^FD" + escaped;
      }
      zpl_ += "^FS\n";
      if (barcode.rendering.human_readable() && !symbol.label().empty()) {
        UnderLabel(symbol, barcode, image, modules.y + modules.height, place, rotation);
      }
      return true;
    }

    if (!symbol.addon().empty()) return false;  // ^BE and the others draw no add-on
    const bool itf = symbology == Symbology::kItf || symbology == Symbology::kItf14;
    const bool ean_upc = symbology == Symbology::kEan13 || symbology == Symbology::kEan8 ||
                         symbology == Symbology::kUpcA || symbology == Symbology::kUpcE;
    const std::optional<Bars> bars = FindBars(image, sizes.bar_height, itf);
    if (!bars) return false;
    const Rect at = place(bars->bars);
    const std::string height = Int(sizes.bar_height);
    std::string command;
    std::string data = symbol.data();
    if (!PrintableAscii(data, symbol.gs1())) return false;
    switch (symbology) {
      case Symbology::kCode128: {
        // Automatic subsets; '>' is "><"; GS1-128 opens in subset C with FNC1 (">;>8"), and FNC1
        // separates each field of variable length from the next.
        std::string fd = symbol.gs1() ? ">;>8" : "";
        for (const char c : data) {
          if (c == '>') {
            fd += "><";
          } else if (c == '\x1d') {
            fd += ">8";
          } else {
            fd += c;
          }
        }
        command = std::string("^BC") + o + "," + height + ",N,N,N,A" + FieldData(fd, false);
        break;
      }
      case Symbology::kCode39:
        if (barcode.encoding.full_ascii()) return false;
        command = std::string("^B3") + o + ",N," + height + ",N,N" + FieldData(data, false);
        break;
      case Symbology::kItf:
      case Symbology::kItf14:
        command = std::string("^B2") + o + "," + height + ",N,N,N" + FieldData(data, false);
        break;
      case Symbology::kEan13:
        command = std::string("^BE") + o + "," + height + "," + hr + ",N^FD" + data.substr(0, 12);
        break;
      case Symbology::kEan8:
        command = std::string("^B8") + o + "," + height + "," + hr + ",N^FD" + data.substr(0, 7);
        break;
      case Symbology::kUpcA:
        command = std::string("^BU") + o + "," + height + "," + hr + ",N,Y^FD" + data.substr(0, 11);
        break;
      case Symbology::kUpcE: {
        // ^B9 takes the ten digits of the UPC-A between its number system (0) and check digit.
        const std::string upc_a = encoding::ExpandUpcE(data);
        if (upc_a.size() != 12 || upc_a[0] != '0') return false;
        command =
            std::string("^B9") + o + "," + height + "," + hr + ",N,Y^FD" + upc_a.substr(1, 10);
        break;
      }
      default:
        return false;
    }
    // The module, and for ITF and Code 39 the wide elements' ratio (ZPL's 2.0 to 3.0 by tenths).
    std::string by = "^BY" + Int(m);
    if (itf || symbology == Symbology::kCode39) {
      const WideNarrow widths = WideNarrowOf(symbol, unturned);
      const double ratio = static_cast<double>(widths.wide) / widths.narrow;
      if (widths.narrow != m || ratio < 2.0 || ratio > 3.0 ||
          std::abs(ratio * 10 - std::round(ratio * 10)) > 1e-9) {
        return false;
      }
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", ratio);
      by = "^BY" + Int(widths.narrow) + "," + text;
    }
    zpl_ += "^FO" + Int(at.x) + "," + Int(at.y) + by + command + "^FS\n";
    if (bars->bearer > 0) {
      const Rect outer = place(bars->outer);
      if (bars->frame) {
        AppendBox(zpl_, outer, bars->bearer);
      } else {
        const Rect over = place({bars->outer.x, 0, bars->outer.width, bars->bearer});
        const Rect under = place(
            {bars->outer.x, bars->bearer + sizes.bar_height, bars->outer.width, bars->bearer});
        AppendBox(zpl_, over, std::min(over.width, over.height));
        AppendBox(zpl_, under, std::min(under.width, under.height));
      }
    }
    // EAN and UPC print their own digits; the others the symbol's label, centred under the bars.
    if (!ean_upc && barcode.rendering.human_readable() && !symbol.label().empty()) {
      UnderLabel(symbol, barcode, image, bars->bars.y + bars->bars.height + bars->bearer, place,
                 rotation);
    }
    return true;
  }

  // The symbol's label as a text field across the unturned image's width, at its ink's top.
  template <typename Place>
  void UnderLabel(const Symbol& symbol, const RowBarcode& barcode, const Bitmap& image,
                  int64_t below, Place&& place, Rotation rotation) {
    const std::optional<Rect> under = TextUnder(image, below);
    if (!under) return;
    const int64_t em = LabelEm(FontSizeOf(barcode.rendering), label_.dpi());
    const Rect at = place(*under);
    AppendTextField(zpl_, at, under->width, {symbol.label()}, em, em, 'C', rotation);
  }

  const Label& label_;
  const LabelData& data_;
  std::string& zpl_;
};

}  // namespace
}  // namespace library

void AppendNativeLabelZpl(const Label& label, const LabelData& data, int copies,
                          std::vector<std::uint8_t>& out) {
  if (copies < 1) library::FailOutOfRange("copies", copies, 1, INT32_MAX);
  library::AsLibraryErrors([&] {
    const std::vector<library::RowElement> elements = library::LabelAccess::Elements(label, data);
    const std::string w = std::to_string(label.width()), h = std::to_string(label.height());
    std::string zpl = "^XA\n^FXStripemark label of " + w + " x " + h + " dots at " +
                      std::to_string(label.dpi()) + " dpi, in the printer's own commands\n" +
                      "^CI28\n^MUD\n^PW" + w + "\n^LL" + h + "\n^LH0,0\n";
    library::NativeWriter writer(label, data, zpl);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const library::RowElement& element = elements[i];
      switch (element.kind) {
        case library::RowElement::Kind::kText:
          writer.Text(i, element.text.front());
          break;
        case library::RowElement::Kind::kBarcode:
          writer.Barcode(i, element.barcode.front());
          break;
        case library::RowElement::Kind::kFill:
          library::NativeWriter::Fill(element.rectangles, zpl);
          break;
        case library::RowElement::Kind::kImage:
          library::AppendZplGraphic(*element.image, element.x, element.y, zpl);
          break;
      }
    }
    if (copies > 1) zpl += "^PQ" + std::to_string(copies) + "\n";
    zpl += "^XZ\n";
    out.insert(out.end(), zpl.begin(), zpl.end());
  });
}

}  // namespace stripemark
