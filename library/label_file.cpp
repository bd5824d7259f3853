// The file of one whole label, in any of the formats a label takes; SVG's own: the label's dots as
// one path of merged runs, at the label's size on paper.
#include <cstdint>
#include <string>
#include <vector>

#include "library/formats.h"
#include "library/guard.h"
#include "library/layout.h"
#include "library/matrix_runs.h"
#include "library/number_format.h"
#include "stripemark/label.h"

namespace stripemark {

void AppendLabelSvg(const Bitmap& label, std::vector<std::uint8_t>& out) {
  library::AsLibraryErrors([&] {
    const int width = label.width(), height = label.height();
    const int dpi = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    // The black dots as the dark modules of a matrix, their runs merged down the rows.
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const auto row = label.row(y);
      std::uint8_t* into =
          dark.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < width; ++x) into[x] = row[static_cast<std::size_t>(x)] == Bitmap::kBlack;
    }
    const std::vector<library::ModuleRect> runs = library::DarkRectangles(dark, width, height);
    dark = {};
    std::vector<library::Rect> rects;
    rects.reserve(runs.size());
    for (const library::ModuleRect& run : runs)
      rects.push_back({run.x, run.y, run.width, run.height});
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    library::AppendNumber(svg, width * 25.4 / dpi);
    svg += "mm\" height=\"";
    library::AppendNumber(svg, height * 25.4 / dpi);
    svg += "mm\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" shape-rendering=\"crispEdges\">\n<rect width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" fill=\"#FFFFFF\"/>\n";
    if (!rects.empty()) svg += "<path d=\"" + library::PathData(rects) + "\" fill=\"#000000\"/>\n";
    svg += "</svg>\n";
    out.insert(out.end(), svg.begin(), svg.end());
  });
}

void AppendLabelFile(const Bitmap& label, Format format, std::vector<std::uint8_t>& out) {
  switch (format) {
    case Format::kPng:
      library::AsLibraryErrors([&] { library::AppendPng(label, out); });
      return;
    case Format::kBmp:
      library::AsLibraryErrors([&] { library::AppendBmp(label, out); });
      return;
    case Format::kSvg:
      AppendLabelSvg(label, out);
      return;
    case Format::kZpl:
      AppendLabelZpl(label, 1, out);
      return;
    case Format::kPdf: {
      LabelFileWriter writer(
          [&out](std::span<const std::uint8_t> bytes) {
            out.insert(out.end(), bytes.begin(), bytes.end());
          },
          Format::kPdf);
      writer.Add(label);
      writer.Finish();
      return;
    }
    default:
      break;
  }
  throw Error(ErrorCode::kInvalidCall, Cause::kUnknownExtension,
              "a label is written as PNG, BMP, SVG, ZPL or PDF");
}

}  // namespace stripemark
