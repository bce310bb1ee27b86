// vorline-prep's tone stage alone: the four tones placed on a 320 x 200 picture of levels
// (a shaded disc, a gradient sky, a textured ground), for each way of placing them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bands.h"
#include "tone_placement.h"

namespace {

namespace prep = vorline::prep;

std::vector<float> scene(prep::Size size) {
  std::vector<float> levels;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const double disc = std::hypot(x - 200.0, y - 80.0) < 50.0 ? 0.3 * (1.0 - y / 200.0) : 0.0;
      const double ground = y > 120 ? 0.1 * std::sin(x / 3.0) * std::cos(y / 4.0) : 0.0;
      levels.push_back(static_cast<float>(0.2 + 0.4 * y / size.height + disc + ground));
    }
  }
  return levels;
}

void place(benchmark::State& state, prep::ToneMethod method) {
  const prep::Size size{320, 200};
  const std::vector<float> original = scene(size);
  const std::array<double, 4> ink = prep::tone_ink(prep::BandOrder::kInk);
  for (auto _ : state) {
    std::vector<float> levels = original;
    prep::place_tones(levels, size, method, ink);
    benchmark::DoNotOptimize(levels.data());
  }
}

void BM_PlaceTonesLocal(benchmark::State& state) { place(state, prep::ToneMethod::kLocal); }
void BM_PlaceTonesGlobal(benchmark::State& state) { place(state, prep::ToneMethod::kGlobal); }
BENCHMARK(BM_PlaceTonesLocal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceTonesGlobal)->Unit(benchmark::kMillisecond);

}  // namespace
