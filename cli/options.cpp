#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/sheet.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace stripemark::cli {
namespace {

constexpr const char* kDescription =
    "Draws Code 128 barcodes of digits, of any text (--text) or of GS1 element strings (--gs1),\n"
    "with the data under the bars, and writes them as BMP, PNG, SVG, PDF, EPS or ZPL files, or\n"
    "as PDF sheets of labels.";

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
    "Verbs (a first argument of small letters; each takes --help):\n"
    "  stripemark encode DATA...   print the module widths of each symbol\n"
    "  stripemark members          print the member table of the control\n"
    "  stripemark run SCRIPT       run a script that drives the control ('-': standard input)\n"
    "  stripemark sheets [FILTER]  list the label products --sheet takes by name\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when a file could not be written or a batch\n"
    "line was bad, 2 for bad input (nothing is written then), 130 or 143 for a batch stopped by\n"
    "SIGINT or SIGTERM.";

// An option that takes a whole number: its value as given, read once the command line is parsed.
struct NumberOption {
  const char* name;  // as the messages name it: "--height"
  std::string text;  // as given; empty when the option is absent
  CLI::Option* option = nullptr;
  int low;  // the range the help shows
  int high;
  int* target;
  int step = 1;                  // the values taken are low, low + step, ... high
  const char* values = nullptr;  // their list, for a step other than 1
  // The library's option it sets, whose range the library checks: any whole number is taken
  // (beyond an int, the nearest int, refused there), and the library's words say what is wrong.
  const char* library_name = nullptr;
};

// Reads an option's value as a decimal whole number in its range (decimal whatever its first
// digit: "010" is ten), with the one grammar of numbers; throws CLI::ValidationError naming the
// option, the value and what is wrong with it.
void ReadNumberOption(const NumberOption& number) {
  const platform::NumberReading reading = platform::ReadNumber(platform::FromUtf8(number.text));
  using Status = platform::NumberReading::Status;
  if (reading.status == Status::kNotANumber || reading.form != platform::NumberForm::kInteger) {
    throw CLI::ValidationError(std::string(number.name) + ": " + Shown(number.text) +
                               " is not a whole number in decimal digits");
  }
  if (number.library_name != nullptr) {
    const bool negative = number.text.find('-') != std::string::npos;
    *number.target =
        reading.status != Status::kNumber
            ? (negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max())
            : static_cast<int>(std::clamp<double>(reading.value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
    return;
  }
  // Written as a number: only digits, a sign and blanks, shown as given unless very long.
  const std::string shown = number.text.size() <= kShownBytes ? number.text : Shown(number.text);
  const bool in_range = reading.status == Status::kNumber && reading.value >= number.low &&
                        reading.value <= number.high;
  if (number.values != nullptr &&
      (!in_range || (static_cast<int>(reading.value) - number.low) % number.step != 0)) {
    throw CLI::ValidationError(std::string(number.name) + "=" + shown + " is not " + number.values);
  }
  if (!in_range) {
    throw CLI::ValidationError(std::string(number.name) + "=" + shown + " is outside " +
                               std::to_string(number.low) + " to " + std::to_string(number.high));
  }
  *number.target = static_cast<int>(reading.value);
}

// The options as given on the command line, before they are read into the settings.
struct Given {
  int font_size = kAutoFontSize;
  int quiet_zone = RenderOptions().quiet_zone();
  int rotate = 0;
  int dpi = 0;
  std::vector<NumberOption> numbers;
  CLI::Option* digits = nullptr;
  CLI::Option* x_dim = nullptr;
  CLI::Option* module_width_option = nullptr;
  CLI::Option* batch_option = nullptr;
  CLI::Option* jobs_option = nullptr;
  CLI::Option* output_option = nullptr;
  std::string file_type;
  std::string module_width = "2";
  std::string bar_height = "50";
  std::string foreground = "000000";
  std::string background = "FFFFFF";
  std::string odd = "exact";
  std::string batch;
  std::string label_width;
  bool no_text = false;
  bool bold = false;
  bool text = false;
  bool gs1 = false;

  NumberOption& Number(std::string_view name) {
    for (NumberOption& number : numbers) {
      if (name == number.name) return number;
    }
    throw std::logic_error("no such option");
  }
  const NumberOption& Number(std::string_view name) const {
    return const_cast<Given&>(*this).Number(name);
  }
};

// Adds a number option; its help shows the range (or the values) it takes.
CLI::Option* AddNumber(CLI::App& app, Given& given, std::string_view name, const std::string& flags,
                       const std::string& description, bool show_default) {
  NumberOption& number = given.Number(name);
  const std::string range = number.values != nullptr ? std::string()
                                                     : " (" + std::to_string(number.low) + " to " +
                                                           std::to_string(number.high) + ")";
  number.option = app.add_option(flags, number.text, description + range)->type_name("N");
  if (show_default) {
    number.option->description(description + range +
                               " (default: " + std::to_string(*number.target) + ")");
  }
  return number.option;
}

// The options of the symbol's data and of its file.
void AddDataOptions(CLI::App& app, Given& given, DrawSettings& settings) {
  given.digits =
      app.add_option("DATA", settings.digits,
                     "the digits 0 to 9 to encode (any text with --text, GS1 with --gs1)")
          ->type_name("");
  given.output_option = app.add_option("-o,--output", settings.output,
                                       "the file ('-': standard output), or a batch's pattern")
                            ->type_name("FILE");
  std::vector<std::string> names;
  for (const FormatInfo& info : kFormats) names.emplace_back(info.name);
  app.add_option("--filetype", given.file_type,
                 FormatList(false, "or") + " (default: the output's extension)")
      ->type_name("TYPE");
  app.add_flag("--text", given.text, "the data is any text Code 128 carries");
  app.add_flag("--gs1", given.gs1, "the data is GS1 element strings: (01)09501101530003(17)261231");
  app.add_option("--odd", given.odd,
                 "an odd count of digits: exact (as given), pad (a leading zero, as the PicBox "
                 "control encodes it; also leading-zero) or refuse (default: exact)")
      ->type_name("HOW");
  given.batch_option = app.add_option("--batch", given.batch,
                                      "draw one symbol for each line of FILE ('-': standard input)")
                           ->type_name("FILE");
  given.jobs_option = AddNumber(
      app, given, "--jobs", "-j,--jobs",
      "workers of a batch, by default one per core but at most " + std::to_string(kMaxDefaultJobs),
      false);
}

// The options of how the symbol is drawn.
void AddDrawingOptions(CLI::App& app, Given& given) {
  given.x_dim =
      app.add_option("--x-dim", given.module_width,
                     "the width of a module (the X dimension): dots (1 to 16), or with "
                     "--dpi a size on paper such as 0.33mm, 0.013in or 13mil (default: 2)")
          ->type_name("SIZE");
  given.module_width_option =
      app.add_option("--module-width", given.module_width, "the same as --x-dim")
          ->type_name("SIZE");
  app.add_option("--height", given.bar_height,
                 "the height of the bars: dots (1 to 4000), or with --dpi a size on paper such as "
                 "15mm (default: 50)")
      ->type_name("SIZE");
  app.add_flag("--notext", given.no_text, "leave out the digits under the bars");
  AddNumber(app, given, "--font-size", "--font-size",
            "the size of the digits in points on paper, at --dpi or else at 96 dpi (default: an "
            "em of 8 modules)",
            false);
  app.add_flag("--bold", given.bold, "the digits in bold");
  AddNumber(app, given, "--quiet-zone", "--quiet-zone",
            "modules of white on each side, 10 the Code 128 minimum", true);
  AddNumber(app, given, "--rotate", "--rotate",
            "a clockwise turn of the whole image in degrees: 0, 90, 180 or 270", true);
  AddNumber(app, given, "--dpi", "--dpi",
            "the printer's resolution in dots per inch, for sizes on paper, and written into the "
            "file, 0 for none",
            true);
  app.add_option("--fg", given.foreground,
                 "the colour of the bars and the digits (default: 000000)")
      ->type_name("RRGGBB");
  std::string transparent;
  for (const FormatInfo& info : kFormats) {
    if (!info.transparency) continue;
    if (!transparent.empty()) transparent += ", ";
    transparent += info.name;
  }
  app.add_option("--bg", given.background,
                 "the background's colour, or transparent (" + transparent +
                     "; white elsewhere) (default: FFFFFF)")
      ->type_name("RRGGBB");
}

// The checks of the options against each other, once they are parsed.
void CheckCombinations(const Given& given, const DrawSettings& settings) {
  for (const NumberOption& number : given.numbers) {
    if (number.option->count() > 0) ReadNumberOption(number);
  }
  if (given.batch_option->count() > 0 && given.digits->count() > 0) {
    throw CLI::ValidationError("DATA and --batch exclude each other: " + Shown(settings.digits));
  }
  if (given.batch_option->count() == 0 && given.digits->count() == 0) {
    throw CLI::ValidationError("DATA or --batch FILE is needed (--help tells more)");
  }
  if (given.x_dim->count() > 0 && given.module_width_option->count() > 0) {
    throw CLI::ValidationError("--x-dim and --module-width are one option: give one of them");
  }
  if (!given.file_type.empty() && !FormatNamed(given.file_type)) {
    throw CLI::ValidationError("--filetype=" + Shown(given.file_type) + " is none of " +
                               FormatList(false, "or"));
  }
  if (given.odd != "exact" && given.odd != "pad" && given.odd != "leading-zero" &&
      given.odd != "refuse") {
    throw CLI::ValidationError("--odd=" + Shown(given.odd) +
                               " is none of exact, pad (or leading-zero) and refuse");
  }
  if (given.text && given.gs1) throw CLI::ValidationError("--text and --gs1 exclude each other");
  if (given.output_option->count() > 0 && settings.output.empty()) {
    throw CLI::ValidationError(
        "-o: the name is empty: give a file's name (a batch's pattern), or '-' for standard "
        "output");
  }
  if (given.jobs_option->count() > 0 && given.batch_option->count() == 0) {
    throw CLI::ValidationError("--jobs is for batches: it needs --batch FILE");
  }
}

// A size option's value, parsed (its range is the library's to check), or false after a
// message on `err`.
bool TakeSize(const char* option, const std::string& text, Length& size, std::FILE* err) {
  std::string why;
  const std::optional<Length> length = ParseLength(text, &why);
  if (!length) {
    std::fprintf(err, "stripemark: %s: %s\n", option, why.c_str());
    return false;
  }
  size = *length;
  return true;
}

// Says on `err` when a size is drawn more than 5% off what was asked (a size on paper at the
// printer's dots).
void NoteRoundedSize(const Length& length, int dpi, std::FILE* err) {
  const std::optional<int> dots = ToDots(length, dpi);
  if (!dots) return;
  const double asked = length.dots(dpi);
  if (std::abs(*dots - asked) <= 0.05 * asked) return;
  std::string drawn = std::to_string(*dots) + (*dots == 1 ? " dot" : " dots");
  if (length.on_paper()) {
    const Length size_drawn = Length::Dots(*dots).In(length.unit(), dpi);
    char value[32];
    std::snprintf(value, sizeof value, "%.3g", size_drawn.value());
    drawn += ", " + ToString(Length(std::strtod(value, nullptr), size_drawn.unit()));
  }
  char dots_asked[32];
  std::snprintf(dots_asked, sizeof dots_asked, "%.2g", asked);
  std::fprintf(err, "stripemark: %s at %d dpi is %s dots: drawn with %s\n",
               ToString(length).c_str(), dpi, dots_asked, drawn.c_str());
}

bool TakeColour(const char* option, const std::string& text, Colour& colour, std::FILE* err) {
  std::string why;
  const std::optional<Colour> parsed = ParseColour(text, &why);
  if (!parsed) {
    std::fprintf(err, "stripemark: %s: %s\n", option, why.c_str());
    return false;
  }
  colour = *parsed;
  return true;
}

// Reads the options as given into the settings, and checks them with the library's one check.
// False after a message on `err`.
bool ApplyGiven(const Given& given, DrawSettings& settings, std::FILE* err) {
  RenderOptions& options = settings.rendering;
  const char* module_option = given.x_dim->count() > 0 ? "--x-dim" : "--module-width";
  Length module_width, bar_height;
  Colour foreground, background;
  if (!TakeSize(module_option, given.module_width, module_width, err) ||
      !TakeSize("--height", given.bar_height, bar_height, err) ||
      !TakeColour("--fg", given.foreground, foreground, err) ||
      !TakeColour("--bg", given.background, background, err)) {
    return false;
  }
  if (!given.label_width.empty()) {
    Length label_width;
    if (!TakeSize("--label-width", given.label_width, label_width, err)) return false;
    if (label_width.value() <= 0) {
      std::fprintf(err, "stripemark: --label-width: %s is no width: give more than 0\n",
                   Shown(given.label_width).c_str());
      return false;
    }
    settings.label_width = label_width;
  }
  options.module_width(module_width)
      .bar_height(bar_height)
      .human_readable(!given.no_text)
      .font_size(given.font_size)
      .bold(given.bold)
      .quiet_zone(given.quiet_zone)
      .rotation(static_cast<Rotation>(given.rotate / 90))  // checked: 0, 90, 180 or 270
      .dpi(given.dpi)
      .foreground(foreground)
      .background(background);
  settings.given = {
      {"module_width", {module_option, given.module_width}},
      {"bar_height", {"--height", given.bar_height}},
      {"font_size", {"--font-size", given.Number("--font-size").text}},
      {"quiet_zone", {"--quiet-zone", given.Number("--quiet-zone").text}},
      {"dpi", {"--dpi", given.Number("--dpi").text}},
      {"rotation", {"--rotate", given.Number("--rotate").text}},
      {"foreground", {"--fg", given.foreground}},
      {"background", {"--bg", given.background}},
  };
  try {
    Validate(options);
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
    return false;
  }
  NoteRoundedSize(module_width, given.dpi, err);
  NoteRoundedSize(bar_height, given.dpi, err);
  const std::string contrast = DescribeContrast(foreground, background);
  if (!contrast.empty()) std::fprintf(err, "stripemark: warning: %s\n", contrast.c_str());
  if (!given.file_type.empty()) settings.file_type = FormatNamed(given.file_type);  // checked
  settings.encoding
      .odd(given.odd == "refuse"  ? OddDigits::kRefuse
           : given.odd == "exact" ? OddDigits::kExact
                                  : OddDigits::kLeadingZero)
      .kind(given.text  ? DataKind::kText
            : given.gs1 ? DataKind::kGs1
                        : DataKind::kDigits);
  if (given.batch_option->count() > 0) settings.batch = given.batch;
  return true;
}

}  // namespace

std::string Described(const Error& error, const DrawSettings& settings) {
  const auto given = settings.given.find(error.option());
  std::string what = given == settings.given.end()
                         ? std::string(error.what())
                         : error.WhatWithOption(given->second.flag, given->second.text);
  const bool digits = settings.encoding.kind() == DataKind::kDigits;
  switch (error.cause()) {
    case Cause::kNotADigit:
      // Data that begins with an AI in parentheses is GS1's.
      if (digits) {
        what += what.find("character 1, '(',") != std::string::npos
                    ? " (--gs1 reads GS1 element strings; --text draws text)"
                    : " (--text draws text)";
      }
      break;
    case Cause::kOddCountRefused:
      what += " (refused by --odd refuse)";
      break;
    case Cause::kTooLarge:
      what += " (--x-dim, --height and --dpi set them)";
      break;
    case Cause::kUnknownExtension:
      what += ", or give --filetype";
      break;
    default:
      break;
  }
  return what;
}

std::optional<int> ParseDrawArguments(int argc, char** argv, DrawSettings& settings, std::FILE* out,
                                      std::FILE* err) {
  CLI::App app(kDescription, "stripemark");
  app.footer(kFooter);
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("stripemark ") + kVersion,
                       "print the version and exit");
  Given given;
  given.numbers = {
      {"--font-size",
       {},
       nullptr,
       kMinFontSize,
       kMaxFontSize,
       &given.font_size,
       1,
       nullptr,
       "font_size"},
      {"--quiet-zone",
       {},
       nullptr,
       kMinQuietZone,
       kMaxQuietZone,
       &given.quiet_zone,
       1,
       nullptr,
       "quiet_zone"},
      {"--rotate", {}, nullptr, 0, 270, &given.rotate, 90, "0, 90, 180 or 270"},
      {"--dpi", {}, nullptr, kMinDpi, kMaxDpi, &given.dpi, 1, nullptr, "dpi"},
      {"--jobs", {}, nullptr, 1, kMaxJobs, &settings.jobs},
  };
  AddDataOptions(app, given, settings);
  AddDrawingOptions(app, given);
  AddSheetOptions(app, settings.sheet);
  app.add_option("--label-width", given.label_width,
                 "the width of the ZPL printer's labels or head, such as 104mm or 832 (dots): a "
                 ".zpl symbol wider is warned of (default: a 4-inch head, 812 dots at 203 dpi)")
      ->type_name("SIZE");
  try {
    if (const std::optional<std::string> wrong = CheckedArguments(app, argc, argv)) {
      throw CLI::ValidationError(*wrong);
    }
    app.parse(argc, argv);
    CheckCombinations(given, settings);
    CheckSheetOptions(app);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), out);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::fprintf(out, "%s\n", version.what());
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "stripemark: %s\n", ParseErrorWords(error).c_str());
    return 2;
  }
  if (!ApplyGiven(given, settings, err)) return 2;
  return std::nullopt;
}

}  // namespace stripemark::cli
