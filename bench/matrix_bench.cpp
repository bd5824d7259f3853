// The two-dimensional symbols against the linear ones, in the same run: EncodeQr of a
// 60-character URL at level M and EncodeDataMatrix of GS1 element strings, and the library's
// Encode plus Render of each, against Encode of 20 digits in Code 128 and Draw of them to BMP.
// Prints the times of each pair and their ratio after the run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "encoding/data_matrix.h"
#include "encoding/qr_code.h"
#include "stripemark/stripemark.h"

namespace {

using namespace stripemark;

constexpr char kDigits[] = "12345678901234567890";
constexpr char kUrl[] = "https://example.com/products/item?id=0123456789&lang=en#info";
static_assert(sizeof kUrl - 1 == 60);
constexpr char kGs1[] = "(01)09501101530003(17)261231(10)LOT-2026-12(21)SN0123456789";

void BM_EncodeCode128(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Encode(kDigits, {}));
}
BENCHMARK(BM_EncodeCode128)->Unit(benchmark::kMicrosecond);

void BM_DrawCode128(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Draw(kDigits, {}, {}, Format::kBmp, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DrawCode128)->Unit(benchmark::kMicrosecond);

void BM_EncodeQr(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(encoding::EncodeQr(kUrl));
}
BENCHMARK(BM_EncodeQr)->Unit(benchmark::kMicrosecond);

// The same symbol with its mask given: what the choice of the mask costs is the difference.
void BM_EncodeQrMaskGiven(benchmark::State& state) {
  const int mask = encoding::EncodeQr(kUrl).mask;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoding::EncodeQr(kUrl, {encoding::QrLevel::kM, 0, mask, false}));
  }
}
BENCHMARK(BM_EncodeQrMaskGiven)->Unit(benchmark::kMicrosecond);

void BM_EncodeDataMatrix(benchmark::State& state) {
  encoding::DmOptions options;
  options.gs1 = true;
  for (auto _ : state) benchmark::DoNotOptimize(encoding::EncodeDataMatrix(kGs1, options));
}
BENCHMARK(BM_EncodeDataMatrix)->Unit(benchmark::kMicrosecond);

// The library's way: Encode, then Render with the default options.
void BM_EncodeRenderQr(benchmark::State& state) {
  const EncodeOptions options = EncodeOptions().symbology(Symbology::kQrCode);
  for (auto _ : state) {
    const Bitmap image = Render(Encode(kUrl, options), {});
    benchmark::DoNotOptimize(image.data().data());
  }
}
BENCHMARK(BM_EncodeRenderQr)->Unit(benchmark::kMicrosecond);

void BM_EncodeRenderDataMatrix(benchmark::State& state) {
  const EncodeOptions options =
      EncodeOptions().symbology(Symbology::kDataMatrix).kind(DataKind::kGs1);
  for (auto _ : state) {
    const Bitmap image = Render(Encode(kGs1, options), RenderOptions().human_readable(false));
    benchmark::DoNotOptimize(image.data().data());
  }
}
BENCHMARK(BM_EncodeRenderDataMatrix)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stripemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_EncodeQr", "BM_EncodeCode128", "");
  reporter.PrintRatio("BM_EncodeQr", "BM_DrawCode128", "");
  reporter.PrintRatio("BM_EncodeQrMaskGiven", "BM_EncodeQr", "the mask choice's share");
  reporter.PrintRatio("BM_EncodeDataMatrix", "BM_EncodeCode128", "");
  reporter.PrintRatio("BM_EncodeDataMatrix", "BM_DrawCode128", "");
  reporter.PrintRatio("BM_EncodeRenderQr", "BM_DrawCode128", "<= 3");
  reporter.PrintRatio("BM_EncodeRenderDataMatrix", "BM_DrawCode128", "<= 3");
  benchmark::Shutdown();
}
