#include "cli/batch.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/draw.h"
#include "cli/options.h"
#include "cli/stop_signals.h"
#include "stripemark/batch.h"
#include "stripemark/name_pattern.h"

namespace stripemark::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes read from the input at a time.
constexpr std::size_t kReadBytes = 64 * 1024;
// How often the progress line is redrawn.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

static_assert(kMaxJobs == kMaxBatchWorkers && kJobsPerFolder == kBatchWorkersPerFolder,
              "-j takes what the batch writer takes");

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words for an item the writer could not write, given its report; `earlier_failed` tells,
// for a repeated name, that the earlier line's file could not be written either.
std::string Described(const BatchReport& report, const DrawSettings& settings,
                      bool earlier_failed) {
  switch (report.outcome) {
    case BatchOutcome::kRefused:
      return std::string(report.refusal);
    case BatchOutcome::kRepeatedName:
      if (earlier_failed) {
        return "writes " + Shown(report.name) + ", the file of line " +
               std::to_string(report.earlier) + " (which could not be written): skipped";
      }
      return "writes " + Shown(report.name) + " again, as line " + std::to_string(report.earlier) +
             " does: skipped";
    default:
      break;
  }
  try {
    std::rethrow_exception(report.error);
  } catch (const Error& error) {
    return Described(error, settings);
  } catch (const std::exception& error) {
    if (report.outcome == BatchOutcome::kBadData) return error.what();
    return "cannot write " + Shown(report.name) + ": " + error.what();
  } catch (...) {
  }
  return "cannot write " + Shown(report.name);
}

// The command's side of a batch: the lines as the writer's items, the messages for the lines that
// failed in line order, the progress line on a terminal, and the summary.
class BatchCommand {
 public:
  BatchCommand(const DrawSettings& settings, std::FILE* err) : settings_(settings), err_(err) {}

  // Runs the batch; returns the exit status.
  int Run(BatchWriter& writer, LineReader& reader);

 private:
  bool Report(const BatchReport& report);
  void ShowProgress(const BatchSummary& so_far, bool force);
  void ClearProgress();
  int Summarize(const BatchSummary& summary, const LineReader& reader);

  const DrawSettings& settings_;
  std::FILE* const err_;
  bool progress_ = false;
  bool progress_shown_ = false;
  bool failed_since_progress_ = false;
  Clock::time_point start_;
  Clock::time_point last_progress_;
  long padded_ = 0;
  long first_padded_ = 0;
  long bad_in_a_row_ = 0;
  long first_bad_in_a_row_ = 0;
  long last_bad_in_a_row_ = 0;
  bool too_many_bad_ = false;
  // Files that could not be written, in a row (lines not written for their data break no run).
  long failed_writes_in_a_row_ = 0;
  long first_failed_write_ = 0;
  long last_failed_write_ = 0;
  std::string failed_write_;  // the last one's words, once the run stops the batch
  // The lines that failed, for a later line that names one's file.
  std::unordered_set<long> failed_lines_;
};

void BatchCommand::ClearProgress() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", err_);
  progress_shown_ = false;
}

void BatchCommand::ShowProgress(const BatchSummary& so_far, bool force) {
  if (!progress_) return;
  const Clock::time_point now = Clock::now();
  if (!force && now - last_progress_ < kProgressInterval) return;
  last_progress_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(err_, "\r\033[K%ld written, %ld skipped, %.0f a second", so_far.written,
               so_far.failed,
               seconds > 0 ? static_cast<double>(so_far.written + so_far.failed) / seconds : 0.0);
  std::fflush(err_);
  progress_shown_ = true;
}

bool BatchCommand::Report(const BatchReport& report) {
  if (report.outcome == BatchOutcome::kNotDone) return true;
  if (report.outcome == BatchOutcome::kWritten) {
    bad_in_a_row_ = 0;
    failed_writes_in_a_row_ = 0;
    if (TakesLeadingZero(report.data, settings_.encoding) && padded_++ == 0) {
      first_padded_ = report.number;
    }
    return true;
  }
  failed_since_progress_ = true;
  ClearProgress();
  const bool earlier_failed =
      report.outcome == BatchOutcome::kRepeatedName && failed_lines_.count(report.earlier) > 0;
  if (report.outcome != BatchOutcome::kRepeatedName) failed_lines_.insert(report.number);
  const std::string described = Described(report, settings_, earlier_failed);
  // A folder that could not be made is reported once, for the first line that needs it.
  if (report.outcome != BatchOutcome::kFolderNotMade || report.first_for_folder) {
    std::fprintf(err_, "stripemark: line %ld: %s\n", report.number, described.c_str());
  }
  if (report.outcome == BatchOutcome::kFolderNotMade ||
      report.outcome == BatchOutcome::kNotWritten) {
    // The output's fault, not the line's: a run of them stops the batch with their reason.
    bad_in_a_row_ = 0;
    if (failed_writes_in_a_row_++ == 0) first_failed_write_ = report.number;
    if (failed_writes_in_a_row_ == kMaxFailedWritesInARow && failed_write_.empty()) {
      last_failed_write_ = report.number;
      failed_write_ = described;
      return false;
    }
    return true;
  }
  if (bad_in_a_row_++ == 0) first_bad_in_a_row_ = report.number;
  if (bad_in_a_row_ == kMaxBadLinesInARow && !too_many_bad_) {
    too_many_bad_ = true;
    last_bad_in_a_row_ = report.number;
    return false;
  }
  return true;
}

int BatchCommand::Summarize(const BatchSummary& summary, const LineReader& reader) {
  ClearProgress();
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  ReportPadded(padded_, first_padded_, err_);
  int status = summary.failed > 0 ? 1 : 0;
  const int signal = g_signal.load();
  if (signal != 0) {
    std::fprintf(err_, "stripemark: stopped by %s: ", signal == SIGINT ? "SIGINT" : "SIGTERM");
    if (summary.not_done > 0) {
      std::fprintf(err_, "%ld lines read were not drawn (the first is line %ld), ",
                   summary.not_done, summary.first_not_done);
    }
    std::fprintf(err_, "nor was any line after line %ld read\n", reader.lines());
    status = 128 + signal;
  } else if (!failed_write_.empty()) {
    std::fprintf(err_,
                 "stripemark: stopped after %ld files in a row could not be written (lines %ld to "
                 "%ld): %s\n",
                 kMaxFailedWritesInARow, first_failed_write_, last_failed_write_,
                 failed_write_.c_str());
    status = 1;
  } else if (ReportInputStop(reader, too_many_bad_ ? first_bad_in_a_row_ : 0, last_bad_in_a_row_,
                             err_)) {
    status = 1;
  }
  std::fprintf(err_, "stripemark: %ld written, %ld skipped", summary.written, summary.failed);
  if (summary.not_done > 0) std::fprintf(err_, ", %ld not done", summary.not_done);
  std::fprintf(err_, " in %.2f s\n", seconds);
  return status;
}

int BatchCommand::Run(BatchWriter& writer, LineReader& reader) {
  progress_ = isatty(fileno(err_)) == 1;
  start_ = Clock::now();
  last_progress_ = start_;
  reader.set_stop(&g_signal);
  writer.set_stop_flag(&g_stop)
      .set_source_ready([&reader] { return reader.HasLineAtHand(); })
      .on_report([this](const BatchReport& report) { return Report(report); })
      .on_tick(
          [this](const BatchSummary& so_far) {
            ShowProgress(so_far, failed_since_progress_);
            failed_since_progress_ = false;
            return true;
          },
          kProgressInterval);
  const BatchSummary summary = writer.Run([&reader](BatchItem& item) {
    const LineKind kind = reader.Next(item.number, item.data);
    if (kind == LineKind::kTooLong) item.refusal = TooLongLine(item.data);
    return kind != LineKind::kEnd;
  });
  return Summarize(summary, reader);
}

}  // namespace

LineReader::LineReader(std::FILE* in) : in_(in), buffer_(kReadBytes) {}

bool LineReader::Fill() {
  const int descriptor = fileno(in_);
  while (!end_of_input_) {
    at_ = 0;
    end_ = 0;
    if (descriptor < 0) {
      // A stream of bytes in memory: nothing to wait for, nor a signal to miss.
      errno = 0;
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
      if (end_ > 0) return true;
      end_of_input_ = true;
      if (std::ferror(in_) != 0) error_ = errno != 0 ? errno : EIO;
      break;
    }
    if (!AwaitInput(descriptor)) {
      end_of_input_ = true;
      break;
    }
    const ssize_t got = read(descriptor, buffer_.data(), buffer_.size());
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    // Interrupted, or nothing yet on a descriptor that does not block: the next wait sees a stop.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    end_of_input_ = true;
    if (got < 0) error_ = errno;
  }
  return false;
}

bool LineReader::AwaitInput(int descriptor) {
  // The stop signals stay blocked from the look at the flag until the wait, which alone unblocks
  // them: one that comes between the two ends the wait at once rather than being missed.
  const sigset_t signals = StopSignalSet();
  sigset_t waiting;
  pthread_sigmask(SIG_BLOCK, &signals, &waiting);
  bool ready = false;
  while (!ready && (stop_ == nullptr || stop_->load() == 0)) {
    pollfd wanted{descriptor, POLLIN, 0};
    const int got = ppoll(&wanted, 1, nullptr, &waiting);
    ready = got > 0 || (got < 0 && errno != EINTR);  // a failure is the read's to report
  }
  pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
  return ready;
}

bool LineReader::HasLineAtHand() {
  if (end_of_input_ || std::memchr(buffer_.data() + at_, '\n', end_ - at_) != nullptr) return true;
  const int descriptor = fileno(in_);
  if (descriptor < 0) return true;
  pollfd wanted{descriptor, POLLIN, 0};
  return poll(&wanted, 1, 0) != 0;
}

bool LineReader::Start() {
  if (at_ == end_) Fill();
  return !failed();
}

LineKind LineReader::Next(long& number, std::string& text) {
  while (true) {
    text.clear();
    bool any = false;        // a line has begun (even an empty one, by its end)
    std::size_t length = 0;  // the line's bytes so far, kept or not
    while (true) {
      if (at_ == end_ && !Fill()) break;
      any = true;
      const char* start = buffer_.data() + at_;
      const void* newline = std::memchr(start, '\n', end_ - at_);
      const std::size_t piece =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                  : end_ - at_;
      if (text.size() < kMaxLineBytes) {
        text.append(start, std::min(piece, kMaxLineBytes - text.size()));
      }
      length += piece;
      at_ += piece;
      if (newline) {
        ++at_;
        break;
      }
      if (length > kMaxUnendedBytes) {
        // Not lines: a device or binary data. The input ends here.
        unended_line_ = number_ + 1;
        number_ = unended_line_;
        end_of_input_ = true;
        at_ = end_ = 0;
        return LineKind::kEnd;
      }
    }
    if (!any) return LineKind::kEnd;
    number = ++number_;
    if (length > kMaxLineBytes) return LineKind::kTooLong;
    std::string_view line = text;
    if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
    }
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() != text.size()) {
      text = std::string(line);
    }
    return LineKind::kLine;
  }
}

std::string TooLongLine(std::string_view start) {
  return "longer than " + std::to_string(kMaxLineBytes) +
         " bytes (a line holds the data of one symbol): " + Shown(start);
}

void ReportPadded(long padded, long first, std::FILE* err) {
  if (padded == 0) return;
  std::fprintf(err,
               "stripemark: %ld %s an odd number of digits (the first is line %ld): their "
               "symbols encode a leading zero, which scanners read too\n",
               padded, padded == 1 ? "line has" : "lines have", first);
}

bool ReportInputStop(const LineReader& reader, long first_bad, long last_bad, std::FILE* err) {
  if (first_bad != 0) {
    std::fprintf(err,
                 "stripemark: stopped after %ld bad lines in a row (lines %ld to %ld): the input "
                 "does not look like lines of digits\n",
                 kMaxBadLinesInARow, first_bad, last_bad);
  } else if (reader.unended_line() != 0) {
    std::fprintf(err,
                 "stripemark: line %ld: %zu bytes without a line end: stopped, the input does not "
                 "look like lines of digits\n",
                 reader.unended_line(), kMaxUnendedBytes);
  } else if (reader.failed()) {
    std::fprintf(err, "stripemark: reading the lines failed after line %ld: %s\n", reader.lines(),
                 std::strerror(reader.error()));
  } else {
    return false;
  }
  return true;
}

BatchInput::~BatchInput() {
  if (in_ != nullptr && in_ != stdin) std::fclose(in_);
}

bool BatchInput::Open(const std::string& source, std::FILE* err) {
  // Opening a named pipe waits for its writer, a wait a stop cuts short.
  do {
    in_ = source == "-" ? stdin : std::fopen(source.c_str(), "rb");
  } while (in_ == nullptr && errno == EINTR && g_signal.load() == 0);
  if (in_ == nullptr && g_signal.load() != 0) {
    std::fprintf(err, "stripemark: stopped by %s before %s was opened: nothing is written\n",
                 g_signal.load() == SIGINT ? "SIGINT" : "SIGTERM", Shown(source).c_str());
    return false;
  }
  if (in_ == nullptr) {
    std::fprintf(err, "stripemark: cannot read %s: %s\n", Shown(source).c_str(),
                 std::strerror(errno));
    return false;
  }
  reader_.emplace(in_);
  // A stop taken while the first bytes are awaited (a pipe with nothing yet) ends the input there.
  reader_->set_stop(&g_signal);
  if (!reader_->Start()) {
    // Unreadable from the first byte (a folder, /proc/self/mem): bad input, like a missing file.
    std::fprintf(err, "stripemark: cannot read %s: %s\n", Shown(source).c_str(),
                 std::strerror(reader_->error()));
    return false;
  }
  return true;
}

int RunBatch(const DrawSettings& settings, std::FILE* err) {
  const std::string pattern_text =
      settings.output.empty()
          ? std::string("~~~~~") + Extension(settings.file_type.value_or(Format::kBmp))
          : settings.output;
  if (IsStandardOutput(pattern_text)) {
    std::fprintf(err, "stripemark: a batch writes files: give a pattern, not %s, to -o\n",
                 Shown(pattern_text).c_str());
    return 2;
  }
  NamePattern pattern(pattern_text);
  if (!pattern.varies()) {
    if (pattern_text.find('~') != std::string::npos ||
        pattern_text.find("{digits}") != std::string::npos) {
      std::fprintf(
          err,
          "stripemark: the pattern %s names the same file, %s, for every line: a '..' "
          "after its '~' or '{digits}' takes them back out; put them into the part "
          "after the last '..'\n",
          Shown(pattern_text).c_str(),
          Shown(std::filesystem::path(pattern.Name(1, "1")).lexically_normal().string()).c_str());
      return 2;
    }
    std::fprintf(err,
                 "stripemark: the pattern %s names the same file for every line: put '~' (a "
                 "digit of the line number) or '{digits}' into it\n",
                 Shown(pattern_text).c_str());
    return 2;
  }
  if (!DataIsDigits(settings) && pattern.may_repeat()) {
    std::fprintf(err,
                 "stripemark: '{digits}' names files by a line's digits: with --text, --gs1 or "
                 "--barcode %s, number them with '~'\n",
                 std::string(settings.barcode->name).c_str());
    return 2;
  }
  Format format;
  if (!OutputFormat(settings, pattern_text, format, err)) return 2;

  // Taken before the input is opened, so that a signal while its first bytes are awaited ends the
  // batch with its summary too.
  const StopSignals stop_signals;
  BatchInput input;
  if (!input.Open(*settings.batch, err)) return StatusOfRefusal();
  WarnOfQuietZone(settings.encoding.symbology(), settings.rendering, err);
  WarnOfPrinterResolution(format, settings.rendering, err);
  // The options were checked with the symbology's own ranges when they were read.
  BatchWriter writer(
      pattern, [&settings, format](std::string_view data, std::vector<std::uint8_t>& out) {
        Draw(SymbolData(data, settings), settings.encoding, settings.rendering, format, out);
      });
  writer.set_workers(settings.jobs);  // 0 for the default
  BatchCommand command(settings, err);
  return command.Run(writer, *input.reader());
}

}  // namespace stripemark::cli
