#include "cli/command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/draw.h"
#include "cli/encode.h"
#include "cli/members.h"
#include "cli/script_run.h"

namespace stripemark::cli {
namespace {

constexpr std::string_view kUsage =
    "usage:\n"
    "  stripemark [options] DIGITS   draw a barcode file (--help for the options)\n"
    "  stripemark --batch FILE ...   draw one for each line of FILE\n"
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
  if (verb == "encode" || verb == "members" || verb == "run") {
    std::fprintf(stderr, "stripemark: wrong arguments for '%s'\n%s", argv[1], kUsage.data());
    return 2;
  }
  return RunDrawCommand(argc, argv, stdout, stderr);
}

}  // namespace stripemark::cli
