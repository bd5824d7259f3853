// The printer formats against the PNG file: a labelled 20-digit symbol with two-pixel modules
// drawn by Draw as PNG, PDF, EPS and ZPL bytes, and a label sheet's cost a label. Prints the
// ratios to the PNG Draw after the run.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ratio_reporter.h"
#include "stripemark/stripemark.h"

namespace {

using namespace stripemark;

constexpr char kDigits[] = "12345678901234567890";

void DrawAs(benchmark::State& state, Format format, bool label = true) {
  RenderOptions options;
  options.human_readable(label);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Draw(kDigits, {}, options, format, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_DrawPng(benchmark::State& state) {
  DrawAs(state, Format::kPng);
}
void BM_DrawPdf(benchmark::State& state) {
  DrawAs(state, Format::kPdf);
}
// The same without the label: what the embedded face costs.
void BM_DrawPdfBare(benchmark::State& state) {
  DrawAs(state, Format::kPdf, false);
}
void BM_DrawEps(benchmark::State& state) {
  DrawAs(state, Format::kEps);
}
void BM_DrawZpl(benchmark::State& state) {
  DrawAs(state, Format::kZpl);
}
BENCHMARK(BM_DrawPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPdf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPdfBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawEps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawZpl)->Unit(benchmark::kMicrosecond);

// One label more on a sheet of A4 pages, 2 x 8 labels a page, the bytes thrown away.
void BM_SheetLabel(benchmark::State& state) {
  Sheet sheet;
  sheet.columns = 2;
  sheet.rows = 8;
  std::size_t bytes = 0;
  SheetWriter writer(sheet, RenderOptions(),
                     [&bytes](std::span<const std::uint8_t> piece) { bytes += piece.size(); });
  for (auto _ : state) writer.Add(Encode(kDigits));
  writer.Finish();
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_SheetLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stripemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_DrawPdf", "BM_DrawPng", "<= 2");
  reporter.PrintRatio("BM_DrawPdfBare", "BM_DrawPng", "");
  reporter.PrintRatio("BM_DrawEps", "BM_DrawPng", "");
  reporter.PrintRatio("BM_DrawZpl", "BM_DrawPng", "");
  reporter.PrintRatio("BM_SheetLabel", "BM_DrawPng", "");
  benchmark::Shutdown();
}
