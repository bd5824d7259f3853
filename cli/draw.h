// `stripemark [options] DIGITS`: one symbol drawn with the typed library and written as a file
// (or to standard output), and the pieces the batches share with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "stripemark/stripemark.h"

namespace stripemark::cli {

// The extension of files of a format, from the library's table: ".bmp", ".png", ...
const char* Extension(Format format);

// True when the symbol of `data` takes the leading zero of --odd pad.
bool TakesLeadingZero(std::string_view data, const EncodeOptions& options);

// The format of an output: --filetype when given, else the extension of `path`. False, after a
// message on `err`, when the extension is of no format the library writes (or the path is a
// folder's).
bool OutputFormat(const DrawSettings& settings, const std::string& path, Format& format,
                  std::FILE* err);

// True for an output that is the command's standard output: "-", or a name the system gives it
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1), which is written as "-" is.
bool IsStandardOutput(std::string_view output);

// Prints the warning for a quiet zone below what the symbology asks for (Code 128's minimum, QR
// Code's four modules), if it is.
void WarnOfQuietZone(Symbology symbology, const RenderOptions& options, std::FILE* err);

// Prints the warning for a ZPL label at a resolution no ZPL printer has (--dpi 150), if it is.
void WarnOfPrinterResolution(Format format, const RenderOptions& options, std::FILE* err);

// Single-symbol mode. Exit status 0 when the file is written, 1 when it cannot be, 2 for bad
// data or a file name of no known type (nothing written).
int RunDraw(const DrawSettings& settings, std::FILE* out, std::FILE* err);

// The whole drawing command: options, then one symbol or a batch.
int RunDrawCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
