#include "cli/command.h"

#include <cstdio>

namespace stripemark::cli {

int Main(int, char**) {
  std::fputs("usage: stripemark encode DIGITS...\n", stderr);
  return 2;
}

}  // namespace stripemark::cli
