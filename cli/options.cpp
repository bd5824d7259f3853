#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <string>

namespace stripemark::cli {
namespace {

constexpr const char* kDescription =
    "Draws Code 128 barcodes of digits, of any text (--text) or of GS1 element strings (--gs1),\n"
    "with the data under the bars, and writes them as BMP, PNG or SVG files.";

constexpr const char* kFooter =
    "Examples:\n"
    "  stripemark 0123456789 -o label.png\n"
    "  stripemark 4006381333931 --module-width 3 --rotate 90 -o upright.bmp\n"
    "  stripemark --batch orders.txt -o 'labels/~~~~~.bmp'\n"
    "  stripemark --text 'AB-12 x' -o label.png\n"
    "  stripemark --gs1 '(01)09501101530003(17)261231(10)ABC123' -o case.png\n"
    "\n"
    "DATA is digits 0 to 9 unless --text (any text of U+0000 to U+00FF; Latin-1 goes through\n"
    "FNC4, which many scanners read only when told to) or --gs1 (element strings, each AI in\n"
    "parentheses). The output's default is DIGITS.bmp for digits ('-' writes to standard\n"
    "output). An odd count of digits is encoded as given; --odd pad encodes a leading zero\n"
    "instead, as the PicBox control does (scanners read it too), and --odd refuse refuses it.\n"
    "\n"
    "In a batch, every line of FILE holds the data of one symbol (spaces and tabs around it are\n"
    "trimmed; with --text spaces inside are data), and -o is a pattern: each '~' stands for one\n"
    "digit of the line's number (zero-padded: 'lbl~~~~~.bmp' gives lbl00001.bmp for the first\n"
    "line) and '{digits}' for the line's digits; the default is ~~~~~.bmp. Missing folders are\n"
    "made. Blank lines are skipped; a bad line is reported with its number and skipped.\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when a file could not be written or a batch\n"
    "line was bad, 2 for bad input (nothing is written then).";

}  // namespace

std::optional<int> ParseDrawArguments(int argc, char** argv, DrawSettings& settings, std::FILE* out,
                                      std::FILE* err) {
  Options& options = settings.options;
  CLI::App app(kDescription, "stripemark");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("stripemark ") + kVersion);

  CLI::Option* digits =
      app.add_option("DATA", settings.digits,
                     "the digits 0 to 9 to encode (any text with --text, GS1 with --gs1)");
  app.add_option("-o,--output", settings.output,
                 "the file ('-': standard output), or a batch's pattern")
      ->type_name("FILE");
  std::string file_type;
  app.add_option("--filetype", file_type, "bmp, png or svg (default: the output's extension)")
      ->check(CLI::IsMember({"bmp", "png", "svg"}));
  app.add_option("--module-width", options.module_width, "the width of a module in pixels")
      ->check(CLI::Range(kMinModuleWidth, kMaxModuleWidth))
      ->capture_default_str();
  app.add_option("--height", options.bar_height, "the height of the bars in pixels")
      ->check(CLI::Range(kMinBarHeight, kMaxBarHeight))
      ->capture_default_str();
  bool no_text = !options.label;
  app.add_flag("--notext", no_text, "leave out the digits under the bars");
  app.add_option("--font-size", options.font_size, "the size of the digits in points")
      ->check(CLI::Range(kMinFontSize, kMaxFontSize))
      ->capture_default_str();
  app.add_flag("--bold", options.bold, "the digits in bold");
  app.add_option("--quiet-zone", options.quiet_zone,
                 "modules of white on each side (10 is the Code 128 minimum)")
      ->check(CLI::Range(kMinQuietZone, kMaxQuietZone))
      ->capture_default_str();
  int rotate = 0;
  app.add_option("--rotate", rotate, "a clockwise turn of the whole image in degrees")
      ->check(CLI::IsMember({0, 90, 180, 270}))
      ->capture_default_str();
  app.add_option("--dpi", options.dpi, "the resolution written into the file (0: none)")
      ->check(CLI::Range(kMinDpi, kMaxDpi))
      ->capture_default_str();
  bool text = false;
  bool gs1 = false;
  app.add_flag("--text", text, "the data is any text Code 128 carries");
  app.add_flag("--gs1", gs1, "the data is GS1 element strings: (01)09501101530003(17)261231");
  std::string odd = "exact";
  app.add_option("--odd", odd,
                 "an odd count of digits: exact (as given), pad (a leading zero, as the PicBox "
                 "control encodes it) or refuse")
      ->check(CLI::IsMember({"exact", "pad", "refuse"}))
      ->capture_default_str();
  std::string batch;
  CLI::Option* batch_option =
      app.add_option("--batch", batch,
                     "draw one symbol for each line of FILE ('-': standard input)")
          ->type_name("FILE");
  app.add_option("-j,--jobs", settings.jobs,
                 "workers of a batch (default: one per core, at most " +
                     std::to_string(kMaxDefaultJobs) + ")")
      ->check(CLI::Range(1, kMaxJobs));

  try {
    app.parse(argc, argv);
    if (batch_option->count() > 0 && digits->count() > 0) {
      throw CLI::ValidationError("DATA and --batch exclude each other: '" + settings.digits + "'");
    }
    if (batch_option->count() == 0 && digits->count() == 0) {
      throw CLI::ValidationError("DATA or --batch FILE is needed (--help tells more)");
    }
    if (text && gs1) throw CLI::ValidationError("--text and --gs1 exclude each other");
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), out);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::fprintf(out, "%s\n", version.what());
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
    return 2;
  }

  options.label = !no_text;
  options.rotation = static_cast<Rotation>(rotate / 90);  // checked: 0, 90, 180 or 270
  if (!file_type.empty()) {
    settings.file_type = file_type == "png"   ? Format::kPng
                         : file_type == "svg" ? Format::kSvg
                                              : Format::kBmp;
  }
  options.odd = odd == "refuse" ? OddDigits::kRefuse
                : odd == "pad"  ? OddDigits::kLeadingZero
                                : OddDigits::kExact;
  options.kind = text ? DataKind::kText : gs1 ? DataKind::kGs1 : DataKind::kDigits;
  if (batch_option->count() > 0) settings.batch = batch;
  return std::nullopt;
}

}  // namespace stripemark::cli
