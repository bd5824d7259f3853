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
#include "library/spool.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "stripemark/label.h"

namespace stripemark {
namespace {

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

  // A page of the label, its mask made ready.
  void AddPage(const LabelPdfPage& page, std::string_view mask) {
    if (!pdf) {
      pdf = MakePdfWriter(&State::WriteTo, this);
    }
    width.clear();
    height.clear();
    library::AppendDotLength(width, page.width(), page.dpi());
    library::AppendDotLength(height, page.height(), page.dpi());
    pdf->AddMaskPage(width, height, page.width(), page.height(), mask);
  }

  std::unique_ptr<library::PdfWriter> pdf;
  std::string width, height;  // a page's, in points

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

LabelFileWriter::LabelFileWriter(LabelFileWriter&&) noexcept = default;
LabelFileWriter& LabelFileWriter::operator=(LabelFileWriter&&) noexcept = default;
LabelFileWriter::~LabelFileWriter() = default;

long LabelFileWriter::labels() const noexcept {
  return state_->labels;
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
  if (state.format != Format::kPdf) library::Fail(platform::err::kInvalidCall);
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
    library::AsLibraryErrors([&] { state.pdf->Finish(); });
  }
  state.finished = true;
  if (state.spool == nullptr) return;
  library::WriteSpool(state.spool, state.path);
}

}  // namespace stripemark
