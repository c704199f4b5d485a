// The gauge's layout for one paint: the monitor window's gauge, and the component's default
// three-quarter dial at a larger size with more ticks and decimals.
#include <benchmark/benchmark.h>

#include <string>

#include "gauge_geometry.h"

namespace {

TSize Font12(const std::string& text) {
  return {7 * static_cast<int>(text.size()), 12};
}

gauge::GaugeSettings WindowSettings() {
  gauge::GaugeSettings s;
  s.AngularRange = 180;
  s.TickCount = 6;
  s.ShowTicksScale = true;
  s.TickDigits = 0;
  s.TickColor = clNavy;
  s.LowZoneValue = 30;
  s.HighZoneValue = 70;
  s.LowZoneColor = clAqua;
  s.OKZoneColor = clLime;
  s.TransparentZones = false;
  s.KnobSize = 10;
  s.NeedleWidth = 2;
  s.ValueDigits = 0;
  s.ValueVertAdj = -20;
  s.Caption.clear();
  return s;
}

void BM_WindowGaugeLayout(benchmark::State& state) {
  const gauge::GaugeSettings s = WindowSettings();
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
