#include "cli/command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/encode.h"
#include "cli/script.h"

namespace stripemark::cli {
namespace {

constexpr std::string_view kUsage =
    "usage:\n"
    "  stripemark encode DIGITS...   print the module widths of each symbol\n"
    "  stripemark members            print the member table of the control\n"
    "  stripemark run SCRIPT         run a script that drives the control ('-': standard input)\n";

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const std::string_view verb = argv[1];
  if (verb == "encode") return RunEncode(argc - 2, argv + 2, stdout);
  if (verb == "members" && argc == 2) {
    PrintMembers(stdout);
    return 0;
  }
  if (verb == "run" && argc == 3) return RunCommand(argv[2], stdout, stderr);
  std::fprintf(stderr, "stripemark: unknown command '%s'\n%s", argv[1], kUsage.data());
  return 2;
}

}  // namespace stripemark::cli
