// A batch writer: many symbols drawn by a team of workers and written to the files a name pattern
// gives them, with what became of each item reported in the items' order.
//
//   BatchWriter writer(NamePattern("labels/~~~~~.png"), {}, RenderOptions(), Format::kPng);
//   writer.set_workers(8).on_report([](const BatchReport& report) { ...; return true; });
//   const BatchSummary summary = writer.Run(items);
//
// The writer draws each item with a drawer the caller gives (or Draw with the options and format
// given), writes its bytes as the whole new content of its file (as Save does: a file takes the
// place of what was at its path only once every byte is written), makes the missing folders of
// its path, and holds the folders it writes into open, so that a file costs no lookup of its
// folder. The workers share the process's limit of open files (RLIMIT_NOFILE): a run raises the
// soft limit towards the hard one as far as its workers would like, and under a limit still too
// low they hold fewer folders open and fewer of them write at once, so the files and reports are
// the same for any number of workers (a file that still finds no descriptor is error 67). Two
// items name one file when their names do once "." and ".." are folded and their folders
// resolved (links followed), and only the first writes it. Signals are the caller's: a caller that
// wants one to stop the batch sets the stop flag (from a signal handler if it likes) or answers
// false from a hook. The workers start with the signals that ask a program to stop (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) blocked, so that those reach the caller's threads, and a blocking read
// there sees them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "stripemark/export.h"
#include "stripemark/name_pattern.h"
#include "stripemark/stripemark.h"

namespace stripemark {

// The workers a batch may use, inclusive; anything else is refused with error 380.
inline constexpr int kMinBatchWorkers = 1, kMaxBatchWorkers = 256;
// The workers that one folder keeps busy. A folder's lock lets one file in at a time: with four
// workers making files in one folder it is taken all the time, and a fifth finds it taken and
// spins (the wall time stays, the system time grows with each one more).
inline constexpr int kBatchWorkersPerFolder = 4;
// The workers a batch of one folder uses by default (the earlier name of kBatchWorkersPerFolder).
inline constexpr int kMaxDefaultBatchWorkers = kBatchWorkersPerFolder;
// The workers a batch uses by default for a pattern whose names reach `folders` folders
// (NamePattern::folders()): kBatchWorkersPerFolder for each folder, but no more than one per core,
// and from kMinBatchWorkers to kMaxBatchWorkers.
STRIPEMARK_EXPORT int DefaultBatchWorkers(long folders) noexcept;
// DefaultBatchWorkers(1): the default for the files of one folder.
STRIPEMARK_EXPORT int DefaultBatchWorkers() noexcept;

// BatchItem, BatchReport and BatchSummary are plain records that the writer fills and the caller
// reads field by field: a field is added to them only with a new major version (the SONAME's),
// as the options' private pointers spare their callers.

// One item of a batch, as the caller's source hands it over.
struct BatchItem {
  // The item's number: what a '~' of the pattern stands for, and what its report carries (the
  // command gives a line's number, so the numbers need not follow one another).
  long number = 0;
  // What the drawer draws, and what "{digits}" of the pattern stands for.
  std::string data;
  // Not empty for an item the source refuses (a line too long to be data): it is neither drawn
  // nor written, and its report is BatchOutcome::kRefused with these words.
  std::string refusal;
};

// What became of an item.
enum class BatchOutcome {
  kWritten,        // its file is written
  kRefused,        // refused by the source (BatchItem::refusal)
  kRepeatedName,   // its file is one an earlier item writes (a pattern with "{digits}", or one
                   // whose folders a link or a ".." makes one): skipped, once its data is drawn
                   // (data that cannot be drawn is kBadData, whatever its file)
  kBadData,        // the drawer threw: `error` (a stripemark::Error for data it cannot draw)
  kFolderNotMade,  // a missing folder of its path could not be made: `folder`, and `error`, an
                   // Error with the file error's number and "cannot make the folder 'F': why"
  kNotWritten,     // its file could not be written: `error`, an Error 53 to 76 for a file error
                   // (as Save raises), or whatever else the writing threw
  kNotDone,        // not begun: the batch was stopping
};

// An item's report. The views are valid during the call that hands it over.
struct BatchReport {
  long number = 0;
  std::string_view data;
  std::string_view name;  // the path of its file, as the pattern names it
  BatchOutcome outcome = BatchOutcome::kWritten;
  std::string_view refusal;  // kRefused: the source's words
  long earlier = 0;          // kRepeatedName: the number of the item that writes the file
  std::exception_ptr error;  // kBadData, kFolderNotMade, kNotWritten
  std::string_view folder;   // kFolderNotMade: the folder that could not be made
  // kFolderNotMade: true for the first item whose folder `folder` could not be made, false for
  // the items after it that need the same folder (so a caller may say so once).
  bool first_for_folder = false;
};

// What a batch did, counted as the items are reported.
struct BatchSummary {
  long written = 0;
  long failed = 0;    // refused, repeated names, bad data, folders not made, files not written
  long not_done = 0;  // items read but not begun because the batch was stopping
  long first_not_done = 0;  // the number of the first of them; 0 when none
  bool stopped = false;     // the stop flag was set or a hook answered false
};

class STRIPEMARK_EXPORT BatchWriter {
 public:
  // Draws `data` into `out` (whose capacity is reused from item to item); throws for data it
  // cannot draw. Called by the workers, many at once.
  using Drawer = std::function<void(std::string_view data, std::vector<std::uint8_t>& out)>;
  // Fills `item` with the next item and answers true, or answers false at the end. Called on the
  // thread that runs the batch, in order.
  using Source = std::function<bool(BatchItem& item)>;
  // Takes an item's report, in the items' order, on the thread that runs the batch; false stops
  // the batch (no item is begun after it; those done already are still reported).
  using Reporter = std::function<bool(const BatchReport& report)>;
  // Called on the thread that runs the batch after each group of reports and, while it waits for
  // the workers, once every tick interval; false stops the batch as Reporter's false does.
  using Ticker = std::function<bool(const BatchSummary& so_far)>;
  // Whether the source has an item at hand, one it gives without waiting. Called on the thread
  // that runs the batch, before the source is asked for each item after the first of a group.
  using Ready = std::function<bool()>;

  // The files of `pattern`, each drawn by `draw`. Error 5 when the pattern names the same file
  // for every item (NamePattern::varies() is false, as for "a~/../x.png").
  BatchWriter(const NamePattern& pattern, Drawer draw);
  // The files of `pattern`, each drawn as Draw(data, encoding, rendering, format) draws it. Error
  // 380 for options out of their range, as Validate says.
  BatchWriter(const NamePattern& pattern, const EncodeOptions& encoding,
              const RenderOptions& rendering, Format format);
  BatchWriter(BatchWriter&&) noexcept;
  BatchWriter& operator=(BatchWriter&&) noexcept;
  ~BatchWriter();

  // The number of workers, kMinBatchWorkers to kMaxBatchWorkers (Error 380 outside), 0 for
  // DefaultBatchWorkers(pattern.folders()); 1 until set.
  BatchWriter& set_workers(int workers);
  int workers() const noexcept;
  // The batch stops, as when a hook answers false, once `*stop` is true; the caller may set it
  // from any thread or from a signal handler. Null (the default) for none.
  BatchWriter& set_stop_flag(const std::atomic<bool>* stop) noexcept;
  // With true, the first item that fails (any outcome but kWritten and kNotDone) stops the
  // batch: every item before it is still done, and no item after it is begun once a worker has
  // met the failure (with one worker, none at all; with many, those in flight are finished).
  // With false (the default) the batch goes on past failures.
  BatchWriter& set_stop_at_failure(bool stop) noexcept;
  BatchWriter& on_report(Reporter report);
  // `tick` and how often it is called while the batch waits (250 ms until set).
  BatchWriter& on_tick(Ticker tick, std::chrono::milliseconds interval);
  // Items are handed to the workers a group at a time; when `ready` answers false, the items read
  // so far go to the workers before the source is asked again, so that the items of a source
  // that waits for them (lines from a pipe) are drawn as they come. Without it (the default) the
  // source is taken never to wait long.
  BatchWriter& set_source_ready(Ready ready);

  // Draws and writes every item `next` gives, and returns what became of them. Once the batch
  // stops, the source is not asked for more; the files in flight are finished.
  BatchSummary Run(const Source& next);
  // The same for `items`, numbered from 1.
  BatchSummary Run(std::span<const std::string> items);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stripemark
