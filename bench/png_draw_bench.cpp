// The C++ side of bench/python_draw_bench.py: Draw of a labelled 20-digit symbol as PNG bytes,
// with the default options, as the Python module's draw() gives them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "stripemark/stripemark.h"

namespace {

// A fresh vector every time, as the Python call makes one for its bytes.
void BM_DrawPng(benchmark::State& state) {
  const stripemark::Options options;
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes =
        stripemark::Draw("12345678901234567890", options, stripemark::Format::kPng);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPng)->Unit(benchmark::kMicrosecond);

}  // namespace
