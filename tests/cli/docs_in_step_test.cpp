// The manual page and the bash completion name every option and verb that --help names, so that
// neither falls a release behind the command.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::ReadAll;
using testing_support::RunStripemark;
using testing_support::TempFolder;

// True for a character of an option's or a verb's name.
bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The options a help lists: the names before the value of each line that begins with '-'
// ("  -o,--output FILE   ..." gives -o and --output).
std::set<std::string> OptionsOfHelp(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start == 0 || line[start] != '-') continue;
    std::istringstream names(line.substr(start, line.find(' ', start) - start));
    for (std::string name; std::getline(names, name, ',');) options.insert(name);
  }
  return options;
}

// The verbs the help lists: "  stripemark WORD ..." lines.
std::set<std::string> VerbsOfHelp(const std::string& help) {
  std::set<std::string> verbs;
  const std::string lead = "\n  stripemark ";
  for (std::size_t at = help.find(lead); at != std::string::npos; at = help.find(lead, at + 1)) {
    std::size_t end = at + lead.size();
    while (end < help.size() && help[end] >= 'a' && help[end] <= 'z') ++end;
    if (end > at + lead.size()) verbs.insert(help.substr(at + lead.size(), end - at - lead.size()));
  }
  return verbs;
}

// True when `text` holds `word` with no character of a name right after it, and before it one of
// `before` (or the text's start).
bool HoldsWord(const std::string& text, const std::string& word, const std::string& before) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    const bool starts = at == 0 || before.find(text[at - 1]) != std::string::npos;
    if (starts && (end == text.size() || !NameCharacter(text[end]))) return true;
  }
  return false;
}

// The manual page names an option as "Fl -output" or "Fl o".
bool ManualNames(const std::string& manual, const std::string& option) {
  return HoldsWord(manual, "Fl " + option.substr(1), " \n");
}

// The completion offers an option or a verb as a word of a list.
bool CompletionOffers(const std::string& completion, const std::string& word) {
  return HoldsWord(completion, word, " \n\t'");
}

class DocsInStep : public testing::Test {
 protected:
  std::string manual_ = ReadAll(std::string(STRIPEMARK_SOURCE_DIR) + "/man/stripemark.1.in");
  std::string completion_ = ReadAll(std::string(STRIPEMARK_SOURCE_DIR) + "/completions/stripemark");
  TempFolder folder_{"docs_in_step_test."};
};

TEST_F(DocsInStep, EveryOptionOfTheHelpIsInTheManualAndTheCompletion) {
  const CommandRun help = RunStripemark({"--help"}, folder_.path());
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> options = OptionsOfHelp(help.out);
  // The parse itself: the help's first, last and a short one.
  ASSERT_TRUE(options.count("-h") && options.count("--version") && options.count("-o") &&
              options.count("--gap"))
      << help.out;
  for (const std::string& option : options) {
    EXPECT_TRUE(ManualNames(manual_, option)) << option << " is not in the manual page";
    EXPECT_TRUE(CompletionOffers(completion_, option)) << option << " is not in the completion";
  }
}

TEST_F(DocsInStep, EveryVerbAndItsOptionsAreInTheManualAndTheCompletion) {
  const CommandRun help = RunStripemark({"--help"}, folder_.path());
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> verbs = VerbsOfHelp(help.out);
  ASSERT_EQ(verbs, (std::set<std::string>{"encode", "members", "run", "sheets"})) << help.out;
  for (const std::string& verb : verbs) {
    EXPECT_NE(manual_.find(".Cm " + verb), std::string::npos) << verb;
    EXPECT_TRUE(CompletionOffers(completion_, verb)) << verb << " is not offered";
    EXPECT_NE(completion_.find("    " + verb + ")"), std::string::npos) << verb << "'s own case";
  }
  // encode's options, in its own list of the completion.
  const CommandRun encode = RunStripemark({"encode", "--help"}, folder_.path());
  ASSERT_EQ(encode.status, 0);
  const std::size_t own = completion_.find("    encode)");
  ASSERT_NE(own, std::string::npos);
  const std::string encode_case = completion_.substr(own, completion_.find(";;", own) - own);
  const std::set<std::string> options = OptionsOfHelp(encode.out);
  ASSERT_TRUE(options.count("--odd")) << encode.out;
  for (const std::string& option : options) {
    EXPECT_TRUE(ManualNames(manual_, option)) << "encode " << option;
    EXPECT_TRUE(CompletionOffers(encode_case, option)) << "encode " << option;
  }
}

}  // namespace
}  // namespace stripemark::cli
