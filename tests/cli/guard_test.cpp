#include "cli/guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace stripemark::cli {
namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome Guard(const std::function<int()>& command, std::FILE* out) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&data, &size);
  const int status = Guarded(command, out, err);
  std::fclose(err);
  Outcome outcome{status, std::string(data, size)};
  std::free(data);
  return outcome;
}

TEST(GuardTest, AnyEscapingFailureEndsInAMessageAndStatusTwo) {
  struct Case {
    std::function<int()> command;
    std::string message;
  };
  const Case cases[] = {
      {[]() -> int { platform::Raise(platform::err::kOverflow); },
       "stripemark: error 6: Overflow\n"},
      {[]() -> int { throw std::bad_alloc(); }, "stripemark: out of memory\n"},
      {[]() -> int { throw std::runtime_error("the folder went away"); },
       "stripemark: the folder went away\n"},
      {[]() -> int { throw 42; }, "stripemark: an unknown failure ended the command\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = Guard(c.command, stdout);
    EXPECT_EQ(outcome.status, kCommandFailed);
    EXPECT_EQ(outcome.err, c.message);
  }
}

TEST(GuardTest, TheCommandsOwnStatusPassesThrough) {
  for (int status : {0, 1, 2}) {
    const Outcome outcome = Guard([&] { return status; }, stdout);
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(GuardTest, OutputThatCannotBeWrittenFailsTheCommand) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  const Outcome outcome = Guard(
      [&] {
        std::fputs("a transcript line\n", full);
        return 0;
      },
      full);
  std::fclose(full);
  EXPECT_EQ(outcome.status, kCommandFailed);
  EXPECT_EQ(outcome.err, "stripemark: cannot write the output: No space left on device\n");
}

// Every subcommand of the command itself, its standard output on a full device.
TEST(GuardTest, EverySubcommandFailsOnAFullStandardOutput) {
  const std::string script = std::string(STRIPEMARK_SOURCE_DIR) + "/examples/label.script";
  const testing_support::TempFolder folder("guard_test.");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"run", script}, std::vector<std::string>{"members"},
        std::vector<std::string>{"encode", "12", "345"}}) {
    SCOPED_TRACE(arguments[0]);
    const testing_support::CommandRun run = testing_support::RunStripemark(
        arguments, folder.path(), "/dev/null", testing_support::StandardOutput::kFull);
    EXPECT_EQ(run.status, kCommandFailed);
    EXPECT_EQ(run.err, "stripemark: cannot write the output: No space left on device\n");
  }
}

}  // namespace
}  // namespace stripemark::cli
