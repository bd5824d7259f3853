// The options of the drawing command, `stripemark [options] DIGITS` and
// `stripemark --batch FILE [options]`, parsed from the command line.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "cli/symbologies.h"
#include "stripemark/stripemark.h"

namespace stripemark::cli {

// The label sheet's options as given; all empty without --sheet.
struct SheetRequest {
  std::string page;        // --sheet: a4, letter or WxH
  std::string grid;        // --grid COLSxROWS
  std::string label_size;  // --label-size WxH
  std::string margins;     // --margins X[,Y]
  std::string gap;         // --gap X[,Y]
};

// A library option as the command line gave it: the command's spelling and the text given.
struct GivenOption {
  std::string flag;  // "--module-width"
  std::string text;  // as given; empty for an option left at its default
};

struct DrawSettings {
  // The library's defaults unless an option says otherwise: the data's kind (--text, --gs1) and
  // the odd-count policy (--odd), and how the symbols are drawn.
  EncodeOptions encoding;
  RenderOptions rendering;
  // --barcode: the symbology by the command's name (code128 unless given).
  const BarcodeInfo* barcode = &kBarcodes.front();
  // --addon: an add-on's digits, drawn after every symbol's data; empty for none.
  std::string addon;
  // --digital-link [DOMAIN]: the data is GS1 element strings, drawn as their Digital Link URI
  // under this domain; empty without the option.
  std::string digital_link;
  // The command's spelling of each library option ("module_width") and the text it was given as,
  // for the library's messages in the command's terms.
  std::map<std::string, GivenOption, std::less<>> given;
  std::string digits;                 // single-symbol mode: the data
  std::string output;                 // file, "-" or batch pattern; empty for the default
  std::optional<Format> file_type;    // --filetype; otherwise the output's extension
  std::optional<std::string> batch;   // --batch FILE ("-" for standard input)
  int jobs = 0;                       // -j; 0 for the default
  std::optional<Length> label_width;  // --label-width: a ZPL label (or head) this wide at most
  SheetRequest sheet;
};

// The data the library draws for `data` as given: with the add-on of --addon, or the Digital Link
// URI of --digital-link. Throws the library's Error for element strings it refuses.
std::string SymbolData(std::string_view data, const DrawSettings& settings);

// True when the data is digits that may name a file (DATA.bmp, a batch's '{digits}').
bool DataIsDigits(const DrawSettings& settings);

// Workers a batch may use at most.
inline constexpr int kMaxJobs = 256;
// Workers a batch uses by default for each folder its pattern reaches (up to one per core): a
// folder's lock lets one file in at a time, and this many keep it busy.
inline constexpr int kJobsPerFolder = 4;

// The library's words for `error` in the command's terms: an option spelled as the command spells
// it and with the text it was given ("--module-width=0 is outside 1 to 16"), and the hint of the
// cause where there is one ("(--text draws text)" after a character that is not a digit).
std::string Described(const Error& error, const DrawSettings& settings);

// Parses the arguments of the drawing command (argv[0] is the command's name). Returns the exit
// status when the command is done already: 0 after --help or --version (written to `out`), 2
// after a one-line message on `err` for an unknown option, a missing or out-of-range value, or a
// missing DIGITS. Returns nothing when `settings` is filled and the drawing can start.
std::optional<int> ParseDrawArguments(int argc, char** argv, DrawSettings& settings, std::FILE* out,
                                      std::FILE* err);

}  // namespace stripemark::cli
