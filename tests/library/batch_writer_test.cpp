// The batch writer: what becomes of each item, in the items' order, whatever the number of
// workers; the held folders it makes; and its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "stripemark/batch.h"
#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace stripemark {
namespace {

using testing_support::ReadAll;
using testing_support::Snapshot;
using testing_support::TempFolder;
using testing_support::Tree;

// What a report said, kept past the call that handed it over.
struct Seen {
  long number;
  BatchOutcome outcome;
  int error_number;  // the Error's number, 0 for none
  std::string what;  // the error's or the refusal's words
  long earlier;
  bool first_for_folder;
};

std::vector<Seen> RunAndWatch(BatchWriter& writer, const std::vector<std::string>& items) {
  std::vector<Seen> seen;
  writer.on_report([&](const BatchReport& report) {
    Seen one{report.number,  report.outcome,         0, std::string(report.refusal),
             report.earlier, report.first_for_folder};
    if (report.error) {
      try {
        std::rethrow_exception(report.error);
      } catch (const Error& error) {
        one.error_number = error.number();
        one.what = error.what();
      } catch (const std::exception& error) {
        one.what = error.what();
      }
    }
    seen.push_back(one);
    return true;
  });
  writer.Run(items);
  return seen;
}

std::vector<BatchOutcome> OutcomesOf(const std::vector<Seen>& seen) {
  std::vector<BatchOutcome> outcomes;
  for (const Seen& one : seen) outcomes.push_back(one.outcome);
  return outcomes;
}

TEST(BatchWriterTest, EachItemsOutcomeInTheItemsOrder) {
  using O = BatchOutcome;
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::string pattern;  // under the test's folder
    std::vector<O> outcomes;
    std::vector<std::string> files;  // what the folder holds afterwards
    int error_number;                // of the first failure, if any
  };
  const Case cases[] = {
      {"AllGood",
       {"12", "345", "6789"},
       "~.bmp",
       {O::kWritten, O::kWritten, O::kWritten},
       {"1.bmp", "2.bmp", "3.bmp"},
       0},
      {"RepeatedDigitsWriteOnce",
       {"12", "34", "12", "34"},
       "{digits}.png",
       {O::kWritten, O::kWritten, O::kRepeatedName, O::kRepeatedName},
       {"12.png", "34.png"},
       0},
      {"ABadItemAmongGoodOnes",
       {"12", "1x", "34"},
       "~.svg",
       {O::kWritten, O::kBadData, O::kWritten},
       {"1.svg", "3.svg"},
       13},
      {"NoDigitsAtAll", {"", "12"}, "~.bmp", {O::kBadData, O::kWritten}, {"2.bmp"}, 5},
      {"MissingFoldersMade",
       {"12", "34"},
       "a/b/~.bmp",
       {O::kWritten, O::kWritten},
       {"a", "a/b", "a/b/1.bmp", "a/b/2.bmp"},
       0},
      {"AFolderTakesTheName",
       {"12", "34"},
       "taken~.bmp",
       {O::kNotWritten, O::kWritten},
       {"taken1.bmp", "taken2.bmp"},
       75},
  };
  for (const Case& c : cases) {
    const TempFolder folder("batch-writer-");
    // A folder where a file goes.
    if (c.pattern.starts_with("taken")) std::filesystem::create_directory(folder / "taken1.bmp");
    BatchWriter writer(NamePattern(folder / c.pattern), EncodeOptions{}, RenderOptions{},
                       FormatOf(c.pattern));
    const std::vector<Seen> seen = RunAndWatch(writer, c.items);
    EXPECT_EQ(OutcomesOf(seen), c.outcomes) << c.name;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].number, static_cast<long>(i) + 1) << c.name;
    }
    std::vector<std::string> files;
    for (const auto& [name, what] : Snapshot(folder.path())) files.push_back(name);
    EXPECT_EQ(files, c.files) << c.name;
    for (const Seen& one : seen) {
      if (one.outcome == O::kWritten) continue;
      if (one.outcome == O::kRepeatedName) {
        EXPECT_EQ(one.earlier, one.number - 2) << c.name;
      } else {
        EXPECT_EQ(one.error_number, c.error_number) << c.name << ": " << one.what;
      }
    }
  }
}

TEST(BatchWriterTest, AWrittenFileHoldsWhatDrawGives) {
  const TempFolder folder("batch-writer-");
  const RenderOptions options = RenderOptions().module_width(3).rotation(Rotation::k90);
  const std::vector<std::string> items = {"12", "1234567", "4006381333931"};
  BatchWriter writer(NamePattern(folder / "~.png"), {}, options, Format::kPng);
  const BatchSummary summary = writer.set_workers(2).Run(items);
  EXPECT_EQ(summary.written, 3);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_FALSE(summary.stopped);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::vector<std::uint8_t> drawn = Draw(items[i], {}, options, Format::kPng);
    EXPECT_EQ(ReadAll(folder / (std::to_string(i + 1) + ".png")),
              std::string(drawn.begin(), drawn.end()));
  }
}

TEST(BatchWriterTest, OneWorkerAndManyWriteTheSameFilesAndReports) {
  std::vector<std::string> items;
  for (int i = 0; i < 700; ++i) {
    // Every 50th item bad, every 70th a name used before, each in a folder of its own (far more
    // folders than a worker holds open).
    items.push_back(i % 50 == 7   ? std::to_string(i) + "x"
                    : i % 70 == 9 ? "0"
                                  : std::to_string(i * 7919 % 100003));
  }
  items[0] = "0";
  const auto run = [&](int workers, Tree& tree) {
    const TempFolder folder("batch-writer-");
    BatchWriter writer(NamePattern(folder / "d{digits}/{digits}.bmp"), EncodeOptions{},
                       RenderOptions{}, Format::kBmp);
    writer.set_workers(workers);
    const std::vector<Seen> seen = RunAndWatch(writer, items);
    tree = Snapshot(folder.path());
    return seen;
  };
  Tree alone;
  Tree together;
  const std::vector<Seen> one = run(1, alone);
  const std::vector<Seen> many = run(8, together);
  ASSERT_EQ(one.size(), items.size());
  EXPECT_EQ(OutcomesOf(one), OutcomesOf(many));
  EXPECT_EQ(alone, together);
  long bad = 0;
  for (const Seen& seen : one) bad += seen.outcome == BatchOutcome::kBadData;
  EXPECT_EQ(bad, 14);
  long repeated = 0;
  for (const Seen& seen : one) repeated += seen.outcome == BatchOutcome::kRepeatedName;
  EXPECT_EQ(repeated, 10);
}

TEST(BatchWriterTest, AFolderThatCannotBeMadeIsFlaggedOnceForItsFirstItem) {
  const TempFolder folder("batch-writer-");
  std::ofstream(folder / "file") << "not a folder";
  BatchWriter writer(NamePattern(folder / "file/sub/~.bmp"), EncodeOptions{}, RenderOptions{},
                     Format::kBmp);
  const std::vector<Seen> seen = RunAndWatch(writer, {"12", "34", "56"});
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& one : seen) {
    EXPECT_EQ(one.outcome, BatchOutcome::kFolderNotMade);
    EXPECT_EQ(one.error_number, 76) << one.what;
    EXPECT_NE(one.what.find("cannot make the folder '"), std::string::npos) << one.what;
  }
  EXPECT_TRUE(seen[0].first_for_folder);
  EXPECT_FALSE(seen[1].first_for_folder);
  EXPECT_FALSE(seen[2].first_for_folder);
}

TEST(BatchWriterTest, ASourcesRefusalIsReportedWithItsWordsAndNumbersAreTheSources) {
  const TempFolder folder("batch-writer-");
  BatchWriter writer(NamePattern(folder / "~.bmp"), EncodeOptions{}, RenderOptions{}, Format::kBmp);
  const std::vector<std::pair<long, std::string>> lines = {{3, "12"}, {7, "too long"}, {9, "34"}};
  std::size_t at = 0;
  std::vector<Seen> seen;
  writer.on_report([&](const BatchReport& report) {
    seen.push_back({report.number, report.outcome, 0, std::string(report.refusal), 0, false});
    return true;
  });
  int ends = 0;
  const BatchSummary summary = writer.Run([&](BatchItem& item) {
    if (at == lines.size()) {
      ++ends;
      return false;
    }
    item.number = lines[at].first;
    item.data = lines[at].second;
    if (item.data == "too long") item.refusal = "a line too long";
    ++at;
    return true;
  });
  EXPECT_EQ(ends, 1);  // a source that has said it has no more is not asked again
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].number, 7);
  EXPECT_EQ(seen[1].outcome, BatchOutcome::kRefused);
  EXPECT_EQ(seen[1].what, "a line too long");
  EXPECT_EQ(summary.written, 2);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(Snapshot(folder.path()).size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(folder / "9.bmp"));
}

// The ways to stop a batch, each after the fifth item is drawn: the stop flag, a reporter's
// false, a ticker's false, and a failure with stop_at_failure.
TEST(BatchWriterTest, AStopFinishesTheFilesInFlightAndReadsNoMore) {
  enum class Stop { kFlag, kReporter, kTicker, kFailure };
  for (const Stop how : {Stop::kFlag, Stop::kReporter, Stop::kTicker, Stop::kFailure}) {
    for (const int workers : {1, 4}) {
      const TempFolder folder("batch-writer-");
      std::atomic<bool> stop{false};
      std::atomic<int> drawn{0};
      BatchWriter writer(NamePattern(folder / "~.bmp"),
                         [&](std::string_view data, std::vector<std::uint8_t>& out) {
                           // Each draw its own number, whatever the workers do at once.
                           const int draw = drawn++;
                           if (how == Stop::kFailure && draw == 5) {
                             throw std::runtime_error("refused");
                           }
                           Draw(data, EncodeOptions{}, RenderOptions{}, Format::kBmp, out);
                           if (draw == 4 && how == Stop::kFlag) stop = true;
                         });
      writer.set_workers(workers).set_stop_flag(&stop).set_stop_at_failure(how == Stop::kFailure);
      std::vector<Seen> seen;
      writer.on_report([&](const BatchReport& report) {
        seen.push_back({report.number, report.outcome, 0, {}, 0, false});
        return !(how == Stop::kReporter && report.number == 5);
      });
      if (how == Stop::kTicker) {
        writer.on_tick([&](const BatchSummary& so_far) { return so_far.written < 5; },
                       std::chrono::milliseconds(1));
      }
      long asked = 0;
      const BatchSummary summary = writer.Run([&](BatchItem& item) {
        EXPECT_LT(asked, 100000) << "asked again after the end";
        if (asked == 100000) return false;
        item.number = ++asked;
        item.data = "1234";
        return true;
      });
      const std::string name =
          "stop " + std::to_string(static_cast<int>(how)) + ", workers " + std::to_string(workers);
      EXPECT_TRUE(summary.stopped) << name;
      // The ring of blocks in flight holds far fewer items than the source has.
      EXPECT_LT(asked, 100000) << name;
      EXPECT_EQ(static_cast<long>(seen.size()), summary.written + summary.failed + summary.not_done)
          << name;
      EXPECT_EQ(summary.written + summary.failed + summary.not_done, asked) << name;
      long not_done = 0;
      for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].number, static_cast<long>(i) + 1) << name;
        const bool there = std::filesystem::exists(folder / (std::to_string(i + 1) + ".bmp"));
        EXPECT_EQ(there, seen[i].outcome == BatchOutcome::kWritten) << name << ", item " << i + 1;
        if (seen[i].outcome == BatchOutcome::kNotDone && not_done++ == 0) {
          EXPECT_EQ(summary.first_not_done, seen[i].number) << name;
        }
      }
      EXPECT_EQ(not_done, summary.not_done) << name;
      if (how == Stop::kFailure) {
        // Every item before the first failure is done, whatever the workers: the first item that
        // is not written is a failure, not an item left undone.
        std::size_t first_failure = 0;
        while (first_failure < seen.size() &&
               seen[first_failure].outcome == BatchOutcome::kWritten) {
          ++first_failure;
        }
        ASSERT_LT(first_failure, seen.size()) << name;
        EXPECT_EQ(seen[first_failure].outcome, BatchOutcome::kBadData) << name;
      }
      if (workers == 1 && how == Stop::kFailure) {
        // One worker begins nothing after the failure.
        EXPECT_EQ(summary.written, 5) << name;
        EXPECT_EQ(summary.failed, 1) << name;
      }
    }
  }
}

TEST(BatchWriterTest, WhatASourceThrowsComesOutOfRunWithTheWorkersDone) {
  const TempFolder folder("batch-writer-");
  BatchWriter writer(NamePattern(folder / "~.bmp"), EncodeOptions{}, RenderOptions{}, Format::kBmp);
  writer.set_workers(3);
  long asked = 0;
  EXPECT_THROW(writer.Run([&](BatchItem& item) {
    if (++asked == 200) throw std::runtime_error("the source broke");
    item.number = asked;
    item.data = "12";
    return true;
  }),
               std::runtime_error);
  // The writer can run again afterwards.
  const std::vector<std::string> items = {"34"};
  EXPECT_EQ(writer.Run(items).written, 1);
}

TEST(BatchWriterTest, ItemsBeforeASourceThatWouldWaitAreWrittenFirst) {
  // The source gives two items, then waits (up to 10 s) for their files before it ends: the
  // items it has given are handed to the workers once it says it has nothing at hand.
  const TempFolder folder("batch_writer_test.");
  BatchWriter writer(NamePattern(folder / "~.bmp"), EncodeOptions{}, RenderOptions{}, Format::kBmp);
  int given = 0;
  bool seen_before_the_end = false;
  writer.set_workers(2).set_source_ready([&] { return given < 2; });
  const BatchSummary summary = writer.Run([&](BatchItem& item) {
    if (given == 2) {
      for (int waits = 0; waits < 1000 && !seen_before_the_end; ++waits) {
        seen_before_the_end =
            std::filesystem::exists(folder / "1.bmp") && std::filesystem::exists(folder / "2.bmp");
        if (!seen_before_the_end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
    }
    item.number = ++given;
    item.data = "1234";
    return true;
  });
  EXPECT_TRUE(seen_before_the_end);
  EXPECT_EQ(summary.written, 2);
}

TEST(BatchWriterTest, TheDefaultWorkersGrowWithTheFoldersThePatternReaches) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // One folder keeps kBatchWorkersPerFolder busy; more folders take more, up to the cores.
  EXPECT_EQ(DefaultBatchWorkers(1), std::min(kBatchWorkersPerFolder, cores));
  EXPECT_EQ(DefaultBatchWorkers(), DefaultBatchWorkers(1));
  EXPECT_EQ(DefaultBatchWorkers(0), DefaultBatchWorkers(1));
  EXPECT_EQ(DefaultBatchWorkers(kManyFolders), std::min(cores, kMaxBatchWorkers));
  for (long folders = 1; folders < 64; ++folders) {
    EXPECT_LE(DefaultBatchWorkers(folders), DefaultBatchWorkers(folders + 1)) << folders;
    EXPECT_LE(DefaultBatchWorkers(folders), folders * kBatchWorkersPerFolder) << folders;
    EXPECT_LE(DefaultBatchWorkers(folders), cores) << folders;
  }
  struct Case {
    const char* pattern;
    long folders;
  };
  for (const Case& c : {Case{"out/~~~~~.bmp", 1}, Case{"out/{shard:4}/~~~~~.bmp", 4},
                        Case{"{shard:16}/~.bmp", 16}, Case{"out/{digits}/~.bmp", kManyFolders}}) {
    BatchWriter writer(NamePattern(c.pattern), EncodeOptions{}, RenderOptions{}, Format::kBmp);
    EXPECT_EQ(writer.set_workers(0).workers(), DefaultBatchWorkers(c.folders)) << c.pattern;
  }
}

TEST(BatchWriterTest, RefusesWorkersOutOfRangeAndAPatternOfOneFile) {
  BatchWriter writer(NamePattern("~.bmp"), EncodeOptions{}, RenderOptions{}, Format::kBmp);
  EXPECT_EQ(writer.workers(), 1);
  EXPECT_EQ(writer.set_workers(0).workers(), DefaultBatchWorkers());
  EXPECT_GE(DefaultBatchWorkers(), kMinBatchWorkers);
  EXPECT_LE(DefaultBatchWorkers(), kBatchWorkersPerFolder);
  EXPECT_EQ(writer.set_workers(kMaxBatchWorkers).workers(), kMaxBatchWorkers);
  for (const int workers : {-1, kMaxBatchWorkers + 1}) {
    try {
      writer.set_workers(workers);
      ADD_FAILURE() << workers << " workers taken";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 380);
      EXPECT_EQ(std::string(error.what()),
                "workers=" + std::to_string(workers) + " is outside 0 to 256");
    }
  }
  EXPECT_EQ(writer.workers(), kMaxBatchWorkers);
  try {
    BatchWriter one_file(NamePattern("same.bmp"), EncodeOptions{}, RenderOptions{}, Format::kBmp);
    ADD_FAILURE() << "a pattern of one file taken";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 5);
  }
  const RenderOptions wide = RenderOptions().module_width(0);
  EXPECT_THROW(BatchWriter(NamePattern("~.bmp"), {}, wide, Format::kBmp), Error);
}

// Items numbered as the source gives them, through the writer of `pattern`.
std::vector<Seen> RunNumbered(const NamePattern& pattern,
                              const std::vector<std::pair<long, std::string>>& items, int workers) {
  BatchWriter writer(pattern, EncodeOptions{}, RenderOptions{}, Format::kPng);
  writer.set_workers(workers);
  std::vector<Seen> seen;
  writer.on_report([&](const BatchReport& report) {
    seen.push_back({report.number, report.outcome, 0, "", report.earlier, false});
    if (report.error) {
      try {
        std::rethrow_exception(report.error);
      } catch (const Error& error) {
        seen.back().error_number = error.number();
        seen.back().what = error.what();
      }
    }
    return true;
  });
  std::size_t at = 0;
  writer.Run([&](BatchItem& item) {
    if (at == items.size()) return false;
    item.number = items[at].first;
    item.data = items[at++].second;
    return true;
  });
  return seen;
}

TEST(BatchWriterTest, TwoSpellingsOfOneFileAreOneName) {
  using O = BatchOutcome;
  struct Case {
    const char* name;
    std::string pattern;  // under the test's folder
    std::vector<std::pair<long, std::string>> items;
    std::vector<O> outcomes;
    std::vector<long> earlier;
  };
  const Case cases[] = {
      // Line 1's 23 and line 12's 3 both name 123.png once the ".." is folded.
      {"DotDotFolded",
       "{digits}/../~{digits}.png",
       {{1, "23"}, {12, "3"}, {13, "4"}},
       {O::kWritten, O::kRepeatedName, O::kWritten},
       {0, 1, 0}},
      {"DotFolded",
       "./{digits}.png",
       {{1, "12"}, {2, "12"}},
       {O::kWritten, O::kRepeatedName},
       {0, 1}},
      // The folder "2" is a link to "1": both lines write 1/x.png.
      {"ALinkedFolder",
       "{digits}/x.png",
       {{1, "1"}, {2, "2"}},
       {O::kWritten, O::kRepeatedName},
       {0, 1}},
      // A line its data refuses writes nothing: the next one with that data is refused too, for
      // its own data, and not told it repeats a file never written.
      {"RefusedDataNamesNoFile",
       "q/{digits}.png",
       {{1, "12a4"}, {2, "12a4"}},
       {O::kBadData, O::kBadData},
       {0, 1}},
  };
  for (const Case& c : cases) {
    for (const int workers : {1, 4}) {
      const TempFolder folder("batch-writer-");
      std::filesystem::create_directory(folder / "1");
      std::filesystem::create_directory_symlink("1", folder / "2");
      const std::vector<Seen> seen = RunNumbered(NamePattern(folder / c.pattern), c.items, workers);
      EXPECT_EQ(OutcomesOf(seen), c.outcomes) << c.name;
      for (std::size_t i = 0; i < seen.size() && i < c.earlier.size(); ++i) {
        if (seen[i].outcome == O::kRepeatedName) {
          EXPECT_EQ(seen[i].earlier, c.earlier[i]) << c.name;
        }
        if (seen[i].outcome == O::kBadData) {
          EXPECT_EQ(seen[i].error_number, 13) << c.name;
        }
      }
    }
  }
}

TEST(BatchWriterTest, APatternWhoseDotDotUndoesItsNumberIsRefused) {
  for (const char* pattern : {"a~/../x.png", "{digits}/../x.png", "a/~/../../x.png"}) {
    EXPECT_FALSE(NamePattern(pattern).varies()) << pattern;
    try {
      BatchWriter writer(NamePattern(pattern), EncodeOptions{}, RenderOptions{}, Format::kPng);
      ADD_FAILURE() << pattern << " taken";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 5) << pattern;
    }
  }
  EXPECT_TRUE(NamePattern("~/../x~.png").varies());
  EXPECT_TRUE(NamePattern("~/label.png").varies());
}

TEST(BatchWriterTest, AFolderRemovedMidBatchIsSaidToBeGone) {
  const TempFolder folder("batch-writer-");
  const std::filesystem::path sub = folder / "sub";
  // The second item's drawing removes the folder the first one was written into (and which the
  // worker holds open).
  BatchWriter writer(NamePattern((sub / "~.bmp").string()),
                     [&](std::string_view data, std::vector<std::uint8_t>& out) {
                       if (data == "gone") std::filesystem::remove_all(sub);
                       out = Draw("12", {}, {}, Format::kBmp);
                     });
  const std::vector<Seen> seen = RunAndWatch(writer, {"12", "gone"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].outcome, BatchOutcome::kWritten);
  EXPECT_EQ(seen[1].outcome, BatchOutcome::kNotWritten);
  EXPECT_EQ(seen[1].error_number, 76) << seen[1].what;
  EXPECT_NE(seen[1].what.find("is gone"), std::string::npos) << seen[1].what;
}

}  // namespace
}  // namespace stripemark
