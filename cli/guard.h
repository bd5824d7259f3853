// The command's last line of defence: whatever a subcommand leaves unhandled, and whatever it
// could not write, ends in a message and a failed exit status rather than an abort or a silent
// success.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>

namespace stripemark::cli {

// The exit status of a command whose failure reached no handler of its own.
inline constexpr int kCommandFailed = 2;

// Thrown by a subcommand whose standard output cannot be written, with the system's error number:
// the guard reports it once.
class OutputFailed : public std::exception {
 public:
  explicit OutputFailed(int error) noexcept : error_(error) {}
  int error() const noexcept { return error_; }
  const char* what() const noexcept override { return "cannot write the output"; }

 private:
  int error_;
};

// Runs `command` and answers its exit status. An exception that escapes it is caught here: its
// message goes to `err` ("stripemark: " and what failed) and the status is kCommandFailed. So is a
// failure to write `out` (checked by flushing it once the command is done), which would otherwise
// lose the output, reports included, without a sign.
int Guarded(const std::function<int()>& command, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
