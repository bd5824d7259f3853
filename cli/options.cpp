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
    "Draws barcodes (Code 128 unless --barcode names another: EAN, UPC, ITF, Code 39, QR Code,\n"
    "Data Matrix and their GS1 forms) of digits, of any text (--text) or of GS1 element strings\n"
    "(--gs1), with the data under the bars, and writes them as BMP, PNG, SVG, PDF, EPS or ZPL\n"
    "files, or as PDF sheets of labels.";

constexpr const char* kFooter =
    "Examples:\n"
    "  stripemark 0123456789 -o label.png\n"
    "  stripemark 4006381333931 --module-width 3 --rotate 90 -o upright.bmp\n"
    "  stripemark --batch orders.txt -o 'labels/~~~~~.bmp'\n"
    "  stripemark --text 'AB-12 x' -o label.png\n"
    "  stripemark --gs1 '(01)09501101530003(17)261231(10)ABC123' -o case.png\n"
    "  stripemark --barcode ean13 400638133393 --addon 12 -o retail.png\n"
    "  stripemark --barcode qr -o a.png 'https://example.com'\n"
    "  stripemark --gs1 --digital-link '(01)09506000134352(10)ABC' -o link.png\n"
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
    "Barcodes of --barcode (stripemark --barcode list says what each takes):\n"
    "  %BARCODES%\n"
    "Code 39, QR Code and Data Matrix take text without --text. The options of one symbology\n"
    "(--addon, --ecc, --dm-size, ...) are refused for the others.\n"
    "\n"
    "Verbs (a first argument of small letters; each takes --help):\n"
    "  stripemark encode DATA...   print the module widths of each symbol\n"
    "  stripemark label LAYOUT     draw whole labels from a layout, one for each row of a CSV\n"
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
  int quiet_zone = kAutoQuietZone;  // the symbology's own: Code 128's 10 by default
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
  // The options of some symbologies only (kOwnOptions).
  std::string barcode = std::string(kDefaultBarcode);
  CLI::Option* barcode_option = nullptr;
  std::string addon;
  std::string bearer = "default";
  std::string ratio;
  std::string ecc = "M";
  std::string dm_shape = "square";
  std::string dm_size;
  int bearer_width = kAutoBearerWidth;
  int qr_version = kAutoQrVersion;
  int mask = kAutoQrMask;
  bool check = false;
  bool full_ascii = false;
  bool no_stars = false;
  bool margin_marks = false;
  bool dmre = false;
  bool digital_link = false;
  std::string domain;  // --digital-link's DOMAIN, when given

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
                     "the data: digits 0 to 9 (any text with --text, GS1 with --gs1), or what "
                     "--barcode takes")
          ->type_name("");
  given.barcode_option =
      app.add_option("-b,--barcode", given.barcode,
                     "the symbology: " + BarcodeNames("or") +
                         "; list tells what each takes (default: " + std::string(kDefaultBarcode) +
                         ")")
          ->type_name("NAME");
  given.output_option = app.add_option("-o,--output", settings.output,
                                       "the file ('-': standard output), or a batch's pattern")
                            ->type_name("FILE");
  std::vector<std::string> names;
  for (const FormatInfo& info : kFormats) names.emplace_back(info.name);
  app.add_option("--filetype", given.file_type,
                 FormatList(false, "or") + " (default: the output's extension)")
      ->type_name("TYPE");
  app.add_flag("--text", given.text, "the data is any text Code 128 carries");
  app.add_flag("--gs1", given.gs1,
               "the data is GS1 element strings: (01)09501101530003(17)261231 (GS1-128, or with "
               "qr and datamatrix GS1 QR and GS1 DataMatrix)");
  app.add_flag("--digital-link", given.digital_link,
               "--digital-link [DOMAIN]: draw the GS1 element strings as their GS1 Digital Link "
               "address in QR Code (or --barcode datamatrix), under DOMAIN (default: " +
                   std::string(kGs1Resolver) + ")");
  app.add_option("--odd", given.odd,
                 "an odd count of digits: exact (as given), pad (a leading zero, as the PicBox "
                 "control encodes it; also leading-zero) or refuse (default: exact)")
      ->type_name("HOW");
  given.batch_option = app.add_option("--batch", given.batch,
                                      "draw one symbol for each line of FILE ('-': standard input)")
                           ->type_name("FILE");
  given.jobs_option = AddNumber(
      app, given, "--jobs", "-j,--jobs",
      "workers of a batch, by default " + std::to_string(kJobsPerFolder) +
          " for each folder the pattern reaches ('{shard:N}' spreads files over N), at most one "
          "per core",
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
            "modules of white on each side (default: the symbology's own, 10 for Code 128, 11 "
            "left of EAN-13, 4 round QR Code, 1 round Data Matrix)",
            false);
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

// The options of some symbologies only.
void AddSymbologyOptions(CLI::App& app, Given& given) {
  app.add_option("--addon", given.addon,
                 "EAN-13, UPC-A, UPC-E: an add-on of 2 or 5 digits after the symbol")
      ->type_name("DIGITS");
  app.add_flag("--margin-marks", given.margin_marks,
               "EAN-13, EAN-8: the light margin indicators, > (and < for EAN-8), in the quiet "
               "zones");
  app.add_option("--bearer", given.bearer,
                 "ITF-14, ITF: bearer bars as a frame, bars above and below, or none (default: "
                 "frame for itf14, none for itf)")
      ->type_name("frame|bars|none");
  AddNumber(app, given, "--bearer-width", "--bearer-width",
            "ITF-14, ITF: the bearer bars' width in modules (default: 5 for itf14, 2 for itf)",
            false);
  app.add_option("--ratio", given.ratio,
                 "ITF-14, ITF, Code 39: the wide elements' width in narrow ones, 2.25 to 3 for "
                 "ITF (default 2.5), 2 to 3 for Code 39 (default 3)")
      ->type_name("R");
  app.add_flag("--check", given.check, "Code 39: append the modulo 43 check character");
  app.add_flag("--full-ascii", given.full_ascii,
               "Code 39: any ASCII, the characters beyond its 43 as pairs of them");
  app.add_flag("--no-stars", given.no_stars,
               "Code 39: leave the start and stop characters (*) out of the text");
  app.add_option("--ecc", given.ecc, "QR Code: the error correction level (default: M)")
      ->type_name("L|M|Q|H");
  AddNumber(app, given, "--qr-version", "--qr-version",
            "QR Code: the version (default: the smallest that holds the data)", false);
  AddNumber(app, given, "--mask", "--mask", "QR Code: the mask (default: the one of least penalty)",
            false);
  app.add_option("--dm-shape", given.dm_shape,
                 "Data Matrix: the shapes its size is chosen from (default: square)")
      ->type_name("square|rect|any");
  app.add_option("--dm-size", given.dm_size,
                 "Data Matrix: the size, rows by columns, such as 16x48 (default: the smallest "
                 "that holds the data)")
      ->type_name("RxC");
  app.add_flag("--dmre", given.dmre,
               "Data Matrix: the rectangular sizes of DMRE may be chosen too (not every reader "
               "takes them)");
}

// The symbology named, the options given for it, and their values' words. --digital-link without
// --barcode draws QR Code.
const BarcodeInfo& BarcodeOf(const Given& given) {
  if (given.digital_link && given.barcode_option->count() == 0) return *BarcodeNamed("qr");
  return *BarcodeNamed(given.barcode);  // checked
}

void CheckSymbologyOptions(const CLI::App& app, const Given& given) {
  if (BarcodeNamed(given.barcode) == nullptr) {
    throw CLI::ValidationError("--barcode=" + Shown(given.barcode) + " is none of " +
                               BarcodeNames("and") + " (--barcode list tells what each takes)");
  }
  const BarcodeInfo& barcode = BarcodeOf(given);
  for (const OwnOption& own : kOwnOptions) {
    if (app.get_option(std::string(own.flag))->count() > 0 && !Belongs(own, barcode)) {
      throw CLI::ValidationError(NotItsOption(own, barcode));
    }
  }
  if (given.digital_link && !given.gs1) {
    throw CLI::ValidationError(
        "--digital-link draws GS1 element strings: give --gs1 with it (a Digital Link address "
        "given as it is is text: --barcode qr)");
  }
  if (!given.addon.empty() && (given.addon.find_first_not_of("0123456789") != std::string::npos ||
                               (given.addon.size() != 2 && given.addon.size() != 5))) {
    throw CLI::ValidationError("--addon=" + Shown(given.addon) + " is not 2 or 5 digits");
  }
  if (given.bearer != "default" && given.bearer != "frame" && given.bearer != "bars" &&
      given.bearer != "none") {
    throw CLI::ValidationError("--bearer=" + Shown(given.bearer) +
                               " is none of frame, bars and none");
  }
  if (given.ecc != "L" && given.ecc != "M" && given.ecc != "Q" && given.ecc != "H") {
    throw CLI::ValidationError("--ecc=" + Shown(given.ecc) + " is none of L, M, Q and H");
  }
  if (given.dm_shape != "square" && given.dm_shape != "rect" && given.dm_shape != "any") {
    throw CLI::ValidationError("--dm-shape=" + Shown(given.dm_shape) +
                               " is none of square, rect and any");
  }
}

// A size of Data Matrix, "RxC", or nothing.
std::optional<DmSize> ReadDmSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == text.size() ||
      text.find_first_not_of("0123456789xX") != std::string::npos || text.size() > 9) {
    return std::nullopt;
  }
  const int rows = std::atoi(text.substr(0, x).c_str());
  const int columns = std::atoi(text.substr(x + 1).c_str());
  return DmSize{rows, columns};
}

// The checks of the options against each other, once they are parsed.
void CheckCombinations(const CLI::App& app, const Given& given, const DrawSettings& settings) {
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
  CheckSymbologyOptions(app, given);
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
  const BarcodeInfo& barcode = BarcodeOf(given);
  settings.barcode = &barcode;
  const Symbology symbology = barcode.symbology;
  if (!given.ratio.empty()) {
    char* end = nullptr;
    const double ratio = std::strtod(given.ratio.c_str(), &end);
    if (end == given.ratio.c_str() || *end != '\0' || !std::isfinite(ratio)) {
      std::fprintf(err, "stripemark: --ratio: %s is not a number such as 2.5\n",
                   Shown(given.ratio).c_str());
      return false;
    }
    options.wide_ratio(ratio);
  }
  std::optional<DmSize> dm_size = kAutoDmSize;
  if (!given.dm_size.empty() && !(dm_size = ReadDmSize(given.dm_size))) {
    std::fprintf(err, "stripemark: --dm-size: %s is not rows x columns, such as 16x48\n",
                 Shown(given.dm_size).c_str());
    return false;
  }
  options
      .bearer(given.bearer == "frame"  ? Bearer::kFrame
              : given.bearer == "bars" ? Bearer::kBars
              : given.bearer == "none" ? Bearer::kNone
                                       : Bearer::kDefault)
      .bearer_width(given.bearer_width)
      .margin_indicators(given.margin_marks);
  settings.encoding.symbology(symbology)
      .check_character(given.check)
      .full_ascii(given.full_ascii)
      .stars_shown(!given.no_stars)
      .qr_level(given.ecc == "L"   ? QrLevel::kL
                : given.ecc == "Q" ? QrLevel::kQ
                : given.ecc == "H" ? QrLevel::kH
                                   : QrLevel::kM)
      .qr_version(given.qr_version)
      .qr_mask(given.mask)
      .dm_shape(given.dm_shape == "rect"  ? DmShape::kRectangle
                : given.dm_shape == "any" ? DmShape::kAny
                                          : DmShape::kSquare)
      .dm_size(*dm_size)
      .dmre(given.dmre);
  settings.addon = given.addon;
  if (given.digital_link) {
    settings.digital_link = given.domain.empty() ? std::string(kGs1Resolver) : given.domain;
  }
  settings.given.insert({
      {"wide_ratio", {"--ratio", given.ratio}},
      {"bearer_width", {"--bearer-width", given.Number("--bearer-width").text}},
      {"qr_version", {"--qr-version", given.Number("--qr-version").text}},
      {"qr_mask", {"--mask", given.Number("--mask").text}},
      {"dm_size", {"--dm-size", given.dm_size}},
  });
  try {
    Validate(options, symbology);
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
      .kind((given.gs1 || barcode.gs1) && !given.digital_link ? DataKind::kGs1
            : given.text || symbology == Symbology::kCode39 || IsMatrix(symbology)
                ? DataKind::kText
                : DataKind::kDigits);
  if (given.batch_option->count() > 0) settings.batch = given.batch;
  return true;
}

}  // namespace

std::string SymbolData(std::string_view data, const DrawSettings& settings) {
  if (!settings.digital_link.empty()) return DigitalLinkOf(data, settings.digital_link);
  if (!settings.addon.empty()) return std::string(data) + " " + settings.addon;
  return std::string(data);
}

bool DataIsDigits(const DrawSettings& settings) {
  return settings.encoding.kind() == DataKind::kDigits;
}

std::string Described(const Error& error, const DrawSettings& settings) {
  const auto given = settings.given.find(error.option());
  std::string what = given == settings.given.end()
                         ? std::string(error.what())
                         : error.WhatWithOption(given->second.flag, given->second.text);
  const bool digits = settings.encoding.kind() == DataKind::kDigits &&
                      settings.encoding.symbology() == Symbology::kCode128;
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
  std::string footer = kFooter;
  std::string list = BarcodeList();
  for (std::size_t at = list.find('\n'); at + 1 < list.size(); at = list.find('\n', at + 3)) {
    list.replace(at, 1, "\n  ");
  }
  list.pop_back();
  footer.replace(footer.find("%BARCODES%"), 10, list);
  app.footer(footer);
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
      {"--bearer-width",
       {},
       nullptr,
       kMinBearerWidth,
       kMaxBearerWidth,
       &given.bearer_width,
       1,
       nullptr,
       "bearer_width"},
      {"--qr-version",
       {},
       nullptr,
       kMinQrVersion,
       kMaxQrVersion,
       &given.qr_version,
       1,
       nullptr,
       "qr_version"},
      {"--mask", {}, nullptr, kMinQrMask, kMaxQrMask, &given.mask, 1, nullptr, "qr_mask"},
  };
  AddDataOptions(app, given, settings);
  AddDrawingOptions(app, given);
  AddSymbologyOptions(app, given);
  AddSheetOptions(app, settings.sheet);
  app.add_option("--label-width", given.label_width,
                 "the width of the ZPL printer's labels or head, such as 104mm or 832 (dots): a "
                 ".zpl symbol wider is warned of (default: a 4-inch head, 812 dots at 203 dpi)")
      ->type_name("SIZE");
  // --digital-link=DOMAIN is the flag and its domain: CLI11 sees the flag alone.
  std::vector<std::string> words(argv, argv + argc);
  for (std::size_t i = 1; i < words.size() && words[i] != "--"; ++i) {
    constexpr std::string_view kLink = "--digital-link=";
    if (words[i].compare(0, kLink.size(), kLink) == 0) {
      given.domain = words[i].substr(kLink.size());
      words[i] = "--digital-link";
    } else if (words[i] == "--digital-link" && i + 1 < words.size() &&
               (words[i + 1].rfind("https://", 0) == 0 || words[i + 1].rfind("http://", 0) == 0)) {
      // The domain as the next word: element strings never begin so.
      given.domain = words[i + 1];
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      --argc;
    }
  }
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  argv = arguments.data();
  try {
    if (const std::optional<std::string> wrong = CheckedArguments(app, argc, argv)) {
      throw CLI::ValidationError(*wrong);
    }
    app.parse(argc, argv);
    if (given.barcode == "list") {
      std::fputs(BarcodeList().c_str(), out);
      return 0;
    }
    CheckCombinations(app, given, settings);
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
