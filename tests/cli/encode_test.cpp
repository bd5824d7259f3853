// `stripemark encode` prints the symbols the drawing command draws, and the command tells verbs
// from data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace stripemark::cli {
namespace {

using testing_support::CommandRun;
using testing_support::RunStripemark;

struct EncodeCase {
  std::vector<std::string> options;
  DataKind kind;
  OddDigits odd;
  std::vector<std::string> data;
};

TEST(EncodeCommandTest, PrintsTheLibrarysSymbolOfEachArgumentForTheOptionsGiven) {
  const testing_support::TempFolder folder("encode_test.");
  for (const EncodeCase& c : std::vector<EncodeCase>{
           {{}, DataKind::kDigits, OddDigits::kExact, {"12", "12345", "0123456789"}},
           {{"--odd", "pad"}, DataKind::kDigits, OddDigits::kLeadingZero, {"12345", "12"}},
           {{"--text"}, DataKind::kText, OddDigits::kExact, {"Hello", "run", "12345"}},
           {{"--gs1"}, DataKind::kGs1, OddDigits::kExact, {"(01)09501101530003(17)261231"}},
       }) {
    std::vector<std::string> arguments{"encode"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), c.data.begin(), c.data.end());
    std::string expected;
    for (const std::string& data : c.data)
      expected += Encode(data, EncodeOptions().kind(c.kind).odd(c.odd)).modules() + "\n";
    const CommandRun run = RunStripemark(arguments, folder.path());
    EXPECT_EQ(run.status, 0) << c.data[0];
    EXPECT_EQ(run.out, expected) << c.data[0];
    EXPECT_EQ(run.err, "") << c.data[0];
  }
}

TEST(EncodeCommandTest, PrintsTheModulesOfEveryLinearSymbology) {
  const testing_support::TempFolder folder("encode_test.");
  for (const SymbologyName& entry : kSymbologyNames) {
    if (IsMatrix(entry.symbology)) continue;
    const std::string name(entry.name), example(entry.example);
    const EncodeOptions options =
        EncodeOptions()
            .symbology(entry.symbology)
            .kind(entry.gs1                               ? DataKind::kGs1
                  : entry.symbology == Symbology::kCode39 ? DataKind::kText
                                                          : DataKind::kDigits);
    const CommandRun run = RunStripemark({"encode", "-b", name, example}, folder.path());
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out, Encode(example, options).modules() + "\n") << name;
    EXPECT_GT(run.out.size(), 10u) << name;
  }
  const CommandRun matrix = RunStripemark({"encode", "-b", "qr", "x"}, folder.path());
  EXPECT_EQ(matrix.status, 2);
  EXPECT_EQ(matrix.err,
            "stripemark encode: --barcode='qr' is no linear symbology: a matrix symbol has no "
            "module widths (draw it instead)\n");
  const CommandRun text = RunStripemark({"encode", "-b", "ean13", "--text", "1"}, folder.path());
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err,
            "stripemark encode: --text belongs to code128, code39, qr and datamatrix, not ean13\n");
}

TEST(EncodeCommandTest, GivesTheDigitsExactlyUnlessPaddingIsAskedFor) {
  const testing_support::TempFolder folder("encode_test.");
  // Code set C for the pairs, and for an odd count one change of code set for the last digit;
  // --odd pad encodes the leading zero the control's own encoder adds.
  EXPECT_EQ(RunStripemark({"encode", "12"}, folder.path()).out, "2112321122321222312331112\n");
  const CommandRun exact = RunStripemark({"encode", "12345"}, folder.path());
  const CommandRun padded = RunStripemark({"encode", "--odd", "pad", "12345"}, folder.path());
  EXPECT_EQ(padded.out, "2112322221223121311131231211422331112\n");
  EXPECT_NE(exact.out, padded.out);
}

TEST(EncodeCommandTest, AFailureGivesTheDrawingCommandsWordsAndAnEmptyLine) {
  const testing_support::TempFolder folder("encode_test.");
  const CommandRun encoded = RunStripemark({"encode", "12a4", "99"}, folder.path());
  EXPECT_EQ(encoded.status, 1);
  EXPECT_EQ(encoded.out, "\n" + Encode("99").modules() + "\n");
  const CommandRun drawn = RunStripemark({"-o", "x.png", "12a4"}, folder.path());
  EXPECT_EQ(drawn.status, 2);
  EXPECT_EQ(encoded.err, drawn.err);
  EXPECT_NE(encoded.err.find("'12a4': character 3, 'a', is not a digit"), std::string::npos)
      << encoded.err;

  const CommandRun refused = RunStripemark({"encode", "--odd", "refuse", "123"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            RunStripemark({"--odd", "refuse", "-o", "x.png", "123"}, folder.path()).err);
}

TEST(EncodeCommandTest, BadOptionsEncodeNothing) {
  const testing_support::TempFolder folder("encode_test.");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"encode"},
                                             {"encode", "--text", "--gs1", "12"},
                                             {"encode", "--odd", "even", "12"},
                                             {"encode", "--width", "3", "12"}}) {
    const CommandRun run = RunStripemark(arguments, folder.path());
    EXPECT_EQ(run.status, 2) << arguments.back();
    EXPECT_EQ(run.out, "") << arguments.back();
    EXPECT_EQ(run.err.rfind("stripemark encode: ", 0), 0u) << run.err;
  }
}

TEST(VerbTest, DataThatLooksLikeAVerbIsDrawnAfterAnOptionOrTheEndOfOptions) {
  const testing_support::TempFolder folder("encode_test.");
  const CommandRun first = RunStripemark({"--text", "-o", "first.png", "run"}, folder.path());
  EXPECT_EQ(first.status, 0) << first.err;
  const CommandRun ended =
      RunStripemark({"--text", "-o", "ended.png", "--", "members"}, folder.path());
  EXPECT_EQ(ended.status, 0) << ended.err;
  const EncodeOptions text = EncodeOptions().kind(DataKind::kText);
  for (const auto& [file, data] :
       {std::pair{"first.png", "run"}, std::pair{"ended.png", "members"}}) {
    const std::vector<std::uint8_t> drawn = Draw(data, text, {}, Format::kPng);
    EXPECT_EQ(testing_support::ReadAll(folder.path() + "/" + file),
              std::string(drawn.begin(), drawn.end()))
        << data;
  }
}

TEST(VerbTest, AVerbWithWrongArgumentsOrAnUnknownOneSaysHowToDrawTheWord) {
  const testing_support::TempFolder folder("encode_test.");
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;
  };
  for (const Case& c : std::vector<Case>{
           {{"run", "-o", "x.png", "--text"}, "stripemark: wrong arguments for 'run'\n"},
           {{"members", "--text"}, "stripemark: wrong arguments for 'members'\n"},
           {{"draw", "--text", "-o", "x.png"},
            "stripemark: no verb 'draw' (the verbs are encode, label, members, run and sheets)\n"},
       }) {
    const CommandRun run = RunStripemark(c.arguments, folder.path());
    const std::string& word = c.arguments[0];
    EXPECT_EQ(run.status, 2) << word;
    EXPECT_EQ(run.err.substr(0, c.first_line.size()), c.first_line) << run.err;
    EXPECT_NE(run.err.find("(stripemark --text -o FILE " + word + ")"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(stripemark --text -o FILE -- " + word + ")"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/x.png")) << word;
  }
}

}  // namespace
}  // namespace stripemark::cli
