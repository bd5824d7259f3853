#include <csignal>
#include <cstdio>

#include "cli/command.h"
#include "cli/guard.h"

int main(int argc, char** argv) {
  // A closed pipe is a failed write, reported once like any other, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  return stripemark::cli::Guarded([&] { return stripemark::cli::Main(argc, argv); }, stdout,
                                  stderr);
}
