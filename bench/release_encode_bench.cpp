// Code 128's Encode, through the typed library's public header alone, so that the same source
// builds against this tree and against an earlier release (bench/compare_release.sh builds it
// against both and prints the ratios): a 40-character text of letters, digits, punctuation and
// spaces whose shortest symbol changes code set five times, 20 digits, and GS1 element strings.
#include <benchmark/benchmark.h>

#include "stripemark/stripemark.h"

namespace {

using namespace stripemark;

constexpr char kText[] = "Order 12345678 / Shelf b-7: keep dry! OK";
static_assert(sizeof kText - 1 == 40);
constexpr char kDigits[] = "12345678901234567890";
constexpr char kGs1[] = "(01)09506000134352(10)ABC123(17)261231(3103)000195";

Symbol EncodeAs(const char* data, DataKind kind) {
#if STRIPEMARK_VERSION_MAJOR >= 3
  return Encode(data, EncodeOptions().kind(kind));
#else
  return Encode(data, kind);
#endif
}

void EncodeLoop(benchmark::State& state, const char* data, DataKind kind) {
  for (auto _ : state) {
    const Symbol symbol = EncodeAs(data, kind);
    benchmark::DoNotOptimize(&symbol);
  }
}
void BM_EncodeText40(benchmark::State& state) {
  EncodeLoop(state, kText, DataKind::kText);
}
void BM_EncodeDigits20(benchmark::State& state) {
  EncodeLoop(state, kDigits, DataKind::kDigits);
}
void BM_EncodeGs1(benchmark::State& state) {
  EncodeLoop(state, kGs1, DataKind::kGs1);
}
BENCHMARK(BM_EncodeText40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeDigits20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeGs1)->Unit(benchmark::kMicrosecond);

}  // namespace
