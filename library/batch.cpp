// The batch writer: a team of workers drawing items and writing their files into held folders,
// the reports handed over in the items' order.
#include "stripemark/batch.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/guard.h"
#include "library/messages.h"
#include "platform/error.h"
#include "platform/file_output.h"

namespace stripemark {
namespace {

using Clock = std::chrono::steady_clock;

// Items handed to a worker at a time, and blocks in flight per worker: enough to keep every
// worker busy while the oldest block is reported, few enough that memory stays small.
constexpr std::size_t kItemsPerBlock = 64;
constexpr std::size_t kBlocksPerWorker = 4;
constexpr auto kDefaultTickInterval = std::chrono::milliseconds(250);

// A missing folder of a file's path that could not be made.
class FolderNotMade : public std::runtime_error {
 public:
  FolderNotMade(const std::string& folder, const std::error_code& error)
      : std::runtime_error("cannot make the folder " + library::Shown(folder) + ": " +
                           error.message()),
        folder_(folder),
        number_(platform::OpenErrorNumber(error.value())) {}
  const std::string& folder() const noexcept { return folder_; }
  int number() const noexcept { return number_; }

 private:
  std::string folder_;
  int number_;
};

// A folder held open that was removed meanwhile.
class FolderGone : public std::runtime_error {
 public:
  FolderGone() : std::runtime_error("the folder is gone") {}
};

// The folders one worker writes into, each opened when its first file is written and held open
// for the files after it, so that a file costs no lookup of its folder: a few at a time, the one
// used longest ago closed to make room for another.
class HeldFolders {
 public:
  explicit HeldFolders(std::size_t max_held) : max_held_(max_held) {}

  // Writes `bytes` as the whole new content of the file at `path` (a failure leaves whatever was
  // there), making its missing folders (FolderNotMade when one cannot be made). Throws FolderGone
  // when a folder held open was removed meanwhile, platform::RuntimeError when the file cannot be
  // written otherwise.
  void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    // A path that ends in a slash names a folder, not a file: refused before any folder is made.
    if (name.empty()) platform::Raise(platform::err::kPathFileAccessError);
    std::string_view folder = slash == std::string::npos ? std::string_view()
                              : slash == 0               ? std::string_view("/")
                                                         : std::string_view(path).substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (max_held_ == 0) {
      Open(folder).WriteWholeFile(name, {std::as_bytes(std::span(bytes))});
      return;
    }
    bool held = false;
    try {
      const platform::OutputFolder& open = FolderOf(folder, held);
      open.WriteWholeFile(name, {std::as_bytes(std::span(bytes))});
    } catch (const platform::RuntimeError& error) {
      if (error.number() == platform::err::kPathNotFound && held) {
        Forget(folder);
        throw FolderGone();
      }
      // Out of descriptors (other threads of the caller's may hold many): the folders held are
      // given back and the file tried once more before the error is the file's.
      if (error.number() != platform::err::kTooManyFiles || held_.empty()) throw;
      held_.clear();
      FolderOf(folder, held).WriteWholeFile(name, {std::as_bytes(std::span(bytes))});
    }
  }

 private:
  struct Held {
    std::string path;
    platform::OutputFolder folder;
    std::uint64_t used;
  };

  // The folder `path`, held open already (`held`) or opened now.
  const platform::OutputFolder& FolderOf(std::string_view path, bool& was_held) {
    ++clock_;
    was_held = false;
    for (Held& held : held_) {
      if (held.path == path) {
        held.used = clock_;
        was_held = true;
        return held.folder;
      }
    }
    if (held_.size() == max_held_) {
      const auto oldest = std::min_element(
          held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.used < b.used; });
      held_.erase(oldest);
    }
    platform::OutputFolder folder = Open(path);
    held_.push_back({std::string(path), std::move(folder), clock_});
    return held_.back().folder;
  }

  // Lets go of the folder `path`, so that the next file for it looks it up afresh.
  void Forget(std::string_view path) {
    std::erase_if(held_, [&](const Held& held) { return held.path == path; });
  }

  static platform::OutputFolder Open(std::string_view path) {
    try {
      return platform::OutputFolder(path);
    } catch (const platform::RuntimeError& error) {
      if (error.number() != platform::err::kPathNotFound || path.empty()) throw;
    }
    // Other workers may make the same folders at the same time: what exists is fine.
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path), made);
    if (made) throw FolderNotMade(std::string(path), made);
    return platform::OutputFolder(path);
  }

  std::size_t max_held_;
  std::vector<Held> held_;
  std::uint64_t clock_ = 0;
};

// Folders a worker holds open at most, when descriptors are plenty.
constexpr std::size_t kMaxHeldFolders = 8;
// Descriptors a file's writing needs beside the held folders (the new file, the file it replaces,
// a folder on the way, one to spare), and those left to the rest of the process.
constexpr rlim_t kDescriptorsPerWrite = 4;
constexpr rlim_t kDescriptorsKept = 64;

// How a batch's workers share the process's open files: the folders each holds, and how many may
// write a file at once.
struct DescriptorShare {
  std::size_t held_per_worker = kMaxHeldFolders;
  std::size_t writers = 1;
};

// The share for `workers` workers within the process's limit of open files: the soft limit is
// raised towards the hard one as far as the batch would like, and what it still allows is shared
// out: fewer folders held, and at the least none held and fewer files written at once. So the
// files and their reports are the same for any number of workers, whatever the limit (a file that
// still finds no descriptor, as when the caller's other threads take them, reports error 67).
DescriptorShare ShareOfDescriptors(int workers) {
  const auto count = static_cast<rlim_t>(workers);
  DescriptorShare share;
  share.writers = static_cast<std::size_t>(workers);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return share;
  const rlim_t wanted = kDescriptorsKept + count * (kMaxHeldFolders + kDescriptorsPerWrite);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (raised.rlim_cur > limit.rlim_cur && setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return share;
  const rlim_t kept = std::min(kDescriptorsKept, limit.rlim_cur / 2);
  const rlim_t usable = limit.rlim_cur - kept;
  const rlim_t each = usable / count;
  if (each > kDescriptorsPerWrite) {
    share.held_per_worker = static_cast<std::size_t>(each - kDescriptorsPerWrite);
    return share;
  }
  share.held_per_worker = 0;
  share.writers =
      static_cast<std::size_t>(std::max<rlim_t>(1, usable / (kDescriptorsPerWrite + 1)));
  share.writers = std::min(share.writers, static_cast<std::size_t>(workers));
  return share;
}

// Lets at most a given number of workers write at once.
class WriteSlots {
 public:
  explicit WriteSlots(std::size_t slots) : free_(slots) {}
  void Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return free_ > 0; });
    --free_;
  }
  void Give() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++free_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t free_;
};

// An item in a block, its strings' capacity kept from block to block, and what became of it.
struct Slot {
  BatchItem item;
  std::string name;  // the file it writes
  long earlier = 0;  // the earlier item that writes the same file, if any
  BatchOutcome outcome = BatchOutcome::kNotDone;
  std::exception_ptr error;
  std::string folder;
};

// Items for a worker and, once it is done, what became of them.
struct Block {
  std::vector<Slot> slots;  // the first `count` are this block's; the rest keep capacity
  std::size_t count = 0;
  std::size_t first = 0;      // the index of its first item in the batch, from 0
  std::size_t processed = 0;  // items dealt with; the rest were not done (a stop)
  bool done = false;          // guarded by the run's mutex
};

// What one worker keeps for itself from item to item.
struct Worker {
  explicit Worker(std::size_t max_held) : folders(max_held) {}
  std::vector<std::uint8_t> bytes;
  HeldFolders folders;
};

// The signals that ask a program to stop, which the workers leave to the caller's threads.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, number);
  return signals;
}

// What a writer runs with.
struct Settings {
  explicit Settings(const NamePattern& names) : pattern(names) {}

  NamePattern pattern;
  BatchWriter::Drawer draw;
  int workers = 1;
  const std::atomic<bool>* stop_flag = nullptr;
  bool stop_at_failure = false;
  BatchWriter::Reporter report;
  BatchWriter::Ticker tick;
  std::chrono::milliseconds tick_interval = kDefaultTickInterval;
  BatchWriter::Ready ready;
};

// One run of a batch: the reading and reporting thread's loop, and the workers'.
class Batch {
 public:
  explicit Batch(const Settings& state)
      : state_(state),
        ring_(static_cast<std::size_t>(state.workers) * kBlocksPerWorker),
        share_(ShareOfDescriptors(state.workers)),
        write_slots_(share_.writers),
        track_names_(TracksNames(state.pattern)) {}

  BatchSummary Go(const BatchWriter::Source& next);

 private:
  bool Stopping() const noexcept {
    return stop_.load(std::memory_order_relaxed) ||
           (state_.stop_flag != nullptr && state_.stop_flag->load(std::memory_order_relaxed));
  }
  // A worker's failure at item `index`, with stop_at_failure: the items after the first that
  // failed are not begun, those before it all are.
  void FailedAt(std::size_t index) const noexcept {
    std::size_t first = failed_at_.load(std::memory_order_relaxed);
    while (index < first &&
           !failed_at_.compare_exchange_weak(first, index, std::memory_order_relaxed)) {
    }
  }
  bool Failed() const noexcept { return failed_at_.load(std::memory_order_relaxed) != kNoFailure; }
  void Stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
  void StartWorkers();
  void EndInput();
  void Work();
  void Process(Block& block, Worker& worker) const;
  void Draw(Slot& slot, Worker& worker) const;
  bool FillBlock(const BatchWriter::Source& next, Block& block);
  void Report(Block& block);
  void Tick();

  // Whether two items of `pattern` may write the same file: its "{digits}" may repeat, or the
  // file's own name (after the last '/') is the same for every item, so that two folders a link
  // makes one would take the same file.
  static bool TracksNames(const NamePattern& pattern) {
    const auto name_of = [&](long number) {
      return std::filesystem::path(pattern.Name(number, "1")).lexically_normal().filename();
    };
    return pattern.may_repeat() || name_of(1) == name_of(2);
  }
  // The file `name` names, as the key under which an earlier item's file is found: its folder
  // resolved (links followed, "." and ".." folded, as far as it exists), its own name as it is.
  const std::string& ResolvedName(const std::string& name);

  const Settings& state_;
  std::vector<Block> ring_;
  DescriptorShare share_;
  mutable WriteSlots write_slots_;
  bool track_names_;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable block_done_;
  std::size_t filled_ = 0;  // blocks handed out so far, by sequence number
  std::size_t taken_ = 0;   // blocks taken by workers so far
  bool input_done_ = false;
  std::atomic<bool> stop_{false};  // set by the reporting thread: no more items are begun
  // With stop_at_failure, the index of the first item that failed, as far as the workers know.
  static constexpr std::size_t kNoFailure = static_cast<std::size_t>(-1);
  mutable std::atomic<std::size_t> failed_at_{kNoFailure};
  std::size_t items_ = 0;   // items read so far
  bool exhausted_ = false;  // the source has said it has no more (and is not asked again)

  // The reading and reporting thread's own: the file each item writes, for a pattern that may
  // repeat one; the folders that could not be made; the counts.
  std::unordered_map<std::string, long> names_;
  std::unordered_map<std::string, std::string> resolved_folders_;  // a cache for ResolvedName
  std::string resolved_;
  std::unordered_set<std::string> failed_folders_;
  BatchSummary summary_;
};

void Batch::Draw(Slot& slot, Worker& worker) const {
  try {
    state_.draw(slot.item.data, worker.bytes);
  } catch (...) {
    slot.outcome = BatchOutcome::kBadData;
    slot.error = std::current_exception();
    return;
  }
  // Given back however the writing ends.
  struct TakenSlot {
    explicit TakenSlot(WriteSlots& slots) : slots_(slots) { slots_.Take(); }
    ~TakenSlot() { slots_.Give(); }
    TakenSlot(const TakenSlot&) = delete;
    TakenSlot& operator=(const TakenSlot&) = delete;
    WriteSlots& slots_;
  };
  try {
    const TakenSlot taken(write_slots_);
    worker.folders.Write(slot.name, worker.bytes);
    slot.outcome = BatchOutcome::kWritten;
  } catch (const FolderGone&) {
    slot.outcome = BatchOutcome::kNotWritten;
    slot.error = std::make_exception_ptr(library::FolderGone(slot.name));
  } catch (const FolderNotMade& error) {
    slot.outcome = BatchOutcome::kFolderNotMade;
    slot.folder = error.folder();
    slot.error = std::make_exception_ptr(Error(error.number(), error.what()));
  } catch (const platform::RuntimeError& error) {
    slot.outcome = BatchOutcome::kNotWritten;
    slot.error = std::make_exception_ptr(library::FileError(error.number(), slot.name));
  } catch (...) {
    slot.outcome = BatchOutcome::kNotWritten;
    slot.error = std::current_exception();
  }
}

void Batch::Process(Block& block, Worker& worker) const {
  block.processed = block.count;
  for (std::size_t i = 0; i < block.count; ++i) {
    if (Stopping() || block.first + i > failed_at_.load(std::memory_order_relaxed)) {
      block.processed = i;
      return;
    }
    Slot& slot = block.slots[i];
    slot.error = nullptr;
    slot.folder.clear();
    if (!slot.item.refusal.empty()) {
      slot.outcome = BatchOutcome::kRefused;
    } else if (slot.earlier != 0) {
      // Data that cannot be drawn is bad data first, whatever file it would have gone to.
      try {
        state_.draw(slot.item.data, worker.bytes);
        slot.outcome = BatchOutcome::kRepeatedName;
      } catch (...) {
        slot.outcome = BatchOutcome::kBadData;
        slot.error = std::current_exception();
      }
    } else {
      Draw(slot, worker);
    }
    if (state_.stop_at_failure && slot.outcome != BatchOutcome::kWritten) FailedAt(block.first + i);
  }
}

void Batch::Work() {
  Worker worker(share_.held_per_worker);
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

bool Batch::FillBlock(const BatchWriter::Source& next, Block& block) {
  block.count = 0;
  block.first = items_;
  while (block.count < kItemsPerBlock && !exhausted_ && !Stopping() && !Failed()) {
    // Items that would wait go to the workers first.
    if (block.count > 0 && state_.ready && !state_.ready()) break;
    if (block.count == block.slots.size()) block.slots.emplace_back();
    Slot& slot = block.slots[block.count];
    slot.item.refusal.clear();
    if (!next(slot.item)) {
      exhausted_ = true;
      break;
    }
    slot.earlier = 0;
    state_.pattern.Expand(slot.item.number, slot.item.data, slot.name);
    if (track_names_ && slot.item.refusal.empty()) {
      // In the items' order, so the first item to name a file writes it, whatever the workers do.
      const auto [at, first] = names_.try_emplace(ResolvedName(slot.name), slot.item.number);
      if (!first) slot.earlier = at->second;
    }
    ++block.count;
    ++items_;
  }
  return block.count > 0;
}

const std::string& Batch::ResolvedName(const std::string& name) {
  // Folders resolved at most this many at a time: a pattern with a folder an item may have many.
  constexpr std::size_t kMaxResolvedFolders = 4096;
  const std::filesystem::path path = std::filesystem::path(name).lexically_normal();
  const std::string folder = path.parent_path().string();
  auto found = resolved_folders_.find(folder);
  if (found == resolved_folders_.end()) {
    if (resolved_folders_.size() == kMaxResolvedFolders) resolved_folders_.clear();
    std::error_code failed;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(folder.empty() ? "." : folder, failed);
    // A folder that cannot be looked up at all is judged on its spelling.
    found = resolved_folders_.emplace(folder, failed ? folder : resolved.string()).first;
  }
  resolved_ = found->second;
  resolved_ += '/';
  resolved_ += path.filename().string();
  return resolved_;
}

void Batch::Report(Block& block) {
  for (std::size_t i = 0; i < block.count; ++i) {
    Slot& slot = block.slots[i];
    if (i >= block.processed) slot.outcome = BatchOutcome::kNotDone;
    BatchReport report;
    report.number = slot.item.number;
    report.data = slot.item.data;
    report.name = slot.name;
    report.outcome = slot.outcome;
    switch (slot.outcome) {
      case BatchOutcome::kWritten:
        ++summary_.written;
        break;
      case BatchOutcome::kNotDone:
        if (summary_.not_done++ == 0) summary_.first_not_done = slot.item.number;
        break;
      case BatchOutcome::kFolderNotMade:
        report.folder = slot.folder;
        report.first_for_folder = failed_folders_.insert(slot.folder).second;
        [[fallthrough]];
      default:
        ++summary_.failed;
        break;
    }
    report.refusal = slot.item.refusal;
    report.earlier = slot.earlier;
    report.error = std::move(slot.error);
    if (state_.report && !state_.report(report)) Stop();
  }
}

void Batch::Tick() {
  if (state_.tick && !state_.tick(summary_)) Stop();
}

void Batch::StartWorkers() {
  workers_.reserve(static_cast<std::size_t>(state_.workers));
  // The workers start with the signals that ask for a stop blocked, so those reach the caller's
  // threads (whose blocking reads they interrupt) and the caller's handlers run there.
  const sigset_t signals = StopSignals();
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &signals, &old_mask);
  try {
    for (int i = 0; i < state_.workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    EndInput();
    for (std::thread& worker : workers_) worker.join();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void Batch::EndInput() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_done_ = true;
  }
  work_ready_.notify_all();
}

BatchSummary Batch::Go(const BatchWriter::Source& next) {
  StartWorkers();
  // This thread reads the items into free blocks and reports finished blocks in their order, so
  // the reports do not depend on the number of workers either.
  std::size_t reported = 0;
  std::size_t filled = 0;
  bool end_of_input = false;
  try {
    while (true) {
      while (!end_of_input && filled - reported < ring_.size()) {
        Block& block = ring_[filled % ring_.size()];
        if (Stopping() || Failed() || !FillBlock(next, block)) {
          end_of_input = true;
          EndInput();
          break;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          filled_ = ++filled;
        }
        work_ready_.notify_one();
      }
      if (reported == filled) break;
      Block& oldest = ring_[reported % ring_.size()];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!block_done_.wait_for(lock, state_.tick_interval, [&] { return oldest.done; })) {
          lock.unlock();
          Tick();
          continue;
        }
        oldest.done = false;
      }
      Report(oldest);
      ++reported;
      Tick();
    }
  } catch (...) {
    // A source or a hook that throws: the workers begin nothing more and are waited for.
    Stop();
    EndInput();
    for (std::thread& worker : workers_) worker.join();
    throw;
  }
  for (std::thread& worker : workers_) worker.join();
  summary_.stopped = Stopping() || Failed();
  return summary_;
}

}  // namespace

struct BatchWriter::State : Settings {
  using Settings::Settings;
};

int DefaultBatchWorkers(long folders) noexcept {
  const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
  const long wanted =
      std::min(std::max(folders, 1L), static_cast<long>(kMaxBatchWorkers)) * kBatchWorkersPerFolder;
  return static_cast<int>(std::clamp(std::min(wanted, cores), static_cast<long>(kMinBatchWorkers),
                                     static_cast<long>(kMaxBatchWorkers)));
}

int DefaultBatchWorkers() noexcept {
  return DefaultBatchWorkers(1);
}

BatchWriter::BatchWriter(const NamePattern& pattern, Drawer draw)
    : state_(std::make_unique<State>(pattern)) {
  state_->draw = std::move(draw);
  if (!pattern.varies()) {
    library::Fail(platform::err::kInvalidCall, Cause::kUnspecified,
                  "the pattern names the same file for every item: put '~' (a digit of the "
                  "item's number) or '{digits}' into it");
  }
}

BatchWriter::BatchWriter(const NamePattern& pattern, const EncodeOptions& encoding,
                         const RenderOptions& rendering, Format format)
    : BatchWriter(pattern, [encoding, rendering, format](std::string_view data,
                                                         std::vector<std::uint8_t>& out) {
        stripemark::Draw(data, encoding, rendering, format, out);
      }) {
  Validate(rendering);
}

BatchWriter::BatchWriter(BatchWriter&&) noexcept = default;
BatchWriter& BatchWriter::operator=(BatchWriter&&) noexcept = default;
BatchWriter::~BatchWriter() = default;

BatchWriter& BatchWriter::set_workers(int workers) {
  if (workers != 0 && (workers < kMinBatchWorkers || workers > kMaxBatchWorkers)) {
    throw Error(ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
                library::OutOfRange("workers", std::to_string(workers), 0, kMaxBatchWorkers),
                "workers", std::to_string(workers));
  }
  state_->workers = workers == 0 ? DefaultBatchWorkers(state_->pattern.folders()) : workers;
  return *this;
}

int BatchWriter::workers() const noexcept {
  return state_->workers;
}

BatchWriter& BatchWriter::set_stop_flag(const std::atomic<bool>* stop) noexcept {
  state_->stop_flag = stop;
  return *this;
}

BatchWriter& BatchWriter::set_stop_at_failure(bool stop) noexcept {
  state_->stop_at_failure = stop;
  return *this;
}

BatchWriter& BatchWriter::on_report(Reporter report) {
  state_->report = std::move(report);
  return *this;
}

BatchWriter& BatchWriter::on_tick(Ticker tick, std::chrono::milliseconds interval) {
  state_->tick = std::move(tick);
  state_->tick_interval = std::max(interval, std::chrono::milliseconds(1));
  return *this;
}

BatchWriter& BatchWriter::set_source_ready(Ready ready) {
  state_->ready = std::move(ready);
  return *this;
}

BatchSummary BatchWriter::Run(const Source& next) {
  return Batch(*state_).Go(next);
}

BatchSummary BatchWriter::Run(std::span<const std::string> items) {
  std::size_t at = 0;
  return Run([&](BatchItem& item) {
    if (at == items.size()) return false;
    item.data = items[at];
    item.number = static_cast<long>(++at);
    return true;
  });
}

}  // namespace stripemark
