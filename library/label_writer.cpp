// Files of many labels: ZPL labels one after another, or a PDF page a label, spooled to a
// temporary file and written whole at the end.
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "library/deflater.h"
#include "library/dots.h"
#include "library/formats.h"
#include "library/guard.h"
#include "library/messages.h"
#include "library/number_format.h"
#include "library/pdf_writer.h"
#include "library/sheet_cells.h"
#include "library/spool.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "stripemark/label.h"

namespace stripemark {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A PDF writer whose bytes go to write(context, bytes).
std::unique_ptr<library::PdfWriter> MakePdfWriter(void (*write)(void*,
                                                                std::span<const std::uint8_t>),
                                                  void* context) {
  return std::make_unique<library::PdfWriter>([write, context](std::string_view piece) {
    write(context, std::span<const std::uint8_t>(
                       reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
  });
}

}  // namespace

LabelPdfPage::LabelPdfPage(const Bitmap& label) {
  library::AsLibraryErrors([&] {
    if (label.width() <= 0 || label.height() <= 0) library::Fail(platform::err::kInvalidCall);
    width_ = label.width();
    height_ = label.height();
    dpi_ = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    // The rows of bits, each from a byte's start, gathered in one buffer a thread.
    thread_local std::vector<std::uint8_t> bits;
    const auto columns = static_cast<std::size_t>(width_);
    const std::size_t row_bytes = (columns + 7) / 8;
    bits.resize(row_bytes * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = bits.data() + row_bytes * static_cast<std::size_t>(y);
      if (y > 0 && std::memcmp(label.row(y).data(), label.row(y - 1).data(), columns) == 0) {
        std::memcpy(row, row - row_bytes, row_bytes);  // the row before, again
      } else {
        library::PackRowTopBitFirst(label.row(y).data(), columns, row);
      }
    }
    library::AppendDeflated(
        std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()), mask_);
  });
}

struct LabelFileWriter::State {
  ~State() {
    if (spool != nullptr) std::fclose(spool);
  }

  void Write(std::span<const std::uint8_t> bytes) {
    if (sink) {
      sink(bytes);
      return;
    }
    library::AppendToSpool(spool,
                           std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           path);
  }

  static void WriteTo(void* context, std::span<const std::uint8_t> bytes) {
    static_cast<State*>(context)->Write(bytes);
  }

  // The label's dots as an image mask painted black, each dot 72 / dpi points, its bottom left
  // corner at (left, bottom) points. The mask is an inline image in ASCII hexadecimal, eight dots a
  // byte, the first in the top bit.
  static void AppendImage(std::string& content, const Bitmap& label, double left, double bottom) {
    const int dpi = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    content += "q 0 0 0 rg\n";
    library::AppendNumber(content, kPointsPerInch / dpi);
    content += " 0 0 ";
    library::AppendNumber(content, kPointsPerInch / dpi);
    content += ' ';
    library::AppendNumber(content, left);
    content += ' ';
    library::AppendNumber(content, bottom);
    content += " cm\n";
    library::AppendInteger(content, label.width());
    content += " 0 0 ";
    library::AppendInteger(content, label.height());
    content += " 0 0 cm\nBI /W ";
    library::AppendInteger(content, label.width());
    content += " /H ";
    library::AppendInteger(content, label.height());
    content += " /IM true /BPC 1 /D [1 0] /F /AHx ID\n";
    for (int y = 0; y < label.height(); ++y) {
      const std::uint8_t* dots = label.row(y).data();
      const int whole = label.width() / 8;
      for (int n = 0; n < whole; ++n, dots += 8) {
        const std::uint8_t byte = library::EightWhite(dots)
                                      ? 0
                                      : library::PackEightDots<library::FirstDot::kTopBit>(dots);
        content += kHex[byte >> 4];
        content += kHex[byte & 0xFu];
      }
      if (whole * 8 < label.width()) {
        unsigned byte = 0;
        for (int x = whole * 8; x < label.width(); ++x, ++dots) {
          if (*dots == Bitmap::kBlack) byte |= 0x80u >> (x % 8);
        }
        content += kHex[byte >> 4];
        content += kHex[byte & 0xFu];
      }
      content += '\n';
    }
    content += ">\nEI\nQ\n";
  }

  void StartPdf() {
    if (!pdf) pdf = MakePdfWriter(&State::WriteTo, this);
  }

  // A page of the label, its mask made ready.
  void AddPage(const LabelPdfPage& page, std::string_view mask) {
    StartPdf();
    width.clear();
    height.clear();
    library::AppendDotLength(width, page.width(), page.dpi());
    library::AppendDotLength(height, page.height(), page.dpi());
    pdf->AddMaskPage(width, height, page.width(), page.height(), mask);
  }

  // The sheet's page drawn so far goes out, and the next begins empty.
  void EndSheetPage() {
    width.clear();
    height.clear();
    library::AppendNumber(width, grid.page_width);
    library::AppendNumber(height, grid.page_height);
    pdf->AddPage(width, height, content);
    content.clear();
    cell = 0;
  }

  // The label in the sheet's next cell.
  void AddToSheet(const Bitmap& label) {
    StartPdf();
    if (cell == sheet.columns * sheet.rows) EndSheetPage();
    if (cell == 0) ++sheet_pages;
    const int dpi = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    const double dot = kPointsPerInch / dpi;
    const library::CellCorner corner = library::PlaceInCell(
        grid, sheet.columns, cell, label.width() * dot, label.height() * dot, dot);
    AppendImage(content, label, corner.left, corner.bottom);
    ++cell;
  }

  // The sheet and its grid at the label's dpi, refused as SheetWriter refuses one, and a label
  // larger than its cell.
  void TakeSheet(const UnevenSheet& uneven, const Label& label) {
    format = Format::kPdf;
    on_sheet = true;
    sheet = uneven.sheet;
    grid = GridOf(uneven, label.dpi());
    if (!grid.fits) {
      library::Fail(platform::err::kInvalidPropertyValue, Cause::kOutOfRange,
                    "the sheet's sizes are out of range, or its grid does not fit its page");
    }
    const double dot = kPointsPerInch / label.dpi();
    CheckFits(label.width() * dot, label.height() * dot);
  }

  // Error 380 for a label of `width` x `height` points larger than the sheet's cell.
  void CheckFits(double width, double height) const {
    if (library::FitsCell(grid, width, height)) return;
    library::Fail(platform::err::kInvalidPropertyValue, Cause::kTooLarge,
                  "the label of " + MmSize(width, height) + " is larger than the sheet's cell of " +
                      MmSize(grid.cell_width, grid.cell_height));
  }

  // "63.5 x 38.1 mm".
  static std::string MmSize(double width, double height) {
    std::string text;
    library::AppendFixed(text, width * 25.4 / kPointsPerInch, 2);
    text += " x ";
    library::AppendFixed(text, height * 25.4 / kPointsPerInch, 2);
    return text + " mm";
  }

  bool on_sheet = false;
  Sheet sheet;
  SheetGrid grid;
  int cell = 0;  // the next cell on the sheet's page
  long sheet_pages = 0;

  std::unique_ptr<library::PdfWriter> pdf;
  std::string width, height;  // a page's, in points
  std::string content;        // a sheet's page so far

  Format format = Format::kZpl;
  Sink sink;
  std::FILE* spool = nullptr;
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  long labels = 0;
  bool finished = false;
};

namespace {

void CheckFormat(Format format) {
  if (format != Format::kZpl && format != Format::kPdf) {
    throw Error(ErrorCode::kInvalidCall, Cause::kUnknownExtension,
                "a file of many labels is ZPL or PDF");
  }
}

}  // namespace

LabelFileWriter::LabelFileWriter(const std::filesystem::path& path, Format format)
    : state_(std::make_unique<State>()) {
  CheckFormat(format);
  state_->format = format;
  state_->path = path;
  state_->spool = library::OpenSpool(path);
}

LabelFileWriter::LabelFileWriter(Sink sink, Format format) : state_(std::make_unique<State>()) {
  CheckFormat(format);
  state_->format = format;
  state_->sink = std::move(sink);
}

LabelFileWriter::LabelFileWriter(const std::filesystem::path& path, const UnevenSheet& sheet,
                                 const Label& label)
    : state_(std::make_unique<State>()) {
  state_->TakeSheet(sheet, label);
  state_->path = path;
  state_->spool = library::OpenSpool(path);
}

LabelFileWriter::LabelFileWriter(Sink sink, const UnevenSheet& sheet, const Label& label)
    : state_(std::make_unique<State>()) {
  state_->TakeSheet(sheet, label);
  state_->sink = std::move(sink);
}

LabelFileWriter::LabelFileWriter(LabelFileWriter&&) noexcept = default;
LabelFileWriter& LabelFileWriter::operator=(LabelFileWriter&&) noexcept = default;
LabelFileWriter::~LabelFileWriter() = default;

long LabelFileWriter::labels() const noexcept {
  return state_->labels;
}

long LabelFileWriter::pages() const noexcept {
  if (state_->on_sheet) return state_->sheet_pages;
  return state_->pdf ? state_->pdf->pages() : 0;
}

void LabelFileWriter::Add(const Bitmap& label, int copies) {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall, Cause::kFinished);
  if (copies < 1) library::FailOutOfRange("copies", copies, 1, INT32_MAX);
  library::AsLibraryErrors([&] {
    if (state.format == Format::kZpl) {
      state.bytes.clear();
      library::AppendZplLabel(label, copies, state.bytes);
      state.Write(state.bytes);
    } else if (state.on_sheet) {
      const double dot = kPointsPerInch / (label.dpi() > 0 ? label.dpi() : kScreenDpi);
      state.CheckFits(label.width() * dot, label.height() * dot);
      for (int i = 0; i < copies; ++i) state.AddToSheet(label);
    } else {
      const LabelPdfPage page(label);
      for (int i = 0; i < copies; ++i) state.AddPage(page, page.mask_);
    }
  });
  ++state.labels;
}

void LabelFileWriter::Add(const LabelPdfPage& page, int copies) {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall, Cause::kFinished);
  if (state.format != Format::kPdf || state.on_sheet) library::Fail(platform::err::kInvalidCall);
  if (copies < 1) library::FailOutOfRange("copies", copies, 1, INT32_MAX);
  library::AsLibraryErrors([&] {
    for (int i = 0; i < copies; ++i) state.AddPage(page, page.mask_);
  });
  ++state.labels;
}

void LabelFileWriter::AddBytes(std::span<const std::uint8_t> zpl) {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall, Cause::kFinished);
  if (state.format != Format::kZpl) library::Fail(platform::err::kInvalidCall);
  library::AsLibraryErrors([&] { state.Write(zpl); });
  ++state.labels;
}

void LabelFileWriter::Finish() {
  State& state = *state_;
  if (state.finished) library::Fail(platform::err::kInvalidCall, Cause::kFinished);
  if (state.format == Format::kPdf) {
    if (!state.pdf) {
      throw Error(ErrorCode::kInvalidCall, Cause::kNoData, "a PDF of no labels has no page");
    }
    library::AsLibraryErrors([&] {
      if (state.on_sheet) state.EndSheetPage();
      state.pdf->Finish();
    });
  }
  state.finished = true;
  if (state.spool == nullptr) return;
  library::WriteSpool(state.spool, state.path);
}

}  // namespace stripemark
