#include "cli/draw.h"

#include <cerrno>
#include <span>

#include "cli/batch.h"
#include "cli/guard.h"
#include "cli/sheet.h"
#include "library/messages.h"
#include "platform/error.h"
#include "platform/file_output.h"

namespace stripemark::cli {
namespace {

// The Code 128 minimum of the quiet zone on each side, in modules.
constexpr int kCode128QuietZone = 10;

}  // namespace

const char* Extension(Format format) {
  switch (format) {
    case Format::kPng:
      return ".png";
    case Format::kSvg:
      return ".svg";
    case Format::kPdf:
      return ".pdf";
    case Format::kEps:
      return ".eps";
    case Format::kZpl:
      return ".zpl";
    case Format::kBmp:
      break;
  }
  return ".bmp";
}

std::string DescribeWriteError(int number, std::string_view path) {
  return "cannot write " + library::Shown(path) + ": " +
         library::DescribeWriteFailure(number, path);
}

std::string DescribeDataError(const Error& error, std::string_view data, const Options& options) {
  return library::DescribeData(error, data, options, {.refusal = "--odd refuse", .text = "--text"});
}

bool TakesLeadingZero(std::string_view data, const Options& options) {
  return options.kind == DataKind::kDigits && options.odd == OddDigits::kLeadingZero &&
         data.size() % 2 == 1;
}

void WriteSymbolFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  platform::WriteWholeFile(std::string_view(path), {std::as_bytes(std::span(bytes))});
}

bool OutputFormat(const DrawSettings& settings, const std::string& path, Format& format,
                  std::FILE* err) {
  if (settings.file_type) {
    format = *settings.file_type;
    return true;
  }
  try {
    format = FormatOf(path);
  } catch (const Error&) {
    std::fprintf(err,
                 "stripemark: %s is of no known file type: name it .bmp, .png, .svg, .pdf, .eps or "
                 ".zpl, or give --filetype\n",
                 library::Shown(path).c_str());
    return false;
  }
  return true;
}

void WarnOfQuietZone(const Options& options, std::FILE* err) {
  if (options.quiet_zone >= kCode128QuietZone) return;
  std::fprintf(err,
               "stripemark: warning: a quiet zone of %d modules is less than the Code 128 minimum "
               "of %d; scanners may refuse the symbol\n",
               options.quiet_zone, kCode128QuietZone);
}

int RunDraw(const DrawSettings& settings, std::FILE* out, std::FILE* err) {
  const std::string& digits = settings.digits;
  const bool to_standard_output = settings.output == "-";
  std::string path = settings.output;
  if (path.empty() && settings.options.kind != DataKind::kDigits) {
    std::fprintf(err,
                 "stripemark: with --text or --gs1, name the file with -o: the data is no "
                 "file name\n");
    return 2;
  }
  if (path.empty()) path = digits + Extension(settings.file_type.value_or(Format::kBmp));
  Format format = settings.file_type.value_or(Format::kBmp);
  if (!to_standard_output && !OutputFormat(settings, path, format, err)) return 2;

  std::vector<std::uint8_t> bytes;
  try {
    Draw(digits, settings.options, format, bytes);
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n",
                 DescribeDataError(error, digits, settings.options).c_str());
    return 2;
  }
  WarnOfQuietZone(settings.options, err);
  if (TakesLeadingZero(digits, settings.options)) {
    std::fprintf(err,
                 "stripemark: %s has an odd number of digits: the symbol encodes a leading zero, "
                 "and scanners read '0%s (--odd exact encodes the digits as given)\n",
                 library::Shown(digits).c_str(), library::Shown(digits).c_str() + 1);
  }

  if (to_standard_output) {
    // A failure to write is the guard's to report, once, as for every subcommand's output.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
      throw OutputFailed(errno);
    }
    return 0;
  }
  try {
    WriteSymbolFile(path, bytes);
  } catch (const platform::RuntimeError& error) {
    std::fprintf(err, "stripemark: %s\n", DescribeWriteError(error.number(), path).c_str());
    return 1;
  }
  return 0;
}

int RunDrawCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
  DrawSettings settings;
  if (const std::optional<int> status = ParseDrawArguments(argc, argv, settings, out, err)) {
    return *status;
  }
  if (!settings.sheet.page.empty()) return RunSheet(settings, out, err);
  if (settings.batch) return RunBatch(settings, err);
  return RunDraw(settings, out, err);
}

}  // namespace stripemark::cli
