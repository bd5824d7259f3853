#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "control/encoder.h"
#include "encoding/code_table.h"
#include "encoding/digital_link.h"
#include "encoding/gs1.h"
#include "runtime/notifier.h"

namespace {

using namespace stripemark;

void BM_Encode(benchmark::State& state) {
  encoding::CodeTable table;
  encoding::InitCodeTables(table);
  platform::RecordingNotifier notifier;
  std::u16string digits;
  for (int64_t i = 0; i < state.range(0); ++i)
    digits += static_cast<char16_t>(u'0' + (i * 7 + 3) % 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(control::GetCodeStringEAN128C(table, digits, notifier));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Encode)->Arg(20)->Arg(330);

void BM_InitCodeTables(benchmark::State& state) {
  encoding::CodeTable table;
  for (auto _ : state) {
    encoding::InitCodeTables(table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_InitCodeTables);

// GS1 element strings to a Digital Link URI, against the reading and checking of the same element
// strings, which the conversion begins with: what the URI itself adds (the keys, the order of
// the qualifiers, the percent-encoding).
constexpr char kElementStrings[] =
    "(01)09506000134352(17)261231(10)ABC/123(21)12345(3103)000195(422)250";

void BM_ReadGs1(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoding::ReadGs1(kElementStrings, encoding::kNoGs1CharacterLimit));
  }
}
BENCHMARK(BM_ReadGs1);

void BM_Gs1ToDigitalLink(benchmark::State& state) {
  for (auto _ : state) {
    const encoding::DigitalLink link = encoding::ToDigitalLink(kElementStrings);
    if (!link.error.empty()) {
      state.SkipWithError(link.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(link.uri.data());
  }
}
BENCHMARK(BM_Gs1ToDigitalLink);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stripemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_Gs1ToDigitalLink", "BM_ReadGs1", "<= 2");
  benchmark::Shutdown();
}
