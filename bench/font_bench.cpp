// Text of many distinct characters the face has no glyph for, against the same number of one such
// character repeated (the baseline, measured in the same run): all of them share one rendering,
// so the ratio stays near 1. And a long text at a large size on a small surface, where only the
// glyphs that reach the surface are rendered.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/font.h"
#include "platform/raster.h"

namespace {

using namespace stripemark;

std::u16string Missing(bool distinct) {
  std::u16string text;
  for (char32_t c = 0xF0000; c < 0xF0000 + 40000; ++c) {
    const char32_t shown = distinct ? c : 0xF0000;
    text += static_cast<char16_t>(0xD800 + ((shown - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((shown - 0x10000) & 0x3FF));
  }
  return text;
}

void BM_OneMissingGlyphRepeatedBaseline(benchmark::State& state) {
  const std::u16string text = Missing(false);
  platform::Raster raster(16, 24, platform::kWhite);
  for (auto _ : state) platform::DrawText(raster, 0, 0, text, 2160, false, platform::kBlack);
}
BENCHMARK(BM_OneMissingGlyphRepeatedBaseline)->Unit(benchmark::kMillisecond);

void BM_DistinctMissingGlyphs(benchmark::State& state) {
  const std::u16string text = Missing(true);
  platform::Raster raster(16, 24, platform::kWhite);
  for (auto _ : state) platform::DrawText(raster, 0, 0, text, 2160, false, platform::kBlack);
}
BENCHMARK(BM_DistinctMissingGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
