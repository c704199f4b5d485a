// Decoding two 512-byte sectors into the attribute list, as every refresh does.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "smart/USmart.h"

namespace {

using Sector = std::array<std::uint8_t, platform::kSmartSectorSize>;

// `occupied` slots filled, spread over the table the way drives leave gaps between attributes.
void Fill(std::size_t occupied, Sector& values, Sector& thresholds) {
  values.fill(0);
  thresholds.fill(0);
  for (std::size_t k = 0; k < 30; ++k) {
    if ((k + 1) * occupied / 30 == k * occupied / 30) {
      continue;  // a gap, evenly spread
    }
    std::uint8_t* v = values.data() + 2 + 12 * k;
    std::uint8_t* t = thresholds.data() + 2 + 12 * k;
    v[0] = static_cast<std::uint8_t>(k + 1);
    v[1] = 0x32;
    v[3] = 100;
    v[4] = 99;
    v[5] = static_cast<std::uint8_t>(k * 7);
    t[0] = v[0];
    t[1] = static_cast<std::uint8_t>(k);
  }
}

// The caller's list keeps its capacity across refreshes only if it is reused, which the monitor
// does not do (a fresh list per refresh), so both are measured.
void BM_DecodeReusedList(benchmark::State& state) {
  Sector values{};
  Sector thresholds{};
  Fill(static_cast<std::size_t>(state.range(0)), values, thresholds);
  TZibSmartArray list;
  for (auto _ : state) {
    DecodeSmartSectors(values, thresholds, list);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.counters["attributes"] = static_cast<double>(list.size());
}

void BM_DecodeFreshList(benchmark::State& state) {
  Sector values{};
  Sector thresholds{};
  Fill(static_cast<std::size_t>(state.range(0)), values, thresholds);
  std::size_t size = 0;
  for (auto _ : state) {
    TZibSmartArray list;
    DecodeSmartSectors(values, thresholds, list);
    benchmark::DoNotOptimize(list.data());
    size = list.size();
  }
  state.counters["attributes"] = static_cast<double>(size);
}

BENCHMARK(BM_DecodeReusedList)->Arg(30)->Arg(20);
BENCHMARK(BM_DecodeFreshList)->Arg(30)->Arg(20);

}  // namespace
