#include "cli/command.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/draw.h"
#include "cli/encode.h"
#include "cli/label.h"
#include "cli/sheet.h"
#include "host/members.h"
#include "host/script_run.h"
#include "platform/text.h"

namespace stripemark::cli {
namespace {

constexpr std::string_view kUsage =
    "usage:\n"
    "  stripemark [options] DATA     draw a barcode file (--help for the options)\n"
    "  stripemark --batch FILE ...   draw one for each line of FILE\n"
    "  stripemark encode DATA...     print the module widths of each symbol (--help for more)\n"
    "  stripemark label LAYOUT ...   draw whole labels from a layout and CSV rows (--help)\n"
    "  stripemark members            print the member table of the control\n"
    "  stripemark run SCRIPT         run a script that drives the control ('-': standard input)\n"
    "  stripemark sheets [FILTER]    list the label products --sheet takes by name\n"
    "A first argument that is a word of small letters is a verb: to draw it as data, give an\n"
    "option first (stripemark --text -o FILE run) or end the options with --\n"
    "(stripemark --text -o FILE -- run).\n";

constexpr std::array<std::string_view, 5> kVerbs = {"encode", "label", "members", "run", "sheets"};

// A first argument of small letters (and hyphens inside) is taken for a verb, never for data.
bool LooksLikeAVerb(std::string_view word) {
  if (word.empty() || word.front() < 'a' || word.front() > 'z') return false;
  for (const char c : word) {
    if ((c < 'a' || c > 'z') && c != '-') return false;
  }
  return true;
}

// How to draw a word that is taken for a verb.
void SayHowToDraw(std::string_view word, std::FILE* err) {
  const std::string shown = platform::Shown(word);
  std::fprintf(err,
               "stripemark: to draw %s as data, give an option first (stripemark --text -o FILE "
               "%s) or end the options with -- (stripemark --text -o FILE -- %s)\n",
               shown.c_str(), std::string(word).c_str(), std::string(word).c_str());
}

constexpr std::string_view kMembersHelp =
    "usage: stripemark members\n"
    "Prints the member table of the PicBox control: each property and method with its id, its\n"
    "parameters and their types, as scripts of `stripemark run` call them.\n";

constexpr std::string_view kRunHelp =
    "usage: stripemark run SCRIPT\n"
    "Runs SCRIPT, a script that drives the PicBox control ('-': standard input), and prints\n"
    "the transcript: one line for each call with a result or a failure (the script goes on).\n"
    "`stripemark members` lists the members a script may call.\n"
    "Exit status: 0 when every line ran, 1 when the script stopped at its pictures' bound, 2\n"
    "for a syntax error (named with its line), a script too long, or one that cannot be read.\n";

bool AsksForHelp(std::string_view word) {
  return word == "--help" || word == "-h";
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const std::string_view verb = argv[1];
  if (verb == "encode") return RunEncode(argc - 1, argv + 1, stdout, stderr);
  if (verb == "label") return RunLabel(argc - 1, argv + 1, stdout, stderr);
  if (verb == "sheets") return RunSheets(argc - 1, argv + 1, stdout, stderr);
  if ((verb == "members" || verb == "run") && argc == 3 && AsksForHelp(argv[2])) {
    std::fputs(verb == "run" ? kRunHelp.data() : kMembersHelp.data(), stdout);
    return 0;
  }
  if (verb == "members" && argc == 2) {
    host::PrintMembers(stdout);
    return 0;
  }
  if (verb == "run" && argc == 3) return host::RunCommand(argv[2], stdout, stderr);
  if (verb == "members" || verb == "run") {
    std::fprintf(stderr, "stripemark: wrong arguments for '%s'\n", argv[1]);
    SayHowToDraw(verb, stderr);
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  if (LooksLikeAVerb(verb)) {
    std::fprintf(stderr, "stripemark: no verb '%s' (the verbs are %s, %s, %s, %s and %s)\n",
                 argv[1], kVerbs[0].data(), kVerbs[1].data(), kVerbs[2].data(), kVerbs[3].data(),
                 kVerbs[4].data());
    SayHowToDraw(verb, stderr);
    return 2;
  }
  return RunDrawCommand(argc, argv, stdout, stderr);
}

}  // namespace stripemark::cli
