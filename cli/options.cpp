#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/sheet.h"
#include "library/messages.h"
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
    "Exit status: 0 when every file was written, 1 when a file could not be written or a batch\n"
    "line was bad, 2 for bad input (nothing is written then), 130 or 143 for a batch stopped by\n"
    "SIGINT or SIGTERM.";

// An option that takes a whole number: its value as given, read once the command line is parsed.
struct NumberOption {
  const char* name;  // as the messages name it: "--height"
  std::string text;  // as given; empty when the option is absent
  CLI::Option* option = nullptr;
  int low;
  int high;
  int* target;
  int step = 1;                  // the values taken are low, low + step, ... high
  const char* values = nullptr;  // their list, for a step other than 1
};

// Reads an option's value as a decimal whole number in its range (decimal whatever its first
// digit: "010" is ten), with the one grammar of numbers; throws CLI::ValidationError naming the
// option, the value and what is wrong with it.
void ReadNumberOption(const NumberOption& number) {
  const platform::NumberReading reading = platform::ReadNumber(platform::FromUtf8(number.text));
  using Status = platform::NumberReading::Status;
  if (reading.status == Status::kNotANumber || reading.form != platform::NumberForm::kInteger) {
    throw CLI::ValidationError(std::string(number.name) + ": " + library::Shown(number.text) +
                               " is not a whole number in decimal digits");
  }
  // Written as a number: only digits, a sign and blanks, shown as given unless very long.
  const std::string shown =
      number.text.size() <= library::kShownBytes ? number.text : library::Shown(number.text);
  const bool in_range = reading.status == Status::kNumber && reading.value >= number.low &&
                        reading.value <= number.high;
  if (number.values != nullptr &&
      (!in_range || (static_cast<int>(reading.value) - number.low) % number.step != 0)) {
    throw CLI::ValidationError(std::string(number.name) + "=" + shown + " is not " + number.values);
  }
  if (!in_range) {
    throw CLI::ValidationError(library::OutOfRange(number.name, shown, number.low, number.high));
  }
  *number.target = static_cast<int>(reading.value);
}

// A size option's value in dots at the resolution, or false after a message on `err`. A size that
// comes out more than 5% off what was asked is said on `err`.
bool TakeSize(const char* option, const std::string& text, int dpi, int low, int high, Length& size,
              std::FILE* err) {
  std::string why;
  const std::optional<Length> length = ParseLength(text, &why);
  if (length && !length->on_paper() && (length->value() < low || length->value() > high)) {
    std::fprintf(err, "stripemark: %s\n", library::OutOfRange(option, text, low, high).c_str());
    return false;
  }
  std::optional<int> dots;
  if (length) dots = ToDots(*length, dpi, &why);
  if (!dots) {
    if (length && length->on_paper() && dpi <= 0) why += " (--dpi)";
    std::fprintf(err, "stripemark: %s: %s\n", option, why.c_str());
    return false;
  }
  const double asked = length->dots(dpi);
  std::string drawn = std::to_string(*dots) + (*dots == 1 ? " dot" : " dots");
  if (length->on_paper()) {
    const Length size_drawn = Length::Dots(*dots).In(length->unit(), dpi);
    char value[32];
    std::snprintf(value, sizeof value, "%.3g", size_drawn.value());
    drawn += ", " + ToString(Length(std::strtod(value, nullptr), size_drawn.unit()));
  }
  if (*dots < low || *dots > high) {  // a size on paper: dots are checked above
    std::fprintf(err, "stripemark: %s: %s at %d dpi is %d dots, outside %d to %d\n", option,
                 ToString(*length).c_str(), dpi, *dots, low, high);
    return false;
  }
  if (std::abs(*dots - asked) > 0.05 * asked) {
    char dots_asked[32];
    std::snprintf(dots_asked, sizeof dots_asked, "%.2g", asked);
    std::fprintf(err, "stripemark: %s at %d dpi is %s dots: drawn with %s\n",
                 ToString(*length).c_str(), dpi, dots_asked, drawn.c_str());
  }
  size = *length;
  return true;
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

bool TakeSizesAndColours(const char* module_option, const std::string& module_width,
                         const std::string& bar_height, const std::string& foreground,
                         const std::string& background, Options& options, std::FILE* err) {
  if (!TakeSize(module_option, module_width, options.dpi, kMinModuleWidth, kMaxModuleWidth,
                options.module_width, err) ||
      !TakeSize("--height", bar_height, options.dpi, kMinBarHeight, kMaxBarHeight,
                options.bar_height, err) ||
      !TakeColour("--fg", foreground, options.foreground, err) ||
      !TakeColour("--bg", background, options.background, err)) {
    return false;
  }
  if (!options.foreground.opaque) {
    std::fprintf(err, "stripemark: --fg: the bars cannot be transparent\n");
    return false;
  }
  const std::string contrast = DescribeContrast(options.foreground, options.background);
  if (!contrast.empty()) std::fprintf(err, "stripemark: warning: %s\n", contrast.c_str());
  return true;
}

}  // namespace

std::optional<int> ParseDrawArguments(int argc, char** argv, DrawSettings& settings, std::FILE* out,
                                      std::FILE* err) {
  Options& options = settings.options;
  CLI::App app(kDescription, "stripemark");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("stripemark ") + kVersion);

  int rotate = 0;
  std::vector<NumberOption> numbers = {
      {"--font-size", {}, nullptr, kMinFontSize, kMaxFontSize, &options.font_size},
      {"--quiet-zone", {}, nullptr, kMinQuietZone, kMaxQuietZone, &options.quiet_zone},
      {"--rotate", {}, nullptr, 0, 270, &rotate, 90, "0, 90, 180 or 270"},
      {"--dpi", {}, nullptr, kMinDpi, kMaxDpi, &options.dpi},
      {"--jobs", {}, nullptr, 1, kMaxJobs, &settings.jobs},
  };
  const auto number_option = [&](std::string_view name) -> NumberOption& {
    for (NumberOption& number : numbers) {
      if (name == number.name) return number;
    }
    throw std::logic_error("no such option");
  };
  const auto add_number = [&](std::string_view name, const std::string& flags,
                              const std::string& description) {
    NumberOption& number = number_option(name);
    const std::string range =
        number.values != nullptr
            ? std::string()
            : " (" + std::to_string(number.low) + " to " + std::to_string(number.high) + ")";
    number.option = app.add_option(flags, number.text, description + range)->type_name("N");
    // The jobs' default and the font size's depend on the machine and the module.
    if (number.target != &settings.jobs && number.target != &options.font_size) {
      number.option->default_str(std::to_string(*number.target));
    }
    return number.option;
  };

  CLI::Option* digits =
      app.add_option("DATA", settings.digits,
                     "the digits 0 to 9 to encode (any text with --text, GS1 with --gs1)");
  app.add_option("-o,--output", settings.output,
                 "the file ('-': standard output), or a batch's pattern")
      ->type_name("FILE");
  std::string file_type;
  app.add_option("--filetype", file_type,
                 "bmp, png, svg, pdf, eps or zpl (default: the output's extension)")
      ->check(CLI::IsMember({"bmp", "png", "svg", "pdf", "eps", "zpl"}));
  std::string module_width = "2";
  CLI::Option* x_dim =
      app.add_option("--x-dim", module_width,
                     "the width of a module (the X dimension): dots (1 to 16), or with --dpi a "
                     "size on paper such as 0.33mm, 0.013in or 13mil")
          ->type_name("SIZE")
          ->capture_default_str();
  app.add_option("--module-width", module_width, "the same as --x-dim")
      ->type_name("SIZE")
      ->excludes(x_dim);
  std::string bar_height = "50";
  app.add_option("--height", bar_height,
                 "the height of the bars: dots (1 to 4000), or with --dpi a size on paper such as "
                 "15mm")
      ->type_name("SIZE")
      ->capture_default_str();
  bool no_text = !options.label;
  app.add_flag("--notext", no_text, "leave out the digits under the bars");
  add_number("--font-size", "--font-size",
             "the size of the digits in points on paper, at --dpi or else at 96 dpi (default: "
             "an em of 8 modules)");
  app.add_flag("--bold", options.bold, "the digits in bold");
  add_number("--quiet-zone", "--quiet-zone",
             "modules of white on each side, 10 the Code 128 minimum");
  add_number("--rotate", "--rotate",
             "a clockwise turn of the whole image in degrees: 0, 90, 180 "
             "or 270");
  add_number("--dpi", "--dpi",
             "the printer's resolution in dots per inch, for sizes on paper, and written into "
             "the file, 0 for none");
  std::string foreground = "000000";
  app.add_option("--fg", foreground, "the colour of the bars and the digits")
      ->type_name("RRGGBB")
      ->capture_default_str();
  std::string background = "FFFFFF";
  app.add_option("--bg", background,
                 "the background's colour, or transparent (PNG, SVG, PDF and EPS; white in BMP)")
      ->type_name("RRGGBB")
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
  CLI::Option* jobs_option = add_number(
      "--jobs", "-j,--jobs",
      "workers of a batch, by default one per core but at most " + std::to_string(kMaxDefaultJobs));
  AddSheetOptions(app, settings.sheet);

  try {
    app.parse(argc, argv);
    for (const NumberOption& number : numbers) {
      if (number.option->count() > 0) ReadNumberOption(number);
    }
    if (batch_option->count() > 0 && digits->count() > 0) {
      throw CLI::ValidationError("DATA and --batch exclude each other: " +
                                 library::Shown(settings.digits));
    }
    if (batch_option->count() == 0 && digits->count() == 0) {
      throw CLI::ValidationError("DATA or --batch FILE is needed (--help tells more)");
    }
    if (text && gs1) throw CLI::ValidationError("--text and --gs1 exclude each other");
    if (jobs_option->count() > 0 && batch_option->count() == 0) {
      throw CLI::ValidationError("--jobs is for batches: it needs --batch FILE");
    }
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

  const char* module_option = x_dim->count() > 0 ? "--x-dim" : "--module-width";
  if (!TakeSizesAndColours(module_option, module_width, bar_height, foreground, background, options,
                           err)) {
    return 2;
  }
  options.label = !no_text;
  if (options.label) {
    const int points = FontSizeOf(options);
    const int em = LabelEm(points, options.dpi);
    if (em > kMaxLabelEm) {
      std::fprintf(err,
                   "stripemark: --font-size: %d points at %d dpi is an em of %d dots, more than "
                   "the %d a label may take (give a smaller --font-size or --notext)\n",
                   points, options.dpi > 0 ? options.dpi : kScreenDpi, em, kMaxLabelEm);
      return 2;
    }
  }
  options.rotation = static_cast<Rotation>(rotate / 90);  // checked: 0, 90, 180 or 270
  if (!file_type.empty()) settings.file_type = FormatOf("-." + file_type);  // checked: known
  options.odd = odd == "refuse" ? OddDigits::kRefuse
                : odd == "pad"  ? OddDigits::kLeadingZero
                                : OddDigits::kExact;
  options.kind = text ? DataKind::kText : gs1 ? DataKind::kGs1 : DataKind::kDigits;
  if (batch_option->count() > 0) settings.batch = batch;
  return std::nullopt;
}

}  // namespace stripemark::cli
