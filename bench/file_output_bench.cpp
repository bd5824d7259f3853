// Whole-file output of a label-sized BMP (a little over 3 KB), against the plainest way to put the
// same bytes in a file (open with truncation, write, close) measured in the same run: the ratio is
// what the safe replacement costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_output.h"

namespace {

using namespace stripemark;

const std::vector<std::byte>& Bytes() {
  static const std::vector<std::byte> bytes(3262, std::byte{0x5A});
  return bytes;
}

std::string BenchPath(const char* name) {
  return "/tmp/file_output_bench." + std::to_string(getpid()) + "." + name;
}

void BM_PlainWriteBaseline(benchmark::State& state) {
  const std::string path = BenchPath("plain.bmp");
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 ||
        write(fd, Bytes().data(), Bytes().size()) != static_cast<ssize_t>(Bytes().size())) {
      state.SkipWithError("plain write failed");
      break;
    }
    close(fd);
  }
  unlink(path.c_str());
}
BENCHMARK(BM_PlainWriteBaseline);

// The same file replaced again and again, as a batch that re-runs does.
void BM_ReplaceExistingFile(benchmark::State& state) {
  const std::string path = BenchPath("replaced.bmp");
  const std::u16string path16(path.begin(), path.end());
  for (auto _ : state) platform::WriteWholeFile(path16, {std::span<const std::byte>(Bytes())});
  unlink(path.c_str());
}
BENCHMARK(BM_ReplaceExistingFile);

// A new name each time, as a batch of many labels writes.
void BM_WriteNewFile(benchmark::State& state) {
  const std::string path = BenchPath("new.bmp");
  const std::u16string path16(path.begin(), path.end());
  for (auto _ : state) {
    platform::WriteWholeFile(path16, {std::span<const std::byte>(Bytes())});
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteNewFile);

}  // namespace
