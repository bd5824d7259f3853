// The options of the drawing command, `stripemark [options] DIGITS` and
// `stripemark --batch FILE [options]`, parsed from the command line.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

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

// Workers a batch may use at most.
inline constexpr int kMaxJobs = 256;
// Workers a batch uses by default: one per core, but no more than this many. The files of a
// batch are made in one folder, whose lock lets one file in at a time: a few workers keep it
// busy, and beyond about six the rest only queue for it (and, on a busy machine, slow it down).
inline constexpr int kMaxDefaultJobs = 6;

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
