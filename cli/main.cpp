#include <cstdio>

#include "cli/command.h"
#include "cli/guard.h"

int main(int argc, char** argv) {
  return stripemark::cli::Guarded([&] { return stripemark::cli::Main(argc, argv); }, stdout,
                                  stderr);
}
