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

  // A page of the label: its dots as an image mask painted black, each dot 72 / dpi points. The
  // mask is an inline image in ASCII hexadecimal, eight dots a byte, the first in the top bit;
  // the page's content is compressed as a whole.
  void AddPage(const Bitmap& label) {
    const int dpi = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    if (!pdf) {
      pdf = MakePdfWriter(&State::WriteTo, this);
    }
    content.clear();
    content += "q 0 0 0 rg\n";
    library::AppendNumber(content, kPointsPerInch / dpi);
    content += " 0 0 ";
    library::AppendNumber(content, kPointsPerInch / dpi);
    content += " 0 0 cm\n";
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
    std::string width, height;
    library::AppendDotLength(width, label.width(), dpi);
    library::AppendDotLength(height, label.height(), dpi);
    pdf->AddPage(width, height, content);
  }

  std::unique_ptr<library::PdfWriter> pdf;
  std::string content;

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
      for (int i = 0; i < copies; ++i) state.AddPage(label);
    }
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
