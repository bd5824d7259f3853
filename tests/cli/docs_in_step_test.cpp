// The manual page and the bash completion name every option and verb that --help names, so that
// neither falls a release behind the command.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "stripemark/stripemark.h"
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
  ASSERT_EQ(verbs, (std::set<std::string>{"encode", "label", "members", "run", "sheets"}))
      << help.out;
  for (const std::string& verb : verbs) {
    EXPECT_NE(manual_.find(".Cm " + verb), std::string::npos) << verb;
    EXPECT_TRUE(CompletionOffers(completion_, verb)) << verb << " is not offered";
    EXPECT_NE(completion_.find("    " + verb + ")"), std::string::npos) << verb << "'s own case";
  }
  // encode's and label's options, each in its own list of the completion.
  for (const auto& [verb, one] :
       {std::pair<std::string, std::string>{"encode", "--odd"}, {"label", "--delimiter"}}) {
    const CommandRun help_of_verb = RunStripemark({verb, "--help"}, folder_.path());
    ASSERT_EQ(help_of_verb.status, 0);
    const std::size_t own = completion_.find("    " + verb + ")");
    ASSERT_NE(own, std::string::npos);
    const std::string verb_case = completion_.substr(own, completion_.find(";;", own) - own);
    const std::set<std::string> options = OptionsOfHelp(help_of_verb.out);
    ASSERT_TRUE(options.count(one)) << help_of_verb.out;
    for (const std::string& option : options) {
      EXPECT_TRUE(ManualNames(manual_, option)) << verb << " " << option;
      EXPECT_TRUE(CompletionOffers(verb_case, option)) << verb << " " << option;
    }
  }
}

TEST_F(DocsInStep, EveryNameOfTheBarcodeListIsInTheManualAndTheCompletion) {
  const CommandRun list = RunStripemark({"--barcode", "list"}, folder_.path());
  ASSERT_EQ(list.status, 0);
  const std::size_t section = manual_.find(".Ss Symbologies");
  ASSERT_NE(section, std::string::npos);
  const std::string symbologies =
      manual_.substr(section, manual_.find(".Ss ", section + 1) - section);
  const std::size_t own = completion_.find("    -b | --barcode)");
  ASSERT_NE(own, std::string::npos);
  const std::string barcode_case = completion_.substr(own, completion_.find(";;", own) - own);
  std::istringstream lines(list.out);
  int names = 0;
  for (std::string line; std::getline(lines, line); ++names) {
    const std::string name = line.substr(0, line.find(' '));
    EXPECT_NE(symbologies.find(".It Cm " + name + "\n"), std::string::npos) << name;
    EXPECT_TRUE(CompletionOffers(barcode_case, name)) << name << " is not offered";
  }
  EXPECT_GE(names, kSymbologyCount) << list.out;  // each of the library's, and the GS1 forms
  EXPECT_TRUE(CompletionOffers(barcode_case, "list"));
}

}  // namespace
}  // namespace stripemark::cli
