// Label sheets: symbols laid out on the grid of a PDF's pages, each page written out once it is
// full.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "library/guard.h"
#include "library/layout.h"
#include "library/vector.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace {

// Lengths that differ by less than this many points are the same: sizes given in millimetres or
// inches come out of a division.
constexpr double kTolerance = 1e-6;

// Bytes read back from the spool at a time.
constexpr std::size_t kSpoolPiece = 64 * 1024;

bool Length(double value, double high) {
  return std::isfinite(value) && value >= 0.0 && value <= high;
}

// The sheet's share of the page for one cell across (or down), when the label's size is not given.
double Share(double page, double margin, double gap, int count) {
  return (page - 2.0 * margin - (count - 1) * gap) / count;
}

void FailWrite(int error) {
  library::Fail(error == ENOSPC || error == EDQUOT ? platform::err::kDiskFull
                                                   : platform::err::kDeviceIoError);
}

}  // namespace

SheetGrid GridOf(const Sheet& sheet) {
  SheetGrid grid;
  const bool valid =
      sheet.page_width > 0.0 && sheet.page_height > 0.0 &&
      Length(sheet.page_width, kMaxPageSide) && Length(sheet.page_height, kMaxPageSide) &&
      sheet.columns >= 1 && sheet.columns <= kMaxSheetColumns && sheet.rows >= 1 &&
      sheet.rows <= kMaxSheetRows && Length(sheet.label_width, kMaxPageSide) &&
      Length(sheet.label_height, kMaxPageSide) && Length(sheet.margin_x, kMaxPageSide) &&
      Length(sheet.margin_y, kMaxPageSide) && Length(sheet.gap_x, kMaxPageSide) &&
      Length(sheet.gap_y, kMaxPageSide);
  if (!valid) return grid;
  grid.cell_width = sheet.label_width > 0.0
                        ? sheet.label_width
                        : Share(sheet.page_width, sheet.margin_x, sheet.gap_x, sheet.columns);
  grid.cell_height = sheet.label_height > 0.0
                         ? sheet.label_height
                         : Share(sheet.page_height, sheet.margin_y, sheet.gap_y, sheet.rows);
  grid.needed_width = 2.0 * sheet.margin_x + sheet.columns * grid.cell_width +
                      (sheet.columns - 1) * sheet.gap_x;
  grid.needed_height =
      2.0 * sheet.margin_y + sheet.rows * grid.cell_height + (sheet.rows - 1) * sheet.gap_y;
  grid.fits = grid.cell_width > kTolerance && grid.cell_height > kTolerance &&
              grid.needed_width <= sheet.page_width + kTolerance &&
              grid.needed_height <= sheet.page_height + kTolerance;
  return grid;
}

struct SheetWriter::State {
  State(const Sheet& sheet_in, const Options& options_in)
      : sheet(sheet_in),
        options(options_in),
        grid(GridOf(sheet_in)),
        output(Write, this),
        surface(nullptr, cairo_surface_destroy),
        cr(nullptr, cairo_destroy) {
    Validate(options);
    if (!grid.fits) library::Fail(platform::err::kInvalidPropertyValue);
  }

  ~State() {
    if (!finished) output.Silence();
    cr.reset();
    surface.reset();
    if (spool != nullptr) std::fclose(spool);
  }

  void Open() {
    surface.reset(library::MakePdfSurface(&library::CairoOutput::Callback, &output,
                                          sheet.page_width, sheet.page_height));
    cr.reset(cairo_create(surface.get()));
    Check();
  }

  static void Write(void* context, std::span<const std::uint8_t> bytes) {
    State& state = *static_cast<State*>(context);
    if (state.sink) {
      state.sink(bytes);
      return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), state.spool) != bytes.size()) FailWrite(errno);
  }

  void Check() const {
    output.Check(cr ? cairo_status(cr.get()) : cairo_surface_status(surface.get()));
  }

  // Hands the spooled document over, from its first byte, in pieces.
  void ReadSpool(const std::function<void(std::span<const std::byte>)>& write) const {
    std::vector<std::byte> piece(kSpoolPiece);
    const int fd = fileno(spool);
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd, piece.data(), piece.size(), at);
      if (got < 0) {
        if (errno == EINTR) continue;
        FailWrite(errno);
      }
      if (got == 0) return;
      write(std::span<const std::byte>(piece.data(), static_cast<std::size_t>(got)));
      at += got;
    }
  }

  Sheet sheet;
  Options options;
  SheetGrid grid;
  Sink sink;
  std::FILE* spool = nullptr;
  std::filesystem::path path;
  library::CairoOutput output;
  library::Surface surface;
  library::Context cr;
  long labels = 0;
  int pages = 0;
  int cell = 0;  // the next cell on the page
  bool finished = false;
};

SheetWriter::SheetWriter(const Sheet& sheet, const Options& options, Sink sink)
    : state_(std::make_unique<State>(sheet, options)) {
  state_->sink = std::move(sink);
  state_->Open();
}

SheetWriter::SheetWriter(const Sheet& sheet, const Options& options,
                         const std::filesystem::path& path)
    : state_(std::make_unique<State>(sheet, options)) {
  state_->path = path;
  state_->spool = std::tmpfile();
  if (state_->spool == nullptr) FailWrite(errno);
  state_->Open();
}

SheetWriter::SheetWriter(SheetWriter&&) noexcept = default;
SheetWriter& SheetWriter::operator=(SheetWriter&&) noexcept = default;
SheetWriter::~SheetWriter() = default;

void SheetWriter::Add(const Symbol& symbol) {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall);
  const library::Layout layout = library::LayOut(symbol, state.options);
  const PaperSize size = library::PaperSizeOf(layout, state.options);
  const SheetGrid& grid = state.grid;
  if (size.width > grid.cell_width + kTolerance || size.height > grid.cell_height + kTolerance) {
    library::Fail(platform::err::kInvalidPropertyValue);
  }
  const int per_page = state.sheet.columns * state.sheet.rows;
  if (state.cell == per_page) {
    cairo_show_page(state.cr.get());
    state.Check();
    state.cell = 0;
  }
  if (state.cell == 0) ++state.pages;
  const int column = state.cell % state.sheet.columns;
  const int row = state.cell / state.sheet.columns;
  const double left = state.sheet.margin_x + column * (grid.cell_width + state.sheet.gap_x);
  const double top = state.sheet.margin_y + row * (grid.cell_height + state.sheet.gap_y);
  // Centred, on the page's grid of dots, so that a printer of the options' resolution puts every
  // edge on a dot's edge; but never out of its cell.
  const double dot = library::PointsPerDot(state.options);
  const auto place = [dot](double start, double cell, double length) {
    const double centred = std::round((start + (cell - length) / 2.0) / dot) * dot;
    return std::clamp(centred, start, start + cell - length);
  };
  cairo_t* cr = state.cr.get();
  cairo_save(cr);
  cairo_translate(cr, place(left, grid.cell_width, size.width),
                  place(top, grid.cell_height, size.height));
  library::PaintSymbol(cr, symbol, layout, state.options);
  cairo_restore(cr);
  state.Check();
  ++state.cell;
  ++state.labels;
}

void SheetWriter::Finish() {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall);
  if (state.pages == 0) state.pages = 1;
  cairo_show_page(state.cr.get());
  state.Check();
  state.cr.reset();
  cairo_surface_finish(state.surface.get());
  state.Check();
  state.finished = true;
  if (state.spool == nullptr) return;
  if (std::fflush(state.spool) != 0) FailWrite(errno);
  library::Guarded([&] {
    platform::WriteWholeFile(platform::FromUtf8(state.path.string()),
                             [&](const std::function<void(std::span<const std::byte>)>& write) {
                               state.ReadSpool(write);
                             });
  });
}

long SheetWriter::labels() const noexcept {
  return state_->labels;
}

int SheetWriter::pages() const noexcept {
  return state_->pages;
}

}  // namespace stripemark
