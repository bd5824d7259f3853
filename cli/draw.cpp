#include "cli/draw.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <span>

#include "cli/batch.h"
#include "cli/guard.h"
#include "cli/sheet.h"

namespace stripemark::cli {
namespace {

// The Code 128 minimum of the quiet zone on each side, in modules.
constexpr int kCode128QuietZone = 10;

// The resolutions ZPL printers are made at, in dots per inch (6, 8, 12 and 24 dots per mm).
constexpr std::array<int, 4> kZplPrinterDpi = {152, 203, 300, 600};

// True when `path` names a folder: one that exists, or a name that ends in '/'.
bool NamesAFolder(const std::string& path) {
  if (!path.empty() && path.back() == '/') return true;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const char* Extension(Format format) {
  return InfoOf(format).extension.data();  // the table's literals end in a NUL
}

bool TakesLeadingZero(std::string_view data, const EncodeOptions& options) {
  return options.kind() == DataKind::kDigits && options.odd() == OddDigits::kLeadingZero &&
         data.size() % 2 == 1;
}

bool OutputFormat(const DrawSettings& settings, const std::string& path, Format& format,
                  std::FILE* err) {
  if (settings.file_type) {
    format = *settings.file_type;
    return true;
  }
  try {
    format = FormatOf(path);
  } catch (const Error& error) {
    if (NamesAFolder(path)) {
      std::string folder = path;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      const std::string example =
          (folder == "/" ? "" : folder) + (settings.batch ? "/~~~~~.png" : "/label.png");
      std::fprintf(err, "stripemark: cannot write %s: it is a folder: name %s in it, such as %s\n",
                   Shown(path).c_str(), settings.batch ? "the files" : "a file",
                   Shown(example).c_str());
      return false;
    }
    // The words of the library's save for the same path.
    std::fprintf(err, "stripemark: cannot write %s\n", Described(error, settings).c_str());
    return false;
  }
  return true;
}

bool IsStandardOutput(std::string_view output) {
  return output == "-" || output == "/dev/stdout" || output == "/dev/fd/1" ||
         output == "/proc/self/fd/1";
}

void WarnOfQuietZone(Symbology symbology, const RenderOptions& options, std::FILE* err) {
  const std::string warning = QuietZoneWarning(symbology, options);
  if (!warning.empty()) {
    // The library's words name its option: "quiet_zone=2 is below ...".
    std::fprintf(err, "stripemark: warning: --%s\n",
                 warning.substr(0, 10) == "quiet_zone" ? ("quiet-zone" + warning.substr(10)).c_str()
                                                       : warning.c_str());
    return;
  }
  if (symbology != Symbology::kCode128) return;  // the others refuse less than their own
  if (options.quiet_zone() == kAutoQuietZone || options.quiet_zone() >= kCode128QuietZone) return;
  std::fprintf(err,
               "stripemark: warning: a quiet zone of %d modules is less than the Code 128 minimum "
               "of %d; scanners may refuse the symbol\n",
               options.quiet_zone(), kCode128QuietZone);
}

void WarnOfPrinterResolution(Format format, const RenderOptions& options, std::FILE* err) {
  const int dpi = options.dpi();
  if (format != Format::kZpl || dpi == 0) return;
  for (const int made : kZplPrinterDpi) {
    if (dpi == made) return;
  }
  std::fprintf(err,
               "stripemark: warning: --dpi %d is no ZPL printer's: they come at 152, 203, 300 "
               "and 600 dpi (6, 8, 12 and 24 dots per mm); give the printer's own for sizes on "
               "paper to come out as asked\n",
               dpi);
}

// The dots ZPL's files are meant for when the image has no resolution of its own.
constexpr int kZplDefaultDpi = 203;
// The print head most ZPL printers have: 4 inches of dots.
constexpr int kHeadInches = 4;

void WarnOfLabelWidth(const DrawSettings& settings, const std::vector<std::uint8_t>& zpl,
                      std::FILE* err) {
  const std::string_view text(reinterpret_cast<const char*>(zpl.data()), zpl.size());
  const std::size_t at = text.find("^PW");
  if (at == std::string_view::npos) return;
  int width = 0;
  std::from_chars(text.data() + at + 3, text.data() + text.size(), width);
  const int dpi = settings.rendering.dpi() > 0 ? settings.rendering.dpi() : kZplDefaultDpi;
  const double mm_a_dot = 25.4 / dpi;
  char size[96];
  int limit = kHeadInches * dpi;
  std::snprintf(size, sizeof size, "a 4-inch print head's %d dots (%.1f mm)", limit,
                limit * mm_a_dot);
  std::string what = size;
  if (settings.label_width) {
    const std::optional<int> dots = ToDots(*settings.label_width, dpi);
    if (!dots) return;  // a width of no dot: nothing is narrower
    limit = *dots;
    if (settings.label_width->on_paper()) {
      std::snprintf(size, sizeof size, ", %d dots", limit);
    } else {
      std::snprintf(size, sizeof size, " (%.1f mm)", limit * mm_a_dot);
    }
    what = "--label-width " + ToString(*settings.label_width) + size;
  }
  if (width <= limit) return;
  std::fprintf(err,
               "stripemark: warning: the symbol is %d dots wide (%.1f mm at %d dpi), wider than "
               "%s: the printer cuts it off; give a smaller --x-dim or --quiet-zone%s\n",
               width, width * mm_a_dot, dpi, what.c_str(),
               settings.label_width ? "" : ", or --label-width for a wider label or head");
}

int RunDraw(const DrawSettings& settings, std::FILE* out, std::FILE* err) {
  const std::string& digits = settings.digits;
  const bool to_standard_output = IsStandardOutput(settings.output);
  std::string path = settings.output;
  if (path.empty() && !DataIsDigits(settings)) {
    std::fprintf(err,
                 "stripemark: with --text, --gs1 or --barcode %s, name the file with -o: the data "
                 "is no file name\n",
                 std::string(settings.barcode->name).c_str());
    return 2;
  }
  if (path.empty()) path = digits + Extension(settings.file_type.value_or(Format::kBmp));
  Format format = settings.file_type.value_or(Format::kBmp);
  if (!to_standard_output && !OutputFormat(settings, path, format, err)) return 2;

  std::vector<std::uint8_t> bytes;
  try {
    Draw(SymbolData(digits, settings), settings.encoding, settings.rendering, format, bytes);
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
    return 2;
  }
  WarnOfQuietZone(settings.encoding.symbology(), settings.rendering, err);
  WarnOfPrinterResolution(format, settings.rendering, err);
  if (format == Format::kZpl) WarnOfLabelWidth(settings, bytes, err);
  if (TakesLeadingZero(digits, settings.encoding)) {
    std::fprintf(err,
                 "stripemark: %s has an odd number of digits: the symbol encodes a leading zero, "
                 "and scanners read '0%s (--odd exact encodes the digits as given)\n",
                 Shown(digits).c_str(), Shown(digits).c_str() + 1);
  }

  if (to_standard_output) {
    // A failure to write is the guard's to report, once, as for every subcommand's output.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
      throw OutputFailed(errno);
    }
    return 0;
  }
  try {
    SaveBytes(path, bytes);
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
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
