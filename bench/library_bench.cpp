// The typed library against the control: a labelled 20-digit symbol with two-pixel modules drawn
// to BMP bytes by Draw, against drawing and exporting it through the control by member name; Draw
// with a quarter turn against the unturned Draw; Draw to PNG and to SVG against Draw to BMP; the
// same digits with the leading-zero policy and a 40-character text against Draw of the digits.
// Prints the times of each pair and their ratio after the run, and the size of each file
// (counter "bytes").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "control/pic_box.h"
#include "runtime/automation.h"
#include "runtime/notifier.h"
#include "stripemark/stripemark.h"
#include "support/stripemark_args.h"

namespace {

using namespace stripemark;
using platform::Boolean;
using platform::MemberKind;

constexpr char kDigits[] = "12345678901234567890";

void BM_ControlDrawAndExport(benchmark::State& state) {
  auto notifier = std::make_shared<platform::RecordingNotifier>();
  const platform::Ref<platform::Object> box = platform::MakeRef<control::PicBox>(notifier);
  platform::CallByName(box, u"PicBoxScaleMode", MemberKind::kMethod, {int16_t{3}});
  platform::CallByName(box, u"PicBoxAutoRedraw", MemberKind::kMethod, {Boolean{platform::kTrue}});
  platform::CallByName(box, u"PicBoxHeight", MemberKind::kMethod, {int32_t{80 * 15}});
  platform::CallByName(box, u"PicBoxWidth", MemberKind::kMethod, {int32_t{500 * 15}});
  const std::string path = "/tmp/library_bench." + std::to_string(getpid()) + ".bmp";
  const std::u16string path16(path.begin(), path.end());
  const testing_support::StripemarkArgs symbol{.digits = u"12345678901234567890",
                                               .begin_x = 20,
                                               .begin_y = 0,
                                               .bar_height = 50,
                                               .module_width = 2,
                                               .font_size = 10,
                                               .height_factor = 15.0 * 68 / 50};
  for (auto _ : state) {
    platform::CallByName(box, u"PicBoxBackColor", MemberKind::kMethod, {int32_t{0xFFFFFF}});
    const platform::Variant drawn = symbol.CallByName(box, u"PicBoxMakeStripemark", box);
    const platform::Variant saved = platform::CallByName(box, u"PicBoxSaveBitmapHorizontal",
                                                         MemberKind::kMethod, {box, path16});
    if (platform::ToBoolean(drawn) != platform::kTrue ||
        platform::ToBoolean(saved) != platform::kTrue) {
      state.SkipWithError("the control reported a failure");
      break;
    }
  }
  unlink(path.c_str());
}
BENCHMARK(BM_ControlDrawAndExport)->Unit(benchmark::kMicrosecond);

void DrawWith(benchmark::State& state, Rotation rotation, Format format) {
  RenderOptions options;
  options.rotation(rotation);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Draw(kDigits, {}, options, format, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
void BM_Draw(benchmark::State& state) {
  DrawWith(state, Rotation::k0, Format::kBmp);
}
void BM_DrawTurned(benchmark::State& state) {
  DrawWith(state, Rotation::k90, Format::kBmp);
}
void BM_DrawPng(benchmark::State& state) {
  DrawWith(state, Rotation::k0, Format::kPng);
}
void BM_DrawSvg(benchmark::State& state) {
  DrawWith(state, Rotation::k0, Format::kSvg);
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSvg)->Unit(benchmark::kMicrosecond);

// The same digits with the control's leading-zero policy (the files of the control's encoding),
// and a 40-character text of letters, digits, punctuation and spaces, whose shortest symbol
// changes code set five times.
constexpr char kText[] = "Order 12345678 / Shelf b-7: keep dry! OK";
static_assert(sizeof kText - 1 == 40);

void DrawData(benchmark::State& state, const char* data, DataKind kind, OddDigits odd) {
  const EncodeOptions encoding = EncodeOptions().kind(kind).odd(odd);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Draw(data, encoding, {}, Format::kBmp, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_DrawLeadingZeroPolicy(benchmark::State& state) {
  DrawData(state, kDigits, DataKind::kDigits, OddDigits::kLeadingZero);
}
void BM_DrawText40(benchmark::State& state) {
  DrawData(state, kText, DataKind::kText, OddDigits::kExact);
}
BENCHMARK(BM_DrawLeadingZeroPolicy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText40)->Unit(benchmark::kMicrosecond);

// The text's symbol is some three and a half times as wide as the digits', and drawing takes time
// with the width; what the shortest-symbol encoder itself adds is Draw less the drawing of the
// symbol encoded beforehand.
void BM_DrawText40Encoded(benchmark::State& state) {
  const Symbol symbol = Encode(kText, EncodeOptions().kind(DataKind::kText));
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out = ToBmp(Render(symbol, {}));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DrawText40Encoded)->Unit(benchmark::kMicrosecond);

// The retail and case symbols drawn the same way: EAN-13 (its guard bars reaching lower and its
// digits in OCR-B, a run each) and ITF-14 (its bearer frame), against Draw of the 20 digits.
void DrawSymbology(benchmark::State& state, const char* data, Symbology symbology) {
  const EncodeOptions encoding = EncodeOptions().symbology(symbology);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Draw(data, encoding, {}, Format::kBmp, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
void BM_DrawEan13(benchmark::State& state) {
  DrawSymbology(state, "400638133393", Symbology::kEan13);
}
void BM_DrawItf14(benchmark::State& state) {
  DrawSymbology(state, "1540014128876", Symbology::kItf14);
}
BENCHMARK(BM_DrawEan13)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawItf14)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stripemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_Draw", "BM_ControlDrawAndExport", "<= 0.1");
  reporter.PrintRatio("BM_DrawTurned", "BM_Draw", "<= 1.5");
  reporter.PrintRatio("BM_DrawPng", "BM_Draw", "<= 1.3");
  reporter.PrintRatio("BM_Draw", "BM_DrawLeadingZeroPolicy", "<= 1.05");
  reporter.PrintRatio("BM_DrawText40", "BM_Draw", "<= 1.2");
  reporter.PrintRatio("BM_DrawText40", "BM_DrawText40Encoded", "the encoder's share");
  reporter.PrintRatio("BM_DrawEan13", "BM_Draw", "<= 1");
  reporter.PrintRatio("BM_DrawItf14", "BM_Draw", "<= 1");
  benchmark::Shutdown();
}
