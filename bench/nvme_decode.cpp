// An NVMe drive's share of a refresh: its 512-byte health log decoded and its composite
// temperature dressed as the values sector the reader decodes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "formats/nvme.h"
#include "formats/temperature_sector.h"

namespace {

void BM_NvmeLogDecode(benchmark::State& state) {
  platform::nvme::HealthLogBytes log{};
  log[1] = 0x43;  // 323 K
  log[2] = 0x01;
  log[3] = 100;
  log[4] = 10;
  log[5] = 3;
  for (std::size_t i = 32; i < 192; i += 16)
    log[i] = static_cast<std::uint8_t>(i);
  for (auto _ : state) {
    benchmark::DoNotOptimize(log.data());
    const platform::nvme::HealthLog health = platform::nvme::DecodeHealthLog(log);
    const auto sector = platform::TemperatureValuesSector(
        platform::nvme::CelsiusByteFromKelvin(health.composite_kelvin));
    benchmark::DoNotOptimize(sector);
  }
}
BENCHMARK(BM_NvmeLogDecode);

}  // namespace
