// The true-colour steps an icon is made by, each on the sizes the converter will meet: a
// logo of 1024 decoded from PNG, resampled to 256 and to 32, quantised, and the 256
// encoded as PNG. Time per call; bench/compare does not run these.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/quantise.h"
#include "core/resample.h"
#include "format/png_pixels.h"

namespace {

// A soft-edged disc on transparency with a shaded rim and a flat emblem: a logo.
gw::Picture Logo(int size) {
  gw::Picture p = gw::Picture::AlphaBitmap(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double a = std::fmin(1.0, std::fmax(0.0, (size * 0.45 - r) / (size / 128.0)));
      const auto shade = static_cast<std::uint32_t>(255 * r / size);
      const bool emblem = std::abs(dx) < size / 8.0 || std::abs(dy) < size / 8.0;
      const std::uint32_t rgb = emblem ? 0xF0C020u : (shade << 16 | 0x60u << 8 | (255 - shade));
      p.SetRawPixel(x, y, static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | rgb);
    }
  return p;
}

void BM_DecodePng(benchmark::State& state) {
  const std::vector<std::uint8_t> png = gw::EncodePng(Logo(static_cast<int>(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(gw::DecodePngPixels(gw::Bytes(png.data(), png.size())));
}

void BM_EncodePng(benchmark::State& state) {
  const gw::Picture logo = Logo(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gw::EncodePng(logo));
  state.counters["bytes"] = static_cast<double>(gw::EncodePng(logo).size());
}

void BM_Resample(benchmark::State& state, gw::ResampleFilter filter) {
  const gw::Picture logo = Logo(static_cast<int>(state.range(0)));
  const int to = static_cast<int>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(gw::Resample(logo, to, to, filter));
}

void BM_Quantise(benchmark::State& state) {
  const gw::Picture logo = Logo(static_cast<int>(state.range(0)));
  const int depth = static_cast<int>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(gw::Quantise(logo, depth));
}

}  // namespace

BENCHMARK(BM_DecodePng)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, mitchell, gw::ResampleFilter::Default)
    ->Args({1024, 256})
    ->Args({1024, 32})
    ->Args({256, 16})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, nearest, gw::ResampleFilter::Nearest)
    ->Args({1024, 256})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantise)
    ->Args({256, 8})
    ->Args({48, 8})
    ->Args({32, 4})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
