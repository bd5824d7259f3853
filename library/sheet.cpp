// Label sheets: symbols laid out on the grid of a PDF's pages, each page written out once it is
// full, the label's face embedded once for the whole document at its end.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/guard.h"
#include "library/layout.h"
#include "library/number_format.h"
#include "library/sheet_cells.h"
#include "library/spool.h"
#include "library/vector.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace {

// Lengths that differ by less than this many points are the same: sizes given in millimetres or
// inches come out of a division.
constexpr double kTolerance = 1e-6;

// A length of 0 to `high` points.
bool InRange(double points, double high) {
  return std::isfinite(points) && points >= 0.0 && points <= high;
}

// The sheet's share of the page for one cell across (or down), between the margins, when the
// label's size is not given.
double Share(double page, double margins, double gap, int count) {
  return (page - margins - (count - 1) * gap) / count;
}

}  // namespace

double PointsOf(const Length& length, int dpi) {
  if (length.on_paper()) return length.millimetres(0) * kPointsPerInch / 25.4;
  return length.value() * kPointsPerInch / (dpi > 0 ? dpi : kScreenDpi);
}

SheetGrid GridOf(const Sheet& sheet, int dpi) {
  return GridOf(UnevenSheet{sheet, sheet.margin_x, sheet.margin_y}, dpi);
}

SheetGrid GridOf(const UnevenSheet& uneven, int dpi) {
  const Sheet& sheet = uneven.sheet;
  SheetGrid grid;
  grid.page_width = PointsOf(sheet.page_width, dpi);
  grid.page_height = PointsOf(sheet.page_height, dpi);
  grid.margin_x = PointsOf(sheet.margin_x, dpi);
  grid.margin_y = PointsOf(sheet.margin_y, dpi);
  grid.gap_x = PointsOf(sheet.gap_x, dpi);
  grid.gap_y = PointsOf(sheet.gap_y, dpi);
  const double label_width = PointsOf(sheet.label_width, dpi);
  const double label_height = PointsOf(sheet.label_height, dpi);
  const double right = PointsOf(uneven.margin_right, dpi);
  const double bottom = PointsOf(uneven.margin_bottom, dpi);
  const bool valid =
      grid.page_width > 0.0 && grid.page_height > 0.0 && InRange(grid.page_width, kMaxPageSide) &&
      InRange(grid.page_height, kMaxPageSide) && sheet.columns >= 1 &&
      sheet.columns <= kMaxSheetColumns && sheet.rows >= 1 && sheet.rows <= kMaxSheetRows &&
      InRange(label_width, kMaxPageSide) && InRange(label_height, kMaxPageSide) &&
      InRange(grid.margin_x, kMaxPageSide) && InRange(grid.margin_y, kMaxPageSide) &&
      InRange(grid.gap_x, kMaxPageSide) && InRange(grid.gap_y, kMaxPageSide) &&
      InRange(right, kMaxPageSide) && InRange(bottom, kMaxPageSide);
  if (!valid) return grid;
  grid.cell_width = label_width > 0.0
                        ? label_width
                        : Share(grid.page_width, grid.margin_x + right, grid.gap_x, sheet.columns);
  grid.cell_height = label_height > 0.0
                         ? label_height
                         : Share(grid.page_height, grid.margin_y + bottom, grid.gap_y, sheet.rows);
  grid.needed_width =
      grid.margin_x + right + sheet.columns * grid.cell_width + (sheet.columns - 1) * grid.gap_x;
  grid.needed_height =
      grid.margin_y + bottom + sheet.rows * grid.cell_height + (sheet.rows - 1) * grid.gap_y;
  grid.fits = grid.cell_width > kTolerance && grid.cell_height > kTolerance &&
              grid.needed_width <= grid.page_width + kTolerance &&
              grid.needed_height <= grid.page_height + kTolerance;
  return grid;
}

namespace library {

bool FitsCell(const SheetGrid& grid, double width, double height) {
  return width <= grid.cell_width + kTolerance && height <= grid.cell_height + kTolerance;
}

CellCorner PlaceInCell(const SheetGrid& grid, int columns, int cell, double width, double height,
                       double dot) {
  const int column = cell % columns;
  const int row = cell / columns;
  const double left = grid.margin_x + column * (grid.cell_width + grid.gap_x);
  const double top = grid.margin_y + row * (grid.cell_height + grid.gap_y);
  const auto place = [dot](double start, double cell_length, double length) {
    const double centred = std::round((start + (cell_length - length) / 2.0) / dot) * dot;
    return std::clamp(centred, start, start + cell_length - length);
  };
  // From the top of the page down to the picture's top; PDF counts from the bottom up.
  const double y = place(top, grid.cell_height, height);
  return {place(left, grid.cell_width, width), grid.page_height - y - height};
}

}  // namespace library

struct SheetWriter::State {
  State(const UnevenSheet& sheet_in, const RenderOptions& options_in)
      : sheet(sheet_in.sheet),
        options(options_in),
        grid(GridOf(sheet_in, options_in.dpi())),
        writer([this](std::string_view bytes) { Write(bytes); }) {
    Validate(options);
    if (!grid.fits) {
      library::Fail(platform::err::kInvalidPropertyValue, Cause::kOutOfRange,
                    "the sheet's sizes are out of range, or its grid does not fit its page");
    }
  }

  ~State() {
    if (spool != nullptr) std::fclose(spool);
  }

  void Write(std::string_view bytes) {
    if (sink) {
      sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()));
      return;
    }
    library::AppendToSpool(spool,
                           std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           path);
  }

  // The page drawn so far goes out, and the next begins empty.
  void EndPage() {
    std::string width, height;
    library::AppendNumber(width, grid.page_width);
    library::AppendNumber(height, grid.page_height);
    writer.AddPage(width, height, content);
    content.clear();
  }

  Sheet sheet;
  RenderOptions options;
  SheetGrid grid;
  Sink sink;
  std::FILE* spool = nullptr;
  std::filesystem::path path;
  library::PdfWriter writer;
  std::string content;  // the page's operators so far
  long labels = 0;
  long pages = 0;
  int cell = 0;  // the next cell on the page
  bool finished = false;
};

SheetWriter::SheetWriter(const Sheet& sheet, const RenderOptions& options, Sink sink)
    : SheetWriter(UnevenSheet{sheet, sheet.margin_x, sheet.margin_y}, options, std::move(sink)) {}

SheetWriter::SheetWriter(const Sheet& sheet, const RenderOptions& options,
                         const std::filesystem::path& path)
    : SheetWriter(UnevenSheet{sheet, sheet.margin_x, sheet.margin_y}, options, path) {}

SheetWriter::SheetWriter(const UnevenSheet& sheet, const RenderOptions& options, Sink sink)
    : state_(std::make_unique<State>(sheet, options)) {
  state_->sink = std::move(sink);
}

SheetWriter::SheetWriter(const UnevenSheet& sheet, const RenderOptions& options,
                         const std::filesystem::path& path)
    : state_(std::make_unique<State>(sheet, options)) {
  state_->path = path;
  state_->spool = library::OpenSpool(path);
}

SheetWriter::SheetWriter(SheetWriter&&) noexcept = default;
SheetWriter& SheetWriter::operator=(SheetWriter&&) noexcept = default;
SheetWriter::~SheetWriter() = default;

void SheetWriter::Add(const Symbol& symbol) {
  State& state = *state_;
  if (state.finished) {
    library::Fail(platform::err::kInvalidCall, Cause::kFinished, "the sheet is finished");
  }
  const library::Layout layout = library::LayoutOf(symbol, state.options);
  const PaperSize size = library::PaperSizeOf(layout, state.options);
  const SheetGrid& grid = state.grid;
  if (!library::FitsCell(grid, size.width, size.height)) {
    library::Fail(platform::err::kInvalidPropertyValue, Cause::kTooLarge,
                  "the symbol is larger than its label on the sheet");
  }
  const int per_page = state.sheet.columns * state.sheet.rows;
  if (state.cell == per_page) {
    state.EndPage();
    state.cell = 0;
  }
  if (state.cell == 0) ++state.pages;
  const library::CellCorner corner =
      library::PlaceInCell(grid, state.sheet.columns, state.cell, size.width, size.height,
                           library::PointsPerDot(state.options));
  const std::size_t before = state.content.size();
  try {
    library::AppendPdfSymbol(state.writer, state.content, layout, state.options, corner.left,
                             corner.bottom);
  } catch (...) {
    state.content.resize(before);
    throw;
  }
  ++state.cell;
  ++state.labels;
}

void SheetWriter::Finish() {
  State& state = *state_;
  if (state.finished) {
    library::Fail(platform::err::kInvalidCall, Cause::kFinished, "the sheet is finished");
  }
  if (state.pages == 0) state.pages = 1;
  state.EndPage();
  state.writer.Finish();
  state.finished = true;
  if (state.spool == nullptr) return;
  library::WriteSpool(state.spool, state.path);
}

long SheetWriter::labels() const noexcept {
  return state_->labels;
}

long SheetWriter::pages() const noexcept {
  return state_->pages;
}

}  // namespace stripemark
