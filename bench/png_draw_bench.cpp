// The C++ side of bench/python_draw_bench.py: Draw of a labelled 20-digit symbol as PNG bytes,
// with the default options, as the Python module's draw() gives them; and 10,000 such symbols
// shared out between threads. Beside them, PNG at its floor: Draw to PNG against Draw to BMP of
// the same symbol (the same drawing, an uncompressed file), plain, turned and long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ratio_reporter.h"
#include "stripemark/stripemark.h"

namespace {

// A fresh vector every time, as the Python call makes one for its bytes.
void BM_DrawPng(benchmark::State& state) {
  const stripemark::RenderOptions options;
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes =
        stripemark::Draw("12345678901234567890", {}, options, stripemark::Format::kPng);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPng)->Unit(benchmark::kMicrosecond);

// The symbols of the floor: Draw to `format` into a fresh vector, as BM_DrawPng.
void DrawAs(benchmark::State& state, const char* digits, stripemark::Rotation rotation,
            stripemark::Format format) {
  stripemark::RenderOptions options;
  options.rotation(rotation);
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = stripemark::Draw(digits, {}, options, format);
    benchmark::DoNotOptimize(bytes.data());
  }
}
constexpr const char* k20 = "12345678901234567890";
constexpr const char* k80 =
    "31415926535897932384626433832795028841971693993751058209749445923078164062862089";
void BM_DrawBmp(benchmark::State& state) {
  DrawAs(state, k20, stripemark::Rotation::k0, stripemark::Format::kBmp);
}
void BM_DrawPngTurned(benchmark::State& state) {
  DrawAs(state, k20, stripemark::Rotation::k90, stripemark::Format::kPng);
}
void BM_DrawBmpTurned(benchmark::State& state) {
  DrawAs(state, k20, stripemark::Rotation::k90, stripemark::Format::kBmp);
}
void BM_DrawPngLong(benchmark::State& state) {
  DrawAs(state, k80, stripemark::Rotation::k0, stripemark::Format::kPng);
}
void BM_DrawBmpLong(benchmark::State& state) {
  DrawAs(state, k80, stripemark::Rotation::k0, stripemark::Format::kBmp);
}
BENCHMARK(BM_DrawBmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPngTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBmpTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPngLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBmpLong)->Unit(benchmark::kMicrosecond);

// 10,000 different symbols per iteration, shared out between the second argument's count of
// threads (each drawing every n-th); the first says whether they carry their label.
void BM_DrawPngBatch(benchmark::State& state) {
  constexpr int kSymbols = 10000;
  stripemark::RenderOptions options;
  options.human_readable(state.range(0) != 0);
  const int threads = static_cast<int>(state.range(1));
  std::vector<std::string> symbols;
  for (int n = 0; n < kSymbols; ++n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%020d", n);
    symbols.emplace_back(digits);
  }
  const auto draw_share = [&](int first) {
    for (int n = first; n < kSymbols; n += threads) {
      std::vector<std::uint8_t> bytes =
          stripemark::Draw(symbols[n], {}, options, stripemark::Format::kPng);
      benchmark::DoNotOptimize(bytes.data());
    }
  };
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (int first = 0; first < threads; ++first) pool.emplace_back(draw_share, first);
    for (std::thread& thread : pool) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kSymbols);
}
BENCHMARK(BM_DrawPngBatch)
    ->ArgNames({"label", "threads"})
    ->ArgsProduct({{1, 0}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stripemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios of the last round, and with --benchmark_repetitions (best with
  // --benchmark_enable_random_interleaving, which takes the rounds in turn) of the rounds' medians.
  for (const char* round : {"", "_median"}) {
    const auto ratio = [&](const char* name, const char* over) {
      reporter.PrintRatio((std::string(name) + round).c_str(), (std::string(over) + round).c_str(),
                          "<= 1.1");
    };
    ratio("BM_DrawPng", "BM_DrawBmp");
    ratio("BM_DrawPngTurned", "BM_DrawBmpTurned");
    ratio("BM_DrawPngLong", "BM_DrawBmpLong");
  }
  benchmark::Shutdown();
}
