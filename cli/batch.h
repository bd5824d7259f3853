// `stripemark --batch FILE`: one symbol for each line of a file, drawn by a team of workers and
// written to the files an output pattern names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace stripemark::cli {

// Lines longer than this many bytes are cut there (no symbol takes that many digits anyway), so a
// batch keeps its memory whatever its input.
inline constexpr std::size_t kMaxLineBytes = 1024;

// Reads a batch's input line by line through a buffer of its own size, whatever the lines' ends:
// "\n" or "\r\n", a byte-order mark before the first line, a last line without its end.
class LineReader {
 public:
  explicit LineReader(std::FILE* in);

  // The next line that is not blank, without its end and the spaces and tabs around it, and its
  // number (the first line is 1; blank lines count too). False at the end of the input.
  bool Next(long& number, std::string& text);
  // True when reading failed (rather than reached the end), with the system's error number.
  bool failed() const noexcept { return error_ != 0; }
  int error() const noexcept { return error_; }
  // Lines read so far, blank ones included.
  long lines() const noexcept { return number_; }

 private:
  bool Fill();

  std::FILE* in_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  long number_ = 0;
  bool end_of_input_ = false;
  int error_ = 0;
};

// The batch mode. Writes every good line's file; reports each bad line (and each file that could
// not be written) with its line number on `err`, in line order, then a summary. Exit status 0
// when every line was written, 1 when any failed, 2 for bad input before the first line (an
// unreadable FILE, a pattern that names one file for all lines or has no known file type).
int RunBatch(const DrawSettings& settings, std::FILE* err);

}  // namespace stripemark::cli
