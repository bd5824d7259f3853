// Batches: the line reader, and the command run over files of lines.
#include "cli/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::ReadAll;
using testing_support::RunStripemark;
using testing_support::Snapshot;
using testing_support::TempFolder;
using testing_support::Tree;
using testing_support::WriteAll;

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

using Lines = std::vector<std::pair<long, std::string>>;

Lines ReadLines(const std::string& input) {
  std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  // fmemopen refuses an empty buffer; /dev/null reads as the same empty input.
  if (in == nullptr) in = std::fopen("/dev/null", "rb");
  LineReader reader(in);
  Lines lines;
  long number = 0;
  std::string text;
  for (LineKind kind; (kind = reader.Next(number, text)) != LineKind::kEnd;) {
    lines.emplace_back(number, kind == LineKind::kTooLong ? "too long: " + text : text);
  }
  EXPECT_FALSE(reader.failed());
  std::fclose(in);
  return lines;
}

TEST(LineReaderTest, LineEndsMarksAndBlankLines) {
  struct Case {
    const char* name;
    std::string input;
    Lines lines;
  };
  const Case cases[] = {
      {"Plain", "12\n34\n", {{1, "12"}, {2, "34"}}},
      {"NoLastLineEnd", "12\n34", {{1, "12"}, {2, "34"}}},
      {"WindowsLineEnds", "12\r\n34\r\n", {{1, "12"}, {2, "34"}}},
      {"ByteOrderMark",
       "\xEF\xBB\xBF"
       "12\n34",
       {{1, "12"}, {2, "34"}}},
      {"MarkOnlyAtTheStart",
       "12\n\xEF\xBB\xBF"
       "34",
       {{1, "12"},
        {2,
         "\xEF\xBB\xBF"
         "34"}}},
      {"BlankLinesCount", "\n12\n\r\n  \t\n34\n\n", {{2, "12"}, {5, "34"}}},
      {"SpacesAround", " 12 \t\r\n", {{1, "12"}}},
      {"SpaceInside", "1 2\n", {{1, "1 2"}}},
      {"Empty", "", {}},
      {"OnlyAMark", "\xEF\xBB\xBF", {}},
      {"OnlyLineEnds", "\n\r\n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(c.input), c.lines) << c.name;
}

TEST(LineReaderTest, LinesAcrossReadsAndOverlongLines) {
  // Lines that straddle the reader's buffer, and one far longer than any symbol, which is a bad
  // line of its own (its first bytes kept for the report), not its first bytes drawn.
  std::string input;
  Lines expected;
  long number = 0;
  while (input.size() < 200 * 1024) {
    const std::string digits = std::to_string(1000000007L * (number + 1) % 99991);
    input += digits + (number % 2 ? "\r\n" : "\n");
    expected.emplace_back(++number, digits);
  }
  input += std::string(100 * 1024, '5') + "\n9";
  expected.emplace_back(++number, "too long: " + std::string(kMaxLineBytes, '5'));
  expected.emplace_back(++number, "9");
  EXPECT_EQ(ReadLines(input), expected);
}

TEST(LineReaderTest, ALineOfTheLimitIsALineAndOneByteMoreIsTooLong) {
  const std::string longest(kMaxLineBytes, '1');
  EXPECT_EQ(ReadLines(longest + "\n" + longest + "1\n12"),
            (Lines{{1, longest}, {2, "too long: " + longest}, {3, "12"}}));
  // Blanks count: twelve and more than a line of spaces is not twelve.
  EXPECT_EQ(ReadLines("12" + std::string(1100, ' ') + "GARBAGE\n34"),
            (Lines{{1, "too long: 12" + std::string(kMaxLineBytes - 2, ' ')}, {2, "34"}}));
}

TEST(LineReaderTest, InputWithoutLineEndsEndsPastTheLimit) {
  const std::string input = "12\n" + std::string(2 * kMaxUnendedBytes, '\0') + "\n34\n";
  std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  ASSERT_NE(in, nullptr);
  LineReader reader(in);
  long number = 0;
  std::string text;
  EXPECT_EQ(reader.Next(number, text), LineKind::kLine);
  EXPECT_EQ(reader.Next(number, text), LineKind::kEnd);
  EXPECT_EQ(reader.unended_line(), 2);
  EXPECT_EQ(reader.Next(number, text), LineKind::kEnd);
  std::fclose(in);
}

TEST(LineReaderTest, AStopAskedBeforeAWaitForAPipeEndsTheInputThere) {
  // As when SIGINT comes after the reader last looked at the flag and before it waits for a pipe
  // that stays open: the input ends at once, not at the pipe's next bytes (written here, and the
  // pipe closed, only if the reader is still waiting 10 s later).
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* in = fdopen(ends[0], "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(write(ends[1], "12\n", 3), 3);
  std::atomic<int> stop{0};
  LineReader reader(in);
  reader.set_stop(&stop);
  std::atomic<bool> done{false};
  std::thread late_bytes([&] {
    for (int waits = 0; waits < 1000 && !done.load(); ++waits) usleep(10000);
    if (!done.load() && write(ends[1], "34\n", 3) != 3) ADD_FAILURE() << "write";
    close(ends[1]);
  });
  long number = 0;
  std::string text;
  EXPECT_EQ(reader.Next(number, text), LineKind::kLine);
  EXPECT_EQ(text, "12");
  stop = SIGINT;
  EXPECT_EQ(reader.Next(number, text), LineKind::kEnd) << text;
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.lines(), 1);
  done = true;
  late_bytes.join();
  std::fclose(in);
}

// How Snapshot shows a folder and a file that the command made, by the process's umask.
std::string NewFolder() {
  const mode_t mask = umask(0);
  umask(mask);
  return "folder " + std::to_string(0777 & ~mask);
}
std::string NewFile(const std::vector<std::uint8_t>& bytes) {
  const mode_t mask = umask(0);
  umask(mask);
  return "file " + std::to_string(0666 & ~mask) + " " + Bytes(bytes);
}

// Everything in the folder a batch wrote into, but for the batch's input.
Tree Written(const TempFolder& folder) {
  Tree tree = Snapshot(folder.path());
  tree.erase("lines.txt");
  return tree;
}

TEST(BatchCommandTest, BadLinesAreReportedAndSkippedWhileTheOthersAreWritten) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt",
           "\xEF\xBB\xBF"
           "1234\r\n"
           "12a4\r\n"
           "\r\n"
           "5678\r\n" +
               std::string(1001, '9') +
               "\n"
               "   \n"
               "24680\n"
               "99");
  const CommandRun run = RunStripemark(
      {"--batch", "lines.txt", "-o", "labels/a/lbl~~~~~.bmp", "-j", "3"}, folder.path());
  EXPECT_EQ(run.status, 1);
  const std::string messages =
      "stripemark: line 2: '12a4': character 3, 'a', is not a digit 0 to 9 (--text draws text)\n"
      "stripemark: line 5: '" +
      std::string(256, '9') +
      "...' has 1001 digits, more than the 1000 a symbol takes\n"
      "stripemark: 4 written, 2 skipped in ";
  EXPECT_EQ(run.err.substr(0, messages.size()), messages) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);  // no progress line: not a terminal
  const Tree expected = {
      {"labels", NewFolder()},
      {"labels/a", NewFolder()},
      {"labels/a/lbl00001.bmp", NewFile(Draw("1234"))},
      {"labels/a/lbl00004.bmp", NewFile(Draw("5678"))},
      {"labels/a/lbl00007.bmp", NewFile(Draw("24680"))},
      {"labels/a/lbl00008.bmp", NewFile(Draw("99"))},
  };
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, ReadsStandardInputAndNamesFilesByDigits) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "0042\n12345678\n");
  const CommandRun run =
      RunStripemark({"--batch", "-", "-o", "{digits}.png", "--module-width", "3", "--notext"},
                    folder.path(), folder / "lines.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  const RenderOptions options = RenderOptions().module_width(3).human_readable(false);
  const Tree expected = {
      {"0042.png", NewFile(Draw("0042", {}, options, Format::kPng))},
      {"12345678.png", NewFile(Draw("12345678", {}, options, Format::kPng))},
  };
  EXPECT_EQ(Written(folder), expected);
  EXPECT_EQ(run.err.rfind("stripemark: 2 written, 0 skipped in ", 0), 0u) << run.err;
}

TEST(BatchCommandTest, APatternsBytesNameTheFilesUnchanged) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "12\n");
  const CommandRun run =
      RunStripemark({"--batch", "lines.txt", "-o", "\xfe~{digits}.bmp"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const Tree expected = {
      {"\xfe"
       "112.bmp",
       NewFile(Draw("12"))}};
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, TheDefaultPatternNumbersTheLinesInTheFileTypesExtension) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\n5678\n");
  const CommandRun bmp = RunStripemark({"--batch", "lines.txt"}, folder.path());
  const CommandRun svg =
      RunStripemark({"--batch", "lines.txt", "--filetype", "svg"}, folder.path());
  EXPECT_EQ(bmp.status, 0) << bmp.err;
  EXPECT_EQ(svg.status, 0) << svg.err;
  const Tree expected = {
      {"00001.bmp", NewFile(Draw("1234"))},
      {"00002.bmp", NewFile(Draw("5678"))},
      {"00001.svg", NewFile(Draw("1234", {}, {}, Format::kSvg))},
      {"00002.svg", NewFile(Draw("5678", {}, {}, Format::kSvg))},
  };
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, OneWorkerAndEightWriteTheSameFilesAndMessages) {
  TempFolder one("batch_test.");
  TempFolder eight("batch_test.");
  std::mt19937 random(9);
  std::string lines;
  for (int i = 0; i < 700; ++i) {
    const int length = 8 + static_cast<int>(random() % 13);
    for (int d = 0; d < length; ++d) lines += static_cast<char>('0' + random() % 10);
    if (i % 97 == 5) lines += "x";  // now and then a bad line
    lines += "\n";
  }
  WriteAll(one / "lines.txt", lines);
  WriteAll(eight / "lines.txt", lines);
  const std::vector<std::string> arguments = {"--batch",  "lines.txt", "-o",    "out/~~~~.bmp",
                                              "--rotate", "90",        "--odd", "refuse"};
  std::vector<std::string> with_one = arguments;
  with_one.insert(with_one.end(), {"-j", "1"});
  std::vector<std::string> with_eight = arguments;
  with_eight.insert(with_eight.end(), {"-j", "8"});
  const CommandRun run_one = RunStripemark(with_one, one.path());
  const CommandRun run_eight = RunStripemark(with_eight, eight.path());
  EXPECT_EQ(run_one.status, 1);
  EXPECT_EQ(run_eight.status, 1);
  const Tree written = Written(one);
  EXPECT_GT(written.size(), 300u);
  EXPECT_EQ(Written(eight), written);
  // The same messages in the same order, all but the time in the summary.
  const auto without_time = [](const std::string& err) { return err.substr(0, err.rfind(" in ")); };
  EXPECT_EQ(without_time(run_eight.err), without_time(run_one.err));
  EXPECT_NE(run_one.err.find("line 6: '"), std::string::npos) << run_one.err;
}

// Lines spread over more folders than a worker holds open at a time, each folder met again after
// others: every file lands whole in its own folder, the same at one worker and at eight, and a
// folder that is the working folder or a folder named with doubled slashes is the same folder.
TEST(BatchCommandTest, FilesSpreadOverManyFoldersLandInTheirOwn) {
  TempFolder one("batch_test.");
  TempFolder eight("batch_test.");
  std::string lines;
  for (int round = 0; round < 3; ++round) {
    for (int folder = 0; folder < 30; ++folder) lines += std::to_string(1000 + folder) + "\n";
  }
  for (const TempFolder* folder : {&one, &eight}) WriteAll(*folder / "lines.txt", lines);
  const std::vector<std::string> arguments = {"--batch", "lines.txt", "-o",
                                              "by//{digits}//~~~.bmp"};
  std::vector<std::string> with_one = arguments;
  with_one.insert(with_one.end(), {"-j", "1"});
  std::vector<std::string> with_eight = arguments;
  with_eight.insert(with_eight.end(), {"-j", "8"});
  const CommandRun run_one = RunStripemark(with_one, one.path());
  const CommandRun run_eight = RunStripemark(with_eight, eight.path());
  EXPECT_EQ(run_one.status, 0) << run_one.err;
  EXPECT_EQ(run_eight.status, 0) << run_eight.err;
  Tree expected = {{"by", NewFolder()}};
  for (int line = 1; line <= 90; ++line) {
    const std::string digits = std::to_string(1000 + (line - 1) % 30);
    char name[16];
    std::snprintf(name, sizeof name, "%03d.bmp", line);
    expected["by/" + digits] = NewFolder();
    expected["by/" + digits + "/" + name] = NewFile(Draw(digits, {}, {}, Format::kBmp));
  }
  EXPECT_EQ(Written(one), expected);
  EXPECT_EQ(Written(eight), expected);

  TempFolder here("batch_test.");
  WriteAll(here / "lines.txt", "12\n34\n");
  const CommandRun bare = RunStripemark({"--batch", "lines.txt", "-o", "~.bmp"}, here.path());
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(Written(here), (Tree{{"1.bmp", NewFile(Draw("12", {}, {}, Format::kBmp))},
                                 {"2.bmp", NewFile(Draw("34", {}, {}, Format::kBmp))}}));
}

// What the command shows on a terminal: it runs with a pseudo-terminal as its standard error.
std::string OnATerminal(const std::vector<std::string>& arguments, const std::string& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(STRIPEMARK_BINARY));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  if (child < 0) return shown;
  char chunk[4096];
  for (ssize_t n; (n = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, size_t(n));
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return shown;
}

TEST(BatchCommandTest, ATerminalSeesTheProgressLineAndThenTheSummaryInItsPlace) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\nbad\n5678\n");
  const std::string shown = OnATerminal({"--batch", "lines.txt"}, folder.path());
  // The report of the bad line, the progress after it, then the progress line cleared away.
  const std::size_t report =
      shown.find("stripemark: line 2: 'bad': character 1, 'b', is not a digit");
  const std::size_t progress = shown.find("\r\033[K", report);
  const std::size_t summary = shown.find("stripemark: 2 written, 1 skipped in ", progress);
  ASSERT_NE(report, std::string::npos) << shown;
  ASSERT_NE(progress, std::string::npos) << shown;
  EXPECT_NE(shown.find(" written, 1 skipped, ", progress), std::string::npos) << shown;
  ASSERT_NE(summary, std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("\r\033[K", summary), summary - 4) << shown;
}

TEST(BatchCommandTest, RefusesWhatCannotMakeABatchBeforeWritingAnything) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;
  };
  const Case cases[] = {
      {{"--batch", "lines.txt", "-o", "one.bmp"}, "'one.bmp' names the same file"},
      {{"--batch", "lines.txt", "-o", "a~/../x.png"},
       "'a~/../x.png' names the same file, 'x.png', for every line: a '..' after"},
      {{"--batch", "lines.txt", "-o", ""}, "-o: the name is empty"},
      {{"--batch", "lines.txt", "-o", "/dev/stdout"}, "'/dev/stdout'"},
      {{"--batch", "lines.txt", "-o", "~~~.gif"}, "'~~~.gif'"},
      {{"--batch", "lines.txt", "-o", "-"}, "'-'"},
      {{"--batch", "absent.txt"}, "'absent.txt'"},
      {{"--batch", "."}, "cannot read '.': Is a directory"},
      {{"--batch", "/proc/self/mem"}, "cannot read '/proc/self/mem': Input/output error"},
      {{"--batch", "lines.txt", "-o", std::string(30, '~') + ".gif"}, ".gif'"},
      {{"--batch", "lines.txt", "-j", "0"}, "--jobs"},
      {{"--batch", "lines.txt", "--height", "4001"}, "4001"},
  };
  for (const Case& c : cases) {
    TempFolder folder("batch_test.");
    WriteAll(folder / "lines.txt", "1234\n");
    const CommandRun run = RunStripemark(c.arguments, folder.path());
    EXPECT_EQ(run.status, 2) << c.named;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(Written(folder).empty()) << c.named;
  }
}

TEST(BatchCommandTest, AnyRunOfTildesNamesTheFiles) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\n5678\n");
  const std::string run_of_tildes(40, '~');
  const CommandRun run =
      RunStripemark({"--batch", "lines.txt", "-o", run_of_tildes + ".bmp"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const Tree expected = {
      {std::string(39, '0') + "1.bmp", NewFile(Draw("1234"))},
      {std::string(39, '0') + "2.bmp", NewFile(Draw("5678"))},
  };
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, ALineLongerThanTheLimitIsReportedAndSkipped) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\n12" + std::string(1100, ' ') + "GARBAGE\n5678\n");
  const CommandRun run = RunStripemark({"--batch", "lines.txt", "-o", "~.bmp"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind("stripemark: line 2: longer than 1024 bytes (a line holds the data of one "
                    "symbol): '12     ",
                    0),
      0u)
      << run.err;
  EXPECT_NE(run.err.find("stripemark: 2 written, 1 skipped in "), std::string::npos) << run.err;
  const Tree expected = {{"1.bmp", NewFile(Draw("1234"))}, {"3.bmp", NewFile(Draw("5678"))}};
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, InputThatIsNotLinesOfDigitsEndsWithStatus1) {
  struct Case {
    const char* source;
    const char* stop;
  };
  const Case cases[] = {
      {"/dev/zero",
       "stripemark: line 1: 1048576 bytes without a line end: stopped, the input does not look "
       "like lines of digits\n"},
      {"/dev/urandom", "stripemark: stopped after 1000 bad lines in a row (lines "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TempFolder folder("batch_test.");
    const CommandRun run =
        RunStripemark({"--batch", c.source, "-o", "out/~~~~~~~~.bmp", "-j", "2"}, folder.path());
    EXPECT_EQ(run.status, 1);
    const std::size_t stop = run.err.find(c.stop);
    ASSERT_NE(stop, std::string::npos) << run.err.substr(run.err.size() - 500);
    const std::size_t summary = run.err.find("stripemark: ", stop + 1);
    EXPECT_NE(run.err.find(" written, ", summary), std::string::npos);
    EXPECT_EQ(run.err.find('\n', summary), run.err.size() - 1);  // the summary ends the run
  }
}

TEST(BatchCommandTest, LinesThatWouldWriteOneFileTwiceAreToldSo) {
  for (const char* jobs : {"1", "8"}) {
    TempFolder folder("batch_test.");
    WriteAll(folder / "lines.txt", "1234\n5678\n1234\n");
    const CommandRun run =
        RunStripemark({"--batch", "lines.txt", "-o", "{digits}.bmp", "-j", jobs}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("stripemark: line 3: writes '1234.bmp' again, as line 1 does: skipped\n"
                            "stripemark: 2 written, 1 skipped in ",
                            0),
              0u)
        << run.err;
    const Tree expected = {{"1234.bmp", NewFile(Draw("1234"))},
                           {"5678.bmp", NewFile(Draw("5678"))}};
    EXPECT_EQ(Written(folder), expected);
  }
}

TEST(BatchCommandTest, AShardSpreadsTheLinesOverItsFoldersInTurn) {
  // By the default workers (as many as the shards' folders take) and by one.
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{}, std::vector<std::string>{"-j", "1"}}) {
    TempFolder folder("batch_test.");
    std::string lines;
    for (int line = 1; line <= 10; ++line) lines += std::to_string(1000 + line) + "\n";
    WriteAll(folder / "lines.txt", lines);
    std::vector<std::string> arguments = {"--batch", "lines.txt", "-o", "out/{shard:4}/~~.bmp"};
    arguments.insert(arguments.end(), jobs.begin(), jobs.end());
    const CommandRun run = RunStripemark(arguments, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    Tree expected = {{"out", NewFolder()}};
    for (int line = 1; line <= 10; ++line) {
      const std::string shard = std::to_string(line % 4);
      char name[16];
      std::snprintf(name, sizeof name, "%02d.bmp", line);
      expected["out/" + shard] = NewFolder();
      expected["out/" + shard + "/" + name] = NewFile(Draw(std::to_string(1000 + line)));
    }
    EXPECT_EQ(Written(folder), expected);
  }
}

TEST(BatchCommandTest, ShardsThatResolveToOneFileAreToldSo) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\n1234\n5678\n");
  // Two spellings of one folder, by a ".." after the shard.
  CommandRun run = RunStripemark(
      {"--batch", "lines.txt", "-o", "{shard:2}/../{digits}.bmp", "-j", "3"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("stripemark: line 2: writes '0/../1234.bmp' again, as line 1 does: "
                          "skipped\n",
                          0),
            0u)
      << run.err;
  // A shard alone names as many files as it has folders: refused before anything is written.
  run = RunStripemark({"--batch", "lines.txt", "-o", "{shard:2}/x.bmp"}, folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("names the same file for every line"), std::string::npos) << run.err;
  run = RunStripemark({"--batch", "lines.txt", "-o", "{shard:0}/~.bmp"}, folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "stripemark: the pattern's '{shard:0}' is not '{shard:N}' with N, the count of "
            "folders, from 1 to 9999\n");
  // The folder on the way of lines 1 and 3 is made; line 2's is not, as it writes nothing.
  const Tree expected = {
      {"1", NewFolder()}, {"1234.bmp", NewFile(Draw("1234"))}, {"5678.bmp", NewFile(Draw("5678"))}};
  EXPECT_EQ(Written(folder), expected);
}

TEST(BatchCommandTest, ALineRefusedForItsDataIsNamedAsNoFilesWriter) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "12a4\n12a4\n");
  const CommandRun run =
      RunStripemark({"--batch", "lines.txt", "-o", "q/{digits}.png"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("as line 1 does"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("stripemark: line 2: '12a4': character 3, 'a', is not a digit"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(Written(folder).empty());
}

// Lines whose files cannot be written are the output's fault: a run of them stops the batch with
// the writing's own reason, not as input that is no lines of digits.
TEST(BatchCommandTest, ARunOfFailedWritesStopsWithTheirReason) {
  TempFolder folder("batch_test.");
  std::string lines;
  for (int line = 0; line < 3 * kMaxFailedWritesInARow; ++line) lines += "1234\n";
  WriteAll(folder / "lines.txt", lines);
  WriteAll(folder / "afile", "a file where the pattern wants a folder");
  for (const char* jobs : {"1", "8"}) {
    const CommandRun run =
        RunStripemark({"--batch", "lines.txt", "-o", "afile/~.png", "-j", jobs}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("does not look like lines of digits"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("stripemark: stopped after " + std::to_string(kMaxFailedWritesInARow) +
                           " files in a row could not be written (lines 1 to " +
                           std::to_string(kMaxFailedWritesInARow) +
                           "): cannot make the folder 'afile': "),
              std::string::npos)
        << run.err;
  }
}

// With few descriptors, many workers into many folders write every file, with the same messages
// as one worker does.
TEST(BatchCommandTest, ALowLimitOfOpenFilesWritesEveryFileForAnyJobs) {
  std::string lines;
  for (int line = 0; line < 2000; ++line) lines += std::to_string(1000 + line % 40) + "\n";
  Tree first;
  for (const char* jobs : {"1", "64", "128"}) {
    TempFolder folder("batch_test.");
    WriteAll(folder / "lines.txt", lines);
    const std::string command = std::string("ulimit -n 128 && exec ") + STRIPEMARK_BINARY +
                                " --batch lines.txt -o 'rot/{digits}/~~~~~.png' -j " + jobs;
    const CommandRun run = testing_support::RunProgram("/bin/sh", {"-c", command}, folder.path());
    EXPECT_EQ(run.status, 0) << jobs << ": " << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("stripemark: 2000 written, 0 skipped in "), std::string::npos)
        << jobs << ": " << run.err.substr(0, 2000);
    const Tree written = Written(folder);
    EXPECT_EQ(written.size(), 2041u) << jobs;  // the folder rot, 40 in it, 2000 files
    if (first.empty()) {
      first = written;
    } else {
      EXPECT_EQ(written, first) << jobs;
    }
  }
}

TEST(BatchCommandTest, AFolderThatCannotBeMadeIsReportedOnce) {
  TempFolder folder("batch_test.");
  WriteAll(folder / "lines.txt", "1234\n5678\n9012\n");
  WriteAll(folder / "blocker", "a file where the pattern wants a folder");
  const CommandRun run =
      RunStripemark({"--batch", "lines.txt", "-o", "blocker/sub/~.bmp", "-j", "3"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("stripemark: line 1: cannot make the folder 'blocker/sub': ", 0), 0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_NE(run.err.find("stripemark: 0 written, 3 skipped in "), std::string::npos) << run.err;
}

// Starts a batch in `folder` in the background as a user would, on a file system without unnamed
// temporary files (O_TMPFILE refused by a preloaded shim, which creates `mark` when it refuses).
pid_t StartWithoutUnnamedFiles(const std::vector<std::string>& arguments, const TempFolder& folder,
                               const std::string& mark) {
  std::vector<std::string> environment = {"LD_PRELOAD=" STRIPEMARK_NO_TMPFILE,
                                          "NO_TMPFILE_MARK=" + mark};
  std::string asan_options = "ASAN_OPTIONS=verify_asan_link_order=0";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan_options = text + ":verify_asan_link_order=0";
    } else if (text.rfind("LD_PRELOAD=", 0) != 0) {
      environment.push_back(text);
    }
  }
  environment.push_back(asan_options);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(STRIPEMARK_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string err = folder / "err.txt";
  const pid_t child = fork();
  if (child == 0) {
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null_fd = open("/dev/null", O_RDWR);
    if (err_fd < 0 || null_fd < 0 || chdir(folder.path().c_str()) != 0) _exit(127);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

TEST(BatchCommandTest, ASignalFinishesTheFilesInFlightAndEndsWithTheSummary) {
  struct Case {
    int signal;
    int status;
    const char* name;
  };
  for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder("batch_test.");
    const TempFolder marks("batch_test.");
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "1234567890\n";
    WriteAll(folder / "lines.txt", lines);
    const pid_t child = StartWithoutUnnamedFiles(
        {"--batch", "lines.txt", "-o", "out/~~~~~~.bmp", "-j", "3"}, folder, marks / "refused");
    ASSERT_GT(child, 0);
    // Some files first, so that the signal comes in the middle of the batch.
    const std::string out = folder / "out";
    for (int polls = 0; polls < 600000; ++polls) {
      std::error_code error;
      std::size_t files = 0;
      for (std::filesystem::directory_iterator it(out, error), end; !error && it != end;
           it.increment(error)) {
        ++files;
      }
      if (files >= 20) break;
      usleep(100);
    }
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string err = ReadAll(folder / "err.txt");
    EXPECT_NE(err.find(std::string("stripemark: stopped by ") + c.name + ": "), std::string::npos)
        << err;
    const std::size_t summary = err.rfind("stripemark: ");
    EXPECT_NE(err.find(" not done in ", summary), std::string::npos) << err;
    EXPECT_EQ(access((marks / "refused").c_str(), F_OK), 0);  // the shim refused O_TMPFILE
    // Every file is whole, and nothing temporary stays.
    const Tree written = Snapshot(out);
    EXPECT_GE(written.size(), 1u);
    const std::string file = NewFile(Draw("1234567890"));
    for (const auto& [name, what] : written) {
      EXPECT_NE(name.front(), '.') << name;
      EXPECT_EQ(what, file) << name;
    }
    EXPECT_NE(err.find("stripemark: " + std::to_string(written.size()) + " written, 0 skipped, "),
              std::string::npos)
        << err;
  }
}

TEST(BatchCommandTest, OneSignalEndsABatchWaitingOnAPipeThatStaysOpen) {
  // Lines come through a pipe whose writer keeps it open: they are drawn as they come, and once
  // the batch has written them all (or before any has come), a single SIGINT ends it with its
  // summary.
  for (const std::string lines : {"1234\n5678\n9012\n", ""}) {
    SCOPED_TRACE(lines.empty() ? "no line" : "three lines");
    TempFolder folder("batch_test.");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string err = folder / "err.txt";
    const pid_t child = fork();
    if (child == 0) {
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err_fd < 0 || chdir(folder.path().c_str()) != 0) _exit(127);
      close(ends[1]);
      dup2(ends[0], 0);
      dup2(err_fd, 2);
      execl(STRIPEMARK_BINARY, STRIPEMARK_BINARY, "--batch", "-", "-o", "out/~.bmp", "-j", "2",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Until the batch has taken every byte from the pipe and waits for more (20 s at most).
    const std::string waiting = "/proc/" + std::to_string(child) + "/wchan";
    int unread = 1;
    for (int polls = 0; polls < 2000; ++polls) {
      if (ioctl(ends[0], FIONREAD, &unread) == 0 && unread == 0 &&
          ReadAll(waiting).find("poll") != std::string::npos) {
        break;
      }
      usleep(10000);
    }
    EXPECT_EQ(unread, 0);
    if (!lines.empty()) {
      for (int polls = 0; polls < 2000 && access((folder / "out/3.bmp").c_str(), F_OK) != 0;
           ++polls) {
        usleep(10000);
      }
      EXPECT_EQ(access((folder / "out/3.bmp").c_str(), F_OK), 0);
    }
    kill(child, SIGINT);
    int status = 0;
    pid_t ended = 0;
    for (int polls = 0; polls < 2000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++polls) {
      usleep(10000);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    close(ends[0]);
    close(ends[1]);
    ASSERT_EQ(ended, child) << "one SIGINT did not end the batch";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = ReadAll(err);
    EXPECT_NE(said.find("stripemark: stopped by SIGINT: "), std::string::npos) << said;
    EXPECT_NE(said.find("nor was any line after line " + std::string(lines.empty() ? "0" : "3") +
                        " read\n"),
              std::string::npos)
        << said;
    const std::size_t summary = said.rfind("stripemark: ");
    EXPECT_EQ(
        said.find(std::string(lines.empty() ? "0" : "3") + " written, 0 skipped in ", summary),
        summary + 12)
        << said;
  }
}

}  // namespace
}  // namespace stripemark::cli
