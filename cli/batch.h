// `stripemark --batch FILE`: one symbol for each line of a file, drawn by a team of workers and
// written to the files an output pattern names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace stripemark::cli {

// A line longer than this many bytes (no symbol takes that many digits) is a bad line: it is
// reported and skipped, and only its first kMaxLineBytes bytes are kept while the rest is read
// past, so a batch keeps its memory whatever its input.
inline constexpr std::size_t kMaxLineBytes = 1024;
// Bytes without a line end after which the input is taken for something other than lines (a
// device such as /dev/zero, a binary file) and the batch stops.
inline constexpr std::size_t kMaxUnendedBytes = std::size_t{1} << 20;
// Bad lines in a row after which the input is taken for something other than lines of digits and
// the batch stops.
inline constexpr long kMaxBadLinesInARow = 1000;
// Files in a row that could not be written (their lines were good) after which the batch stops
// with the last one's reason: the output, not the input, is at fault (a full disk, a folder that
// is a file or went away, no right to write).
inline constexpr long kMaxFailedWritesInARow = 100;

// What LineReader::Next found.
enum class LineKind {
  kEnd,      // no more lines (the end of the input, a failed read, an interruption, or a line
             // without an end past kMaxUnendedBytes)
  kLine,     // a line
  kTooLong,  // a line of more than kMaxLineBytes; the text holds its first kMaxLineBytes bytes
};

// Reads a batch's input line by line through a buffer of its own size, whatever the lines' ends:
// "\n" or "\r\n", a byte-order mark before the first line, a last line without its end.
class LineReader {
 public:
  explicit LineReader(std::FILE* in);

  // The next line that is not blank, without its end and the spaces and tabs around it, and its
  // number (the first line is 1; blank lines count too).
  LineKind Next(long& number, std::string& text);
  // Reads the first bytes ahead; false when that fails (an unreadable input, such as a folder).
  bool Start();
  // True when Next would answer without waiting for input: a line end is read ahead already, or
  // the input has bytes, its end or a failure to give at once.
  bool HasLineAtHand();
  // True when reading failed (rather than reached the end), with the system's error number.
  bool failed() const noexcept { return error_ != 0; }
  int error() const noexcept { return error_; }
  // Lines read so far, blank ones included.
  long lines() const noexcept { return number_; }
  // The number of a line that ran past kMaxUnendedBytes without an end, which ended the input;
  // 0 when none did.
  long unended_line() const noexcept { return unended_line_; }
  // Reading ends early, as at the end of the input, once `stop` holds a nonzero value before a
  // wait for input or when a signal ends one (SIGINT and SIGTERM, blocked from the look at `stop`
  // to the wait, cannot slip between them); interrupted reads are retried otherwise.
  void set_stop(const std::atomic<int>* stop) noexcept { stop_ = stop; }

 private:
  bool Fill();
  // Waits until `descriptor` has bytes to read, its end or a failure; false when a stop comes
  // first.
  bool AwaitInput(int descriptor);

  std::FILE* in_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  long number_ = 0;
  long unended_line_ = 0;
  bool end_of_input_ = false;
  int error_ = 0;
  const std::atomic<int>* stop_ = nullptr;
};

// The message for a line longer than kMaxLineBytes, given its start.
std::string TooLongLine(std::string_view start);

// Says how many lines had an odd count of digits (and the first), when any did.
void ReportPadded(long padded, long first, std::FILE* err);

// Says why the lines stopped short of the input's end, if they did: kMaxBadLinesInARow bad lines
// in a row, `first_bad` to `last_bad` (`first_bad` 0 when not), a line without an end, or a failed
// read. True when it said one.
bool ReportInputStop(const LineReader& reader, long first_bad, long last_bad, std::FILE* err);

// A batch's input, FILE or standard input ("-"), opened and its first bytes read ahead; closed
// (unless it is standard input) when this goes.
class BatchInput {
 public:
  BatchInput() = default;
  BatchInput(const BatchInput&) = delete;
  BatchInput& operator=(const BatchInput&) = delete;
  ~BatchInput();

  // False, after a message naming FILE and why on `err`, when it cannot be read: missing, or
  // unreadable from the first byte (a folder).
  bool Open(const std::string& source, std::FILE* err);
  LineReader* reader() noexcept { return reader_ ? &*reader_ : nullptr; }

 private:
  std::FILE* in_ = nullptr;
  std::optional<LineReader> reader_;
};

// The batch mode. Writes every good line's file; reports each bad line (and each file that could
// not be written, a line that would write a file an earlier line writes, a folder that could not
// be made once) with its line number on `err`, in line order, then a summary. Exit status 0 when
// every line was written, 1 when any failed or the input was taken for something other than lines
// of digits and stopped, 2 for bad input before the first line (an unreadable FILE, a pattern that
// names one file for all lines or has no known file type). On SIGINT or SIGTERM the files in
// flight are finished, the summary says what was not done, and the status is 130 or 143.
int RunBatch(const DrawSettings& settings, std::FILE* err);

}  // namespace stripemark::cli
