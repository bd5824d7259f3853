#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "library/messages.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace stripemark::cli {
namespace {

constexpr const char* kDescription =
    "Draws Code 128 barcodes of digits (code set C) with the digits under the bars, and writes\n"
    "them as BMP, PNG or SVG files.";

constexpr const char* kFooter =
    "Examples:\n"
    "  stripemark 0123456789 -o label.png\n"
    "  stripemark 4006381333931 --module-width 3 --rotate 90 -o upright.bmp\n"
    "  stripemark --batch orders.txt -o 'labels/~~~~~.bmp'\n"
    "\n"
    "The output's default is DIGITS.bmp ('-' writes to standard output). An odd count of digits\n"
    "is padded with a leading zero, which scanners read too, unless --odd refuse.\n"
    "\n"
    "In a batch, every line of FILE holds one string of digits, and -o is a pattern: each '~'\n"
    "stands for one digit of the line's number (zero-padded: 'lbl~~~~~.bmp' gives lbl00001.bmp\n"
    "for the first line) and '{digits}' for the line's digits; the default is ~~~~~.bmp. Missing\n"
    "folders are made. Blank lines are skipped; a bad line is reported with its number and\n"
    "skipped.\n"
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

}  // namespace

std::optional<int> ParseDrawArguments(int argc, char** argv, DrawSettings& settings, std::FILE* out,
                                      std::FILE* err) {
  Options& options = settings.options;
  CLI::App app(kDescription, "stripemark");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("stripemark ") + kVersion);

  int rotate = 0;
  std::vector<NumberOption> numbers = {
      {"--module-width", {}, nullptr, kMinModuleWidth, kMaxModuleWidth, &options.module_width},
      {"--height", {}, nullptr, kMinBarHeight, kMaxBarHeight, &options.bar_height},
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
    if (number.target != &settings.jobs) number.option->default_str(std::to_string(*number.target));
    return number.option;
  };

  CLI::Option* digits = app.add_option("DIGITS", settings.digits, "the digits 0 to 9 to encode");
  app.add_option("-o,--output", settings.output,
                 "the file ('-': standard output), or a batch's pattern")
      ->type_name("FILE");
  std::string file_type;
  app.add_option("--filetype", file_type, "bmp, png or svg (default: the output's extension)")
      ->check(CLI::IsMember({"bmp", "png", "svg"}));
  add_number("--module-width", "--module-width", "the width of a module in pixels");
  add_number("--height", "--height", "the height of the bars in pixels");
  bool no_text = !options.label;
  app.add_flag("--notext", no_text, "leave out the digits under the bars");
  add_number("--font-size", "--font-size", "the size of the digits in points");
  app.add_flag("--bold", options.bold, "the digits in bold");
  add_number("--quiet-zone", "--quiet-zone",
             "modules of white on each side, 10 the Code 128 minimum");
  add_number("--rotate", "--rotate",
             "a clockwise turn of the whole image in degrees: 0, 90, 180 "
             "or 270");
  add_number("--dpi", "--dpi", "the resolution written into the file, 0 for none");
  std::string odd = "pad";
  app.add_option("--odd", odd, "an odd count: pad (encode a leading zero) or refuse")
      ->check(CLI::IsMember({"pad", "refuse"}))
      ->capture_default_str();
  std::string batch;
  CLI::Option* batch_option =
      app.add_option("--batch", batch,
                     "draw one symbol for each line of FILE ('-': standard input)")
          ->type_name("FILE");
  CLI::Option* jobs_option = add_number(
      "--jobs", "-j,--jobs",
      "workers of a batch, by default one per core but at most " + std::to_string(kMaxDefaultJobs));

  try {
    app.parse(argc, argv);
    for (const NumberOption& number : numbers) {
      if (number.option->count() > 0) ReadNumberOption(number);
    }
    if (batch_option->count() > 0 && digits->count() > 0) {
      throw CLI::ValidationError("DIGITS and --batch exclude each other: " +
                                 library::Shown(settings.digits));
    }
    if (batch_option->count() == 0 && digits->count() == 0) {
      throw CLI::ValidationError("DIGITS or --batch FILE is needed (--help tells more)");
    }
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

  options.label = !no_text;
  options.rotation = static_cast<Rotation>(rotate / 90);  // checked: 0, 90, 180 or 270
  if (!file_type.empty()) {
    settings.file_type = file_type == "png"   ? Format::kPng
                         : file_type == "svg" ? Format::kSvg
                                              : Format::kBmp;
  }
  settings.odd = odd == "refuse" ? OddDigits::kRefuse : OddDigits::kLeadingZero;
  if (batch_option->count() > 0) settings.batch = batch;
  return std::nullopt;
}

}  // namespace stripemark::cli
