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

// The extension of files of a format: ".bmp", ".png", ".svg", ".pdf", ".eps" or ".zpl".
const char* Extension(Format format);

// Names what is wrong with `data`, given the error the library raised for it drawn as `options`
// say: the library's own words, with the command's options where they help.
std::string DescribeDataError(const Error& error, std::string_view data, const Options& options);

// True when the symbol of `data` takes the leading zero of --odd pad.
bool TakesLeadingZero(std::string_view data, const Options& options);

// "cannot write 'PATH': " and why, given the number of the save's error.
std::string DescribeWriteError(int number, std::string_view path);

// Writes `bytes` as the whole new content of the file at `path` (a failure leaves whatever was
// there). Throws platform::RuntimeError when the file cannot be written.
void WriteSymbolFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The format of an output: --filetype when given, else the extension of `path`. False, after a
// message on `err`, when the extension is of no format the library writes.
bool OutputFormat(const DrawSettings& settings, const std::string& path, Format& format,
                  std::FILE* err);

// Prints the warning for a quiet zone below the Code 128 minimum, if it is.
void WarnOfQuietZone(const Options& options, std::FILE* err);

// Single-symbol mode. Exit status 0 when the file is written, 1 when it cannot be, 2 for bad
// data or a file name of no known type (nothing written).
int RunDraw(const DrawSettings& settings, std::FILE* out, std::FILE* err);

// The whole drawing command: options, then one symbol or a batch.
int RunDrawCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
