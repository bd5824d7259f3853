// `stripemark [options] DIGITS`: one symbol drawn with the typed library and written as a file
// (or to standard output), and the pieces the batches share with it: the one routine that writes
// a symbol's file and the messages for bad digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "stripemark/stripemark.h"

namespace stripemark::cli {

// Characters of a value that a message shows before it cuts the value short.
inline constexpr std::size_t kShownCharacters = 40;

// The text of a value for a message: in quotes, control characters escaped, and cut short after
// `limit` characters.
std::string Shown(std::string_view text, std::size_t limit = kShownCharacters);

// The extension of files of a format: ".bmp", ".png", ".svg", ".pdf", ".eps" or ".zpl".
const char* Extension(Format format);

// Names what is wrong with `digits`, given the error the library raised for them:
// "'12a4' is not a string of digits", "'' holds no digits", ...
std::string DescribeDigitsError(const Error& error, std::string_view digits);

// Draws the symbol of `digits` into `buffer` (whose capacity is reused), refusing an odd count
// first when `odd` says so. Throws Error for bad digits; nothing is written then.
void DrawSymbol(std::string_view digits, const Options& options, Format format, OddDigits odd,
                std::vector<std::uint8_t>& buffer);

// Writes `bytes` as the whole new content of the file at `path` (a failure leaves whatever was
// there). With `make_folders`, missing folders of the path are made. Throws platform::RuntimeError
// when the file cannot be written.
void WriteSymbolFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     bool make_folders);

// The format of an output: --filetype when given, else the extension of `path`. False, after a
// message on `err`, when the extension is of no format the library writes.
bool OutputFormat(const DrawSettings& settings, const std::string& path, Format& format,
                  std::FILE* err);

// Prints the warning for a quiet zone below the Code 128 minimum, if it is.
void WarnOfQuietZone(const Options& options, std::FILE* err);

// Single-symbol mode. Exit status 0 when the file is written, 1 when it cannot be, 2 for bad
// digits or a file name of no known type (nothing written).
int RunDraw(const DrawSettings& settings, std::FILE* out, std::FILE* err);

// The whole drawing command: options, then one symbol or a batch.
int RunDrawCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
