// The high tier: data to file bytes, or to a file.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/formats.h"
#include "library/guard.h"
#include "platform/error.h"
#include "platform/file_output.h"
#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark {

void Draw(std::string_view data, const Options& options, Format format,
          std::vector<std::uint8_t>& out) {
  out.clear();
  Validate(options);
  const Symbol symbol = Encode(data, options.kind, options.odd);
  try {
    switch (format) {
      case Format::kBmp:
        library::AppendBmp(Render(symbol, options), out);
        return;
      case Format::kPng:
        library::AppendPng(Render(symbol, options), out);
        return;
      case Format::kSvg:
        library::AppendSvg(symbol, options, out);
        return;
      case Format::kPdf:
        library::AppendPdf(symbol, options, out);
        return;
      case Format::kEps:
        library::AppendEps(symbol, options, out);
        return;
      case Format::kZpl:
        library::AppendZpl(Render(symbol, options), out);
        return;
    }
    library::Fail(platform::err::kInvalidCall);
  } catch (...) {
    out.clear();  // no part of a file
    throw;
  }
}

std::vector<std::uint8_t> Draw(std::string_view data, const Options& options, Format format) {
  std::vector<std::uint8_t> out;
  Draw(data, options, format, out);
  return out;
}

Format FormatOf(const std::filesystem::path& path) {
  const std::string extension = platform::FoldedCase(std::string_view(path.extension().native()));
  if (extension == ".bmp") return Format::kBmp;
  if (extension == ".png") return Format::kPng;
  if (extension == ".svg") return Format::kSvg;
  if (extension == ".pdf") return Format::kPdf;
  if (extension == ".eps") return Format::kEps;
  if (extension == ".zpl") return Format::kZpl;
  library::Fail(platform::err::kInvalidCall);
}

void Save(std::string_view data, const std::filesystem::path& path, const Options& options) {
  const Format format = FormatOf(path);
  const std::vector<std::uint8_t> bytes = Draw(data, options, format);
  const std::span<const std::byte> record(reinterpret_cast<const std::byte*>(bytes.data()),
                                          bytes.size());
  library::AsLibraryErrors(
      [&] { platform::WriteWholeFile(std::string_view(path.native()), {record}); });
}

}  // namespace stripemark
