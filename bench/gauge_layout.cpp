// The gauge's layout for one paint: the monitor window's gauge, and the component's default
// three-quarter dial at a larger size with more ticks and decimals.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/gauge/gauge_test_support.h"
#include "vcl/gauge_geometry.h"

namespace {

using gauge_test::Font12;

void BM_WindowGaugeLayout(benchmark::State& state) {
  const gauge::GaugeSettings s = gauge_test::WindowSettings();
  double v = 0;
  for (auto _ : state) {
    gauge::GaugeLayout l = gauge::ComputeGaugeLayout(s, 100, 65, v, Font12);
    benchmark::DoNotOptimize(l);
    v = v >= 100 ? 0 : v + 1;
  }
}
BENCHMARK(BM_WindowGaugeLayout);

void BM_DefaultDialLayout(benchmark::State& state) {
  gauge::GaugeSettings s;
  s.ShowTicksScale = true;
  s.TickCount = 21;
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    gauge::GaugeLayout l = gauge::ComputeGaugeLayout(s, size, size * 2 / 3, 63.25, Font12);
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_DefaultDialLayout)->Arg(150)->Arg(600);

void BM_FormatGaugeNumber(benchmark::State& state) {
  double v = 0;
  for (auto _ : state) {
    std::string text = gauge::FormatGaugeNumber(v, 7, 2);
    benchmark::DoNotOptimize(text);
    v += 0.37;
  }
}
BENCHMARK(BM_FormatGaugeNumber);

}  // namespace
