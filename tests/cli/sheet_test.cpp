// The label sheet and the printer formats as a user runs them: a batch on a sheet with a bad
// line, a sheet to standard output, the formats by extension and by --filetype.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/read_back.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::Quoted;
using testing_support::ReadAll;
using testing_support::RunStripemark;
using testing_support::Shell;
using testing_support::TempFolder;
using testing_support::WriteAll;

int Pages(const std::string& pdf) {
  const std::string info = Shell("pdfinfo " + Quoted(pdf) + " 2>/dev/null").out;
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST(SheetCommandTest, ABatchFillsAsManyPagesAsItsLinesNeedAndSkipsABadLine) {
  STRIPEMARK_NEED_READERS(
      Shell("command -v pdfinfo && command -v pdftoppm && command -v zbarimg").status == 0,
      "poppler or zbarimg");
  TempFolder folder("sheet_test.");
  std::string lines;
  for (int n = 0; n < 25; ++n) lines += std::to_string(100000 + n) + "\n";
  lines += "12x4\n";  // line 26: bad
  lines += "424242\n";
  WriteAll(folder / "lines.txt", lines);
  const CommandRun run = RunStripemark(
      {"--batch", "lines.txt", "--sheet", "a5", "--grid", "2x6", "--margins", "8mm,10mm", "--gap",
       "3mm,2mm", "--dpi", "300", "--x-dim", "0.25mm", "--height", "8mm", "-o", "labels.pdf"},
      folder.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("line 26: '12x4': character 3, 'x', is not a digit 0 to 9"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("26 labels on 3 pages, 1 skipped"), std::string::npos) << run.err;
  EXPECT_EQ(Pages(folder / "labels.pdf"), 3);
  // The last page holds the two last good lines, the bad one's place taken by the next.
  ASSERT_EQ(Shell("pdftoppm -gray -r 300 -f 3 -l 3 -singlefile " + Quoted(folder / "labels.pdf") +
                  " " + Quoted(folder / "last"))
                .status,
            0);
  const std::string read = Shell("zbarimg -q --raw " + Quoted(folder / "last.pgm")).out;
  EXPECT_NE(read.find("100024\n"), std::string::npos) << read;
  EXPECT_NE(read.find("424242\n"), std::string::npos) << read;
  EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), 2) << read;
}

TEST(SheetCommandTest, ASheetGoesToStandardOutputAndASizeFillsThePage) {
  TempFolder folder("sheet_test.");
  // 63.5 x 38.1 mm labels on A4 with 7.2 and 15.15 mm margins and a 2.5 mm gap across: 3 x 7.
  const CommandRun run =
      RunStripemark({"0123456789", "--sheet", "a4", "--label-size", "63.5x38.1mm", "--margins",
                     "7.2mm,15.15mm", "--gap", "2.5mm,0mm", "-o", "-"},
                    folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("%PDF-", 0), 0u);
  EXPECT_NE(run.out.find("%%EOF"), std::string::npos);
  EXPECT_NE(run.err.find("1 label on 1 page"), std::string::npos) << run.err;
  Sheet sheet;
  sheet.columns = 3;
  sheet.rows = 7;
  sheet.label_width = Length::Millimetres(63.5);
  sheet.label_height = Length::Millimetres(38.1);
  sheet.margin_x = Length::Millimetres(7.2);
  sheet.margin_y = Length::Millimetres(15.15);
  sheet.gap_x = Length::Millimetres(2.5);
  EXPECT_TRUE(GridOf(sheet).fits);
  sheet.columns = 4;
  EXPECT_FALSE(GridOf(sheet).fits);
}

TEST(SheetCommandTest, APageAloneTakesOneLabelThePageItsSize) {
  TempFolder folder("sheet_test.");
  WriteAll(folder / "lines.txt", "1234\n5678\n");
  const CommandRun run =
      RunStripemark({"--batch", "lines.txt", "--sheet", "4x6in", "-o", "-"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2 labels on 2 pages, 0 skipped"), std::string::npos) << run.err;
  // 4 x 6 inches: 288 x 432 points.
  EXPECT_NE(run.out.find("/MediaBox [0 0 288 432]"), std::string::npos);
}

TEST(SheetCommandTest, ABatchOfOnlyBadLinesWritesNoSheet) {
  TempFolder folder("sheet_test.");
  WriteAll(folder / "lines.txt", "12x4\n\n56y8\n");
  for (const std::string output : {"labels.pdf", "-"}) {
    SCOPED_TRACE(output);
    const CommandRun run = RunStripemark(
        {"--batch", "lines.txt", "--sheet", "a4", "--grid", "2x2", "-o", output}, folder.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("line 3: '56y8'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("stripemark: no line made a label: no sheet is written\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "labels.pdf"));
  }
}

// Standard output takes the sheet once it is whole: a sheet stopped after pages were done leaves
// nothing there, as the message says.
TEST(SheetCommandTest, ASheetStoppedEarlyWritesNothingToStandardOutput) {
  struct Case {
    const char* name;
    std::string after;  // the lines after ten good ones, on pages of four labels
    int status;
    const char* said;
  };
  std::string bad_lines;
  for (int n = 0; n < 1000; ++n) bad_lines += "12x4\n";
  for (const Case& c : {Case{"TooLarge", "123456789012345678901234567890\n", 2,
                             "line 11: '123456789012345678901234567890' is "},
                        Case{"BadLines", bad_lines, 1,
                             "stopped after 1000 bad lines in a row (lines 11 to 1010)"}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder("sheet_test.");
    std::string lines;
    for (int n = 0; n < 10; ++n) lines += "1234\n";
    WriteAll(folder / "lines.txt", lines + c.after);
    const CommandRun run = RunStripemark(
        {"--batch", "lines.txt", "--sheet", "a4", "--grid", "2x2", "-o", "-"}, folder.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.status == 2 ? "nothing is written" : "no sheet is written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.size(), 0u);
  }
}

// Starts the command in `folder`, its standard error to err.txt there; its pid.
pid_t Start(const std::vector<std::string>& arguments, const TempFolder& folder) {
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
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// A sheet reading from a pipe that stays open is stopped by the signal once its bad line is
// reported: it writes no sheet, says where it stopped, and exits as batches do.
TEST(SheetCommandTest, ASignalStopsTheSheetWithAMessageAndNoFile) {
  struct Case {
    int signal;
    int status;
    const char* name;
  };
  for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder("sheet_test.");
    const std::string pipe = folder / "lines";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child =
        Start({"--batch", "lines", "--sheet", "a4", "--grid", "2x2", "-o", "labels.pdf"}, folder);
    ASSERT_GT(child, 0);
    const int lines = open(pipe.c_str(), O_WRONLY);  // held open: the sheet waits for more
    ASSERT_GE(lines, 0);
    // Blank lines fill the reader's first read, so that it waits for more after them.
    std::string written = "1234\n5678\n12x4\n";
    written.resize(64 * 1024, '\n');
    ASSERT_EQ(write(lines, written.data(), written.size()), static_cast<ssize_t>(written.size()));
    // The bad line's message comes once the signals are taken; then the sheet waits for the pipe,
    // a wait the signal cuts short.
    const std::string waiting = "/proc/" + std::to_string(child) + "/wchan";
    for (int polls = 0; polls < 600000; ++polls) {
      if (ReadAll(folder / "err.txt").find("line 3: ") != std::string::npos &&
          ReadAll(waiting).find("poll") != std::string::npos) {
        break;
      }
      usleep(100);
    }
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(lines);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string err = ReadAll(folder / "err.txt");
    EXPECT_NE(err.find(std::string("stripemark: stopped by ") + c.name +
                       " after line 65524: no sheet is written (2 labels laid out, 1 skipped)\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(folder / "labels.pdf"));
  }
}

// A named pipe whose writer never comes: a batch and a sheet wait to open it, and one SIGINT ends
// either, saying so, with the status a signal gives.
TEST(SheetCommandTest, ASignalWhileANamedPipeAwaitsItsWriterEndsTheRun) {
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{"--batch", "lines", "-o", "out/~.bmp"},
        std::vector<std::string>{"--batch", "lines", "--sheet", "a4", "-o", "labels.pdf"}}) {
    SCOPED_TRACE(run[2]);
    TempFolder folder("sheet_test.");
    ASSERT_EQ(mkfifo((folder / "lines").c_str(), 0600), 0);
    const pid_t child = Start(run, folder);
    ASSERT_GT(child, 0);
    const std::string waiting = "/proc/" + std::to_string(child) + "/wchan";
    for (int polls = 0; polls < 600000; ++polls) {
      if (ReadAll(waiting).find("partner") != std::string::npos) break;
      usleep(100);
    }
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadAll(folder / "err.txt"),
              "stripemark: stopped by SIGINT before 'lines' was opened: nothing is written\n");
  }
}

TEST(SheetCommandTest, TheFormatsFollowTheExtensionAndTheFileType) {
  TempFolder folder("sheet_test.");
  RenderOptions options;
  options.dpi(203);
  for (const auto& [file, format] :
       {std::pair{"label.pdf", Format::kPdf}, std::pair{"label.EPS", Format::kEps},
        std::pair{"label.zpl", Format::kZpl}}) {
    const CommandRun run = RunStripemark({"0123456789", "--dpi", "203", "-o", file}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> bytes = Draw("0123456789", {}, options, format);
    EXPECT_EQ(ReadAll(folder / file), std::string(bytes.begin(), bytes.end())) << file;
  }
  for (const auto& [type, start] :
       {std::pair{"pdf", "%PDF-"}, std::pair{"eps", "%!PS-Adobe-3.0 EPSF-3.0"},
        std::pair{"zpl", "^XA\n"}}) {
    const CommandRun run =
        RunStripemark({"0123456789", "--filetype", type, "-o", "-"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(start, 0), 0u) << type;
  }
}

}  // namespace
}  // namespace stripemark::cli
