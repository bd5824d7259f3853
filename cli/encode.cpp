#include "cli/encode.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/draw.h"
#include "cli/options.h"
#include "cli/symbologies.h"
#include "stripemark/stripemark.h"

namespace stripemark::cli {

int RunEncode(int count, char** arguments, std::FILE* out, std::FILE* err) {
  CLI::App app(
      "Prints the module widths of each symbol: the bars and spaces, 1 to 4 modules "
      "each, from the start character to the stop pattern, as the drawing command "
      "draws them.",
      "stripemark encode");
  app.set_help_flag("-h,--help", "print this help and exit");
  std::vector<std::string> data;
  app.add_option("DATA", data, "the digits to encode (any text with --text, GS1 with --gs1)")
      ->type_name("")
      ->required();
  bool text = false;
  bool gs1 = false;
  app.add_flag("--text", text, "the data is any text Code 128 carries");
  app.add_flag("--gs1", gs1, "the data is GS1 element strings: (01)09501101530003(17)261231");
  std::string barcode(kDefaultBarcode);
  app.add_option("-b,--barcode", barcode,
                 "the symbology, a linear one of the drawing command's --barcode (ITF and Code "
                 "39 print n and w for their narrow and wide elements)")
      ->type_name("NAME");
  std::string odd = "exact";
  app.add_option("--odd", odd,
                 "an odd count of digits: exact (as given), pad (also leading-zero) or refuse "
                 "(default: exact)")
      ->type_name("HOW");
  try {
    if (const std::optional<std::string> wrong = CheckedArguments(app, count, arguments)) {
      throw CLI::ValidationError(*wrong);
    }
    app.parse(count, arguments);
    if (odd != "exact" && odd != "pad" && odd != "leading-zero" && odd != "refuse") {
      throw CLI::ValidationError("--odd=" + Shown(odd) +
                                 " is none of exact, pad (or leading-zero) and refuse");
    }
    if (text && gs1) throw CLI::ValidationError("--text and --gs1 exclude each other");
    const BarcodeInfo* named = BarcodeNamed(barcode);
    if (named == nullptr || IsMatrix(named->symbology)) {
      throw CLI::ValidationError("--barcode=" + Shown(barcode) + " is no linear symbology: " +
                                 (named == nullptr
                                      ? std::string("--barcode list names them")
                                      : "a matrix symbol has no module widths (draw it instead)"));
    }
    for (const char* flag : {"--text", "--gs1", "--odd"}) {
      const OwnOption& own = OwnOptionNamed(flag);
      if (app.get_option(flag)->count() > 0 && !Belongs(own, *named)) {
        throw CLI::ValidationError(NotItsOption(own, *named));
      }
    }
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), out);
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "stripemark encode: %s\n", ParseErrorWords(error).c_str());
    return 2;
  }

  // The drawing command's settings for the data, so that the symbol and the words are its own.
  DrawSettings settings;
  settings.barcode = BarcodeNamed(barcode);  // checked
  settings.encoding.symbology(settings.barcode->symbology);
  settings.encoding.kind(text || settings.barcode->symbology == Symbology::kCode39 ? DataKind::kText
                         : gs1 || settings.barcode->gs1                            ? DataKind::kGs1
                                                        : DataKind::kDigits);
  settings.encoding.odd(odd == "refuse"                         ? OddDigits::kRefuse
                        : odd == "pad" || odd == "leading-zero" ? OddDigits::kLeadingZero
                                                                : OddDigits::kExact);
  int status = 0;
  for (const std::string& one : data) {
    try {
      const Symbol symbol = Encode(one, settings.encoding);
      std::fprintf(out, "%s\n", symbol.modules().c_str());
    } catch (const Error& error) {
      std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
      std::fputs("\n", out);
      status = 1;
    }
  }
  return status;
}

}  // namespace stripemark::cli
