// Files of many labels: ZPL labels one after another, or a PDF page a label, spooled to a
// temporary file and written whole at the end.
#include <unistd.h>

#if STRIPEMARK_HAVE_CAIRO
#include <cairo-pdf.h>
#endif

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "library/dots.h"
#include "library/formats.h"
#include "library/guard.h"
#include "library/messages.h"
#include "library/vector.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "platform/missing.h"
#include "stripemark/label.h"

namespace stripemark {
namespace {

constexpr std::size_t kSpoolPiece = 64 * 1024;

[[noreturn]] void FailWrite(int error, const std::filesystem::path& path) {
  throw library::FileError(
      error == ENOSPC || error == EDQUOT ? platform::err::kDiskFull : platform::err::kDeviceIoError,
      path.native());
}

}  // namespace

struct LabelFileWriter::State {
  ~State() {
#if STRIPEMARK_HAVE_CAIRO
    if (!finished) output.Silence();
    cr.reset();
    surface.reset();
#endif
    if (spool != nullptr) std::fclose(spool);
  }

  void Write(std::span<const std::uint8_t> bytes) {
    if (sink) {
      sink(bytes);
      return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), spool) != bytes.size()) FailWrite(errno, path);
  }

  static void WriteTo(void* context, std::span<const std::uint8_t> bytes) {
    static_cast<State*>(context)->Write(bytes);
  }

  // Hands the spooled file over, from its first byte, in pieces.
  void ReadSpool(const std::function<void(std::span<const std::byte>)>& write) const {
    std::vector<std::byte> piece(kSpoolPiece);
    const int fd = fileno(spool);
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd, piece.data(), piece.size(), at);
      if (got < 0) {
        if (errno == EINTR) continue;
        FailWrite(errno, path);
      }
      if (got == 0) return;
      write(std::span<const std::byte>(piece.data(), static_cast<std::size_t>(got)));
      at += got;
    }
  }

#if STRIPEMARK_HAVE_CAIRO
  void Check() const {
    output.Check(cr ? cairo_status(cr.get()) : cairo_surface_status(surface.get()));
  }

  // A page of the label: its dots as an image mask, painted black, each dot 72 / dpi points.
  void AddPage(const Bitmap& label) {
    const int dpi = label.dpi() > 0 ? label.dpi() : kScreenDpi;
    const double scale = kPointsPerInch / dpi;
    if (!surface) {
      surface.reset(library::MakePdfSurface(&library::CairoOutput::Callback, &output,
                                            label.width() * scale, label.height() * scale));
      Check();
    } else {
      cairo_pdf_surface_set_size(surface.get(), label.width() * scale, label.height() * scale);
    }
    library::Surface mask(
        cairo_image_surface_create(CAIRO_FORMAT_A1, label.width(), label.height()),
        &cairo_surface_destroy);
    output.Check(cairo_surface_status(mask.get()));
    cairo_surface_flush(mask.get());
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < label.height(); ++y) {
      const std::uint8_t* dots = label.row(y).data();
      unsigned char* bits = data + static_cast<ptrdiff_t>(y) * stride;
      std::memset(bits, 0, static_cast<std::size_t>(stride));
      if constexpr (std::endian::native == std::endian::little) {
        // A1 holds 32 dots a word, the first in its lowest bit: on a little-endian machine, eight
        // dots a byte, the first in the byte's lowest bit.
        const int whole = label.width() / 8;
        for (int n = 0; n < whole; ++n, dots += 8) {
          if (!library::EightWhite(dots)) {
            bits[n] = library::PackEightDots<library::FirstDot::kLowestBit>(dots);
          }
        }
        for (int x = whole * 8; x < label.width(); ++x, ++dots) {
          if (*dots == Bitmap::kBlack) bits[x / 8] |= static_cast<unsigned char>(1u << (x % 8));
        }
      } else {
        // On a big-endian one, the first dot of a word is its highest bit.
        auto* words = reinterpret_cast<std::uint32_t*>(bits);
        for (int x = 0; x < label.width(); ++x) {
          if (dots[x] == Bitmap::kBlack) words[x / 32] |= 0x80000000u >> (x % 32);
        }
      }
    }
    cairo_surface_mark_dirty(mask.get());
    library::Context context(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* c = context.get();
    cairo_scale(c, scale, scale);
    cairo_set_source_rgb(c, 0, 0, 0);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.get());
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(c, pattern);
    cairo_pattern_destroy(pattern);
    cairo_show_page(c);
    output.Check(cairo_status(c));
  }

  library::Surface surface{nullptr, &cairo_surface_destroy};
  library::Context cr{nullptr, &cairo_destroy};
  library::CairoOutput output{&State::WriteTo, this};
#endif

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
  state_->spool = std::tmpfile();
  if (state_->spool == nullptr) FailWrite(errno, path);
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
#if STRIPEMARK_HAVE_CAIRO
      for (int i = 0; i < copies; ++i) state.AddPage(label);
#else
      platform::RaiseMissing(platform::Missing::kCairo);
#endif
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
#if STRIPEMARK_HAVE_CAIRO
  if (state.format == Format::kPdf) {
    if (!state.surface) {
      throw Error(ErrorCode::kInvalidCall, Cause::kNoData, "a PDF of no labels has no page");
    }
    cairo_surface_finish(state.surface.get());
    state.Check();
  }
#endif
  state.finished = true;
  if (state.spool == nullptr) return;
  if (std::fflush(state.spool) != 0) FailWrite(errno, state.path);
  library::AsFileErrors(state.path.native(), [&] {
    platform::WriteWholeFile(std::string_view(state.path.native()),
                             [&](const std::function<void(std::span<const std::byte>)>& write) {
                               state.ReadSpool(write);
                             });
  });
}

}  // namespace stripemark
