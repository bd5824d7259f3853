#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/draw.h"
#include "platform/error.h"
#include "stripemark/name_pattern.h"

namespace stripemark::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes read from the input at a time.
constexpr std::size_t kReadBytes = 64 * 1024;
// Lines handed to a worker at a time, and blocks in flight per worker: enough to keep every
// worker busy while the oldest block is reported, few enough that memory stays small.
constexpr std::size_t kLinesPerBlock = 64;
constexpr std::size_t kBlocksPerWorker = 4;
// How often the progress line is redrawn.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

struct Failure {
  long line;
  std::string message;
};

// Lines for a worker and, once it is done, what became of them.
struct Block {
  std::vector<long> numbers;
  std::vector<std::string> lines;  // the first `count` are this block's; the rest keep capacity
  std::size_t count = 0;
  std::vector<Failure> failures;
  long written = 0;
  long padded = 0;
  long first_padded = 0;
  bool done = false;  // guarded by the batch's mutex
};

// What one worker keeps for itself from line to line.
struct Worker {
  std::vector<std::uint8_t> bytes;
  std::string name;
};

class Batch {
 public:
  Batch(const DrawSettings& settings, Format format, NamePattern pattern, int jobs)
      : settings_(settings),
        format_(format),
        pattern_(std::move(pattern)),
        ring_(static_cast<std::size_t>(jobs) * kBlocksPerWorker),
        jobs_(jobs) {}

  // Runs the batch; returns the exit status.
  int Run(LineReader& reader, std::FILE* err);

 private:
  void Work();
  void Process(Block& block, Worker& worker) const;
  bool FillBlock(LineReader& reader, Block& block);
  void Report(const Block& block, std::FILE* err);
  void ShowProgress(std::FILE* err, bool force);
  void ClearProgress(std::FILE* err);

  const DrawSettings& settings_;
  const Format format_;
  const NamePattern pattern_;
  std::vector<Block> ring_;
  const int jobs_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable block_done_;
  std::size_t filled_ = 0;  // blocks handed out so far, by sequence number
  std::size_t taken_ = 0;   // blocks taken by workers so far
  bool input_done_ = false;

  // The reporting thread's own.
  bool progress_ = false;
  bool progress_shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_progress_;
  long written_ = 0;
  long skipped_ = 0;
  long padded_ = 0;
  long first_padded_ = 0;
};

void Batch::Process(Block& block, Worker& worker) const {
  block.failures.clear();
  block.written = 0;
  block.padded = 0;
  block.first_padded = 0;
  for (std::size_t i = 0; i < block.count; ++i) {
    const long number = block.numbers[i];
    const std::string& digits = block.lines[i];
    try {
      DrawSymbol(digits, settings_.options, format_, settings_.odd, worker.bytes);
    } catch (const Error& error) {
      block.failures.push_back({number, DescribeDigitsError(error, digits)});
      continue;
    } catch (const std::exception& error) {
      block.failures.push_back({number, error.what()});
      continue;
    }
    try {
      pattern_.Expand(number, digits, worker.name);
      WriteSymbolFile(worker.name, worker.bytes, true);
    } catch (const std::exception& error) {
      block.failures.push_back(
          {number, "cannot write " + Shown(worker.name, worker.name.size()) + ": " + error.what()});
      continue;
    }
    ++block.written;
    if (digits.size() % 2 == 1 && block.padded++ == 0) block.first_padded = number;
  }
}

void Batch::Work() {
  Worker worker;
  while (true) {
    std::size_t sequence;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [&] { return taken_ < filled_ || input_done_; });
      if (taken_ == filled_) return;
      sequence = taken_++;
    }
    Block& block = ring_[sequence % ring_.size()];
    Process(block, worker);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      block.done = true;
    }
    block_done_.notify_one();
  }
}

bool Batch::FillBlock(LineReader& reader, Block& block) {
  block.count = 0;
  long number = 0;
  while (block.count < kLinesPerBlock) {
    if (block.count == block.lines.size()) {
      block.lines.emplace_back();
      block.numbers.push_back(0);
    }
    if (!reader.Next(number, block.lines[block.count])) break;
    block.numbers[block.count++] = number;
  }
  return block.count > 0;
}

void Batch::ClearProgress(std::FILE* err) {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", err);
  progress_shown_ = false;
}

void Batch::ShowProgress(std::FILE* err, bool force) {
  if (!progress_) return;
  const Clock::time_point now = Clock::now();
  if (!force && now - last_progress_ < kProgressInterval) return;
  last_progress_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(err, "\r\033[K%ld written, %ld skipped, %.0f a second", written_, skipped_,
               seconds > 0 ? static_cast<double>(written_ + skipped_) / seconds : 0.0);
  std::fflush(err);
  progress_shown_ = true;
}

void Batch::Report(const Block& block, std::FILE* err) {
  if (!block.failures.empty()) ClearProgress(err);
  for (const Failure& failure : block.failures) {
    std::fprintf(err, "stripemark: line %ld: %s\n", failure.line, failure.message.c_str());
  }
  written_ += block.written;
  skipped_ += static_cast<long>(block.failures.size());
  if (block.padded > 0 && padded_ == 0) first_padded_ = block.first_padded;
  padded_ += block.padded;
  ShowProgress(err, !block.failures.empty());
}

int Batch::Run(LineReader& reader, std::FILE* err) {
  progress_ = isatty(fileno(err)) == 1;
  start_ = Clock::now();
  last_progress_ = start_;
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs_));
  for (int i = 0; i < jobs_; ++i) workers.emplace_back([this] { Work(); });

  // This thread reads the lines into free blocks and reports finished blocks in their order, so
  // the messages do not depend on the number of workers either.
  std::size_t reported = 0;
  std::size_t filled = 0;
  bool end_of_input = false;
  while (true) {
    while (!end_of_input && filled - reported < ring_.size()) {
      Block& block = ring_[filled % ring_.size()];
      if (!FillBlock(reader, block)) {
        end_of_input = true;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_ = ++filled;
      }
      work_ready_.notify_one();
    }
    if (end_of_input) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        input_done_ = true;
      }
      work_ready_.notify_all();
    }
    if (reported == filled) break;
    Block& oldest = ring_[reported % ring_.size()];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!block_done_.wait_for(lock, kProgressInterval, [&] { return oldest.done; })) {
        lock.unlock();
        ShowProgress(err, false);
        continue;
      }
      oldest.done = false;
    }
    Report(oldest, err);
    ++reported;
  }
  for (std::thread& worker : workers) worker.join();

  ClearProgress(err);
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  if (padded_ > 0) {
    std::fprintf(err,
                 "stripemark: %ld %s an odd number of digits (the first is line %ld): their "
                 "symbols encode a leading zero, which scanners read too\n",
                 padded_, padded_ == 1 ? "line has" : "lines have", first_padded_);
  }
  int status = skipped_ > 0 ? 1 : 0;
  if (reader.failed()) {
    std::fprintf(err, "stripemark: reading the lines failed after line %ld: %s\n", reader.lines(),
                 std::strerror(reader.error()));
    status = 1;
  }
  std::fprintf(err, "stripemark: %ld written, %ld skipped in %.2f s\n", written_, skipped_,
               seconds);
  return status;
}

}  // namespace

LineReader::LineReader(std::FILE* in) : in_(in), buffer_(kReadBytes) {}

bool LineReader::Fill() {
  if (end_of_input_) return false;
  at_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
  if (end_ == 0) {
    end_of_input_ = true;
    if (std::ferror(in_) != 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool LineReader::Next(long& number, std::string& text) {
  while (true) {
    text.clear();
    bool any = false;  // a line has begun (even an empty one, by its end)
    while (true) {
      if (at_ == end_ && !Fill()) break;
      any = true;
      const char* start = buffer_.data() + at_;
      const void* newline = std::memchr(start, '\n', end_ - at_);
      const std::size_t length =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                  : end_ - at_;
      if (text.size() < kMaxLineBytes) {
        text.append(start, std::min(length, kMaxLineBytes - text.size()));
      }
      at_ += length;
      if (newline) {
        ++at_;
        break;
      }
    }
    if (!any) return false;
    number = ++number_;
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
    return true;
  }
}

int RunBatch(const DrawSettings& settings, std::FILE* err) {
  const std::string pattern_text =
      settings.output.empty()
          ? std::string("~~~~~") + Extension(settings.file_type.value_or(Format::kBmp))
          : settings.output;
  if (pattern_text == "-") {
    std::fprintf(err, "stripemark: a batch writes files: give a pattern, not '-', to -o\n");
    return 2;
  }
  NamePattern pattern(pattern_text);
  if (!pattern.varies()) {
    std::fprintf(err,
                 "stripemark: the pattern %s names the same file for every line: put '~' (a "
                 "digit of the line number) or '{digits}' into it\n",
                 Shown(pattern_text, pattern_text.size()).c_str());
    return 2;
  }
  Format format;
  if (!OutputFormat(settings, pattern_text, format, err)) return 2;

  const std::string& source = *settings.batch;
  std::FILE* in = source == "-" ? stdin : std::fopen(source.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(err, "stripemark: cannot read %s: %s\n", Shown(source, source.size()).c_str(),
                 std::strerror(errno));
    return 2;
  }
  WarnOfQuietZone(settings.options, err);
  int jobs = settings.jobs;
  if (jobs == 0) {
    jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                       static_cast<unsigned>(kMaxDefaultJobs)));
  }
  LineReader reader(in);
  Batch batch(settings, format, std::move(pattern), jobs);
  const int status = batch.Run(reader, err);
  if (in != stdin) std::fclose(in);
  return status;
}

}  // namespace stripemark::cli
