// Runs the stripemark command (or another program) as a user would, with its own arguments, and
// collects what it printed and its exit status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "support/files.h"

namespace stripemark::testing_support {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Where a program's standard output goes.
enum class StandardOutput {
  kCollected,   // into CommandRun::out
  kFull,        // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reading end is closed: every write fails with EPIPE
};

// Runs `program` with `arguments` in the folder `folder`, standard input read from the file
// `input` (or /dev/null), standard output and error collected through files in `folder` (or
// standard output sent where `output` says).
inline CommandRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder, const std::string& input = "/dev/null",
                             StandardOutput output = StandardOutput::kCollected) {
  const std::string out_path = folder + "/.command.out";
  const std::string err_path = folder + "/.command.err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The same environment, but that a sanitized build's leak check does not list its suppressions
  // on standard error at exit.
  std::vector<std::string> environment;
  std::string lsan_options = "LSAN_OPTIONS=print_suppressions=0";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("LSAN_OPTIONS=", 0) == 0) {
      lsan_options = text + ":print_suppressions=0";
    } else {
      environment.push_back(text);
    }
  }
  environment.push_back(lsan_options);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  if (output == StandardOutput::kClosedPipe) {
    // No reading end anywhere, before the child starts: its first write fails.
    if (pipe(pipe_ends) != 0) return {};
    close(pipe_ends[0]);
  }
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    int out = -1;
    if (output == StandardOutput::kCollected) {
      out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else if (output == StandardOutput::kFull) {
      out = open("/dev/full", O_WRONLY);
    } else {
      out = pipe_ends[1];
    }
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever this process does
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (output == StandardOutput::kClosedPipe) close(pipe_ends[1]);
  CommandRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = ReadAll(out_path);
  run.err = ReadAll(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

// The stripemark command of this build.
inline CommandRun RunStripemark(const std::vector<std::string>& arguments,
                                const std::string& folder, const std::string& input = "/dev/null",
                                StandardOutput output = StandardOutput::kCollected) {
  return RunProgram(STRIPEMARK_BINARY, arguments, folder, input, output);
}

}  // namespace stripemark::testing_support
