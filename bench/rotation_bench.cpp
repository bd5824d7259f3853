#include <benchmark/benchmark.h>

#include "platform/notifier.h"
#include "platform/picture_box.h"
#include "render/rotation.h"

namespace {

using namespace stripemark;

// A landscape symbol surface turned into its portrait twin, as the vertical symbol does.
void BM_RotateQuarterTurn(benchmark::State& state) {
  const auto width = static_cast<float>(state.range(0));
  const auto height = static_cast<float>(state.range(1));
  auto source = platform::MakeRef<platform::PictureBox>(0.0f, 0.0f, width * 15, height * 15);
  auto destination = platform::MakeRef<platform::PictureBox>(0.0f, 0.0f, height * 15, width * 15);
  for (int x = 0; x < state.range(0); x += 3) source->Line(x, 0, x, height, platform::kBlack);
  platform::RecordingNotifier notifier;
  for (auto _ : state) {
    render::bmp_rotate(notifier, source, destination, -1.57079637050628662109375f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_RotateQuarterTurn)->Args({300, 80})->Unit(benchmark::kMillisecond);

}  // namespace
