#include "cli/script.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace stripemark::cli {
namespace {

std::string Transcript(std::string_view script_text) {
  const Script script = ParseScript(platform::FromUtf8(script_text));
  EXPECT_FALSE(script.error) << script.error->line << ": " << script.error->message;
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  RunScript(script, out);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

TEST(ScriptTest, TheHostsCallingOrderRuns) {
  const std::string transcript = Transcript(R"(
' prepare the first surface, then ask for the vertical symbol
PicBoxScaleMode 3
PicBoxHeight 3815
PicBoxWidth 3775
PicBoxAutoRedraw True
PicBoxBackColor &HFFFFFF
PicBoxMakeStripemarkWertical Me, "12345", 10, 5, 20, 1, 6, False, 32, 17, True, False
PropScaleWidth
PropScaleHeight
)");
  // The width is the running X (10 + 68 modules) × 17 twips, the height 20 × 32 twips.
  EXPECT_EQ(transcript,
            "PicBoxMakeStripemarkWertical = True\n"
            "PropScaleWidth = 88\n"
            "PropScaleHeight = 43\n");
}

TEST(ScriptTest, ResultsFailuresAndNoticesAreTranscribed) {
  const std::string transcript = Transcript(R"(
# values of each type
PropBackColor = 255
propbackcolor
PropScaleWidth = 1.5
PropStdPictureHorizontal
PicBoxScaleMode 4
PicBoxWidth "wide"
PicBoxDeleteBitmap "/nonexistent-folder/x.bmp"
PicBoxSaveBitmapHorizontal Nothing, "x.bmp"
PicBoxMakeStripemark Me, "1""2", 10, 5, 20, 1, 8, False, 15, 15, True, True
NoSuchMember 1
PicBoxLine 1, 2, 3
)");
  EXPECT_EQ(transcript,
            "propbackcolor = 255\n"
            "PropStdPictureHorizontal = Object\n"
            "PicBoxScaleMode: error 380: Invalid property value\n"
            "PicBoxWidth: error 13: Type mismatch\n"
            "PicBoxDeleteBitmap = False\n"
            "msgbox 4112 \"PicBox-PicBoxSaveBitmapHorizontal\" "
            "\"91\\r\\nObject variable or With block variable not setStripemark\"\n"
            "PicBoxSaveBitmapHorizontal = False\n"
            "msgbox 48 \"PicBox-GetCodeStringEAN128C\" \"Error:13:Type mismatch\"\n"
            "PicBoxMakeStripemark = True\n"
            "NoSuchMember: error 438: Object doesn't support this property or method\n"
            "PicBoxLine: error 450: Wrong number of arguments or invalid property assignment\n");
}

TEST(ScriptTest, DimMakesFurtherControls) {
  const std::string transcript = Transcript(R"(
Dim Other
other.PropBackColor = 7
Other.PropBackColor
PropBackColor
OTHER.PicBoxScaleMode 3
PicBoxMakeStripemark Other, "12", 10, 5, 20, 1, 8, False, 15, 15, True, True
Other.PropScaleWidth
)");
  EXPECT_EQ(transcript,
            "Other.PropBackColor = 7\n"
            "PropBackColor = 0\n"
            "PicBoxMakeStripemark = True\n"
            "Other.PropScaleWidth = 56\n");
}

TEST(ScriptTest, NumbersPrintInTheShortestFormOfTheirOwnType) {
  EXPECT_EQ(FormatValue(platform::Variant(0.1f)), "0.1");
  EXPECT_EQ(FormatValue(platform::Variant(1e300)), "1e+300");
  EXPECT_EQ(FormatValue(platform::Variant(int16_t{-5})), "-5");
  EXPECT_EQ(FormatValue(platform::Variant(platform::Boolean{platform::kTrue})), "True");
  EXPECT_EQ(FormatValue(platform::Variant(u"a\"b\\c\r\n")), "\"a\\\"b\\\\c\\r\\n\"");
  EXPECT_EQ(FormatValue(platform::Variant::Nothing()), "Nothing");
}

TEST(ScriptTest, SyntaxErrorsNameTheirLine) {
  struct Case {
    std::string_view text;
    int line;
  };
  const Case cases[] = {
      {"PicBoxWidth 10\nPicBoxWidth 1 2\n", 2},
      {"\n\nPicBoxPrintWord \"open\n", 3},
      {"Other.PicBoxWidth 10\n", 1},
      {"PicBoxWidth Unknown\n", 1},
      {"PropBackColor = \n", 1},
      {"Dim Me\n", 1},
      {"PicBoxWidth 12x\n", 1},
      {"= 5\n", 1},
  };
  for (const Case& c : cases) {
    const Script script = ParseScript(platform::FromUtf8(c.text));
    ASSERT_TRUE(script.error) << c.text;
    EXPECT_EQ(script.error->line, c.line) << c.text;
    EXPECT_TRUE(script.statements.empty());
  }
}

TEST(ScriptTest, TheCommandRunsNothingAfterASyntaxError) {
  const std::string path = ::testing::TempDir() + "/syntax.script";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("PropBackColor = 1\nPropBackColor\nPicBoxWidth ,\n", file);
  std::fclose(file);
  const std::string command = std::string(STRIPEMARK_BINARY) + " run " + path + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 2);
  EXPECT_EQ(output, path + ":3: syntax error: a value is missing\n");
}

}  // namespace
}  // namespace stripemark::cli

namespace stripemark::cli {
namespace {

TEST(MembersTest, OneRowPerMemberInTableOrder) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  PrintMembers(out);
  std::fclose(out);
  const std::string text(data, size);
  std::free(data);
  std::vector<std::string> rows;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0],
            " 1  PicBoxLine                    method        0x60030008  dblBeginX As Double, "
            "dblBeginY As Double, dblEndX As Double, dblEndY As Double");
  EXPECT_EQ(rows[13], "14  PropBackColor                 property let  0x68030007  vValue As Long");
  EXPECT_EQ(rows[25],
            "26  PicBoxSaveBitmapWertical      method        0x60030016  ByRef pic As Object, "
            "strPathFile As String");
  EXPECT_EQ(rows[29].substr(0, 60), "30  PicBoxMakeStripemarkWertical  method        0x6003001d  ");
}

}  // namespace
}  // namespace stripemark::cli
