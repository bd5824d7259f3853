#include "cli/encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/notifier.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace stripemark::cli {
namespace {

struct Captured {
  int status;
  std::string out;
};

Captured Encode(std::initializer_list<const char*> args, platform::Notifier& notifier) {
  std::string storage[8];
  char* argv[8];
  int count = 0;
  for (const char* a : args) {
    storage[count] = a;
    argv[count] = storage[count].data();
    ++count;
  }
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  const int status = RunEncode(count, argv, out, notifier);
  std::fclose(out);
  Captured result{status, std::string(data, size)};
  std::free(data);
  return result;
}

TEST(EncodeCommandTest, PrintsOneLinePerArgument) {
  platform::RecordingNotifier notifier;
  const Captured c = Encode({"12", "12345"}, notifier);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "2112321122321222312331112\n2112322221223121311131231211422331112\n");
  EXPECT_TRUE(notifier.notices().empty());
}

TEST(EncodeCommandTest, AFailureShowsTheEncodersReportAndAnEmptyLine) {
  platform::RecordingNotifier notifier;
  const Captured c = Encode({"12a4", "99"}, notifier);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, "\n2112321131413111412331112\n");
  ASSERT_EQ(notifier.notices().size(), 1u);
  EXPECT_EQ(notifier.notices()[0].title, u"PicBox-GetCodeStringEAN128C");
}

TEST(EncodeCommandTest, TheCommandWritesReportsToStandardError) {
  const testing_support::TempFolder folder("encode_test.");
  const testing_support::CommandRun run =
      testing_support::RunStripemark({"encode", "1x"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\n");
  EXPECT_EQ(run.err, "PicBox-GetCodeStringEAN128C (warning)\nError:13:Type mismatch\n");
}

}  // namespace
}  // namespace stripemark::cli
