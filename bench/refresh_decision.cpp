// The decisions of one refresh on a drive's full 30-attribute table, with and without the
// health judgement and the warnings step, side by side in one run so the difference is
// measured on the same machine at the same moment. The drive's reading itself is left out:
// it is the same system call either way.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "monitor/alerts.h"
#include "monitor/reading_state.h"
#include "monitor/temperature.h"
#include "smart/USmart.h"
#include "smart/drive_temperature.h"

namespace {

using Sector = std::array<std::uint8_t, platform::kSmartSectorSize>;

// A SATA disk's usual identifiers, the temperature and the sector counts among them; every third
// attribute pre-failure with a threshold it is well above, as on a healthy disk.
constexpr std::array<std::uint8_t, 30> kIds = {1,   2,   3,   4,   5,   7,   8,   9,   10,  12,
                                               183, 184, 187, 188, 189, 190, 191, 192, 193, 194,
                                               195, 196, 197, 198, 199, 200, 240, 241, 242, 254};

TZibSmartArray FullTable() {
  Sector values{};
  Sector thresholds{};
  for (std::size_t k = 0; k < kIds.size(); ++k) {
    std::uint8_t* v = values.data() + 2 + 12 * k;
    std::uint8_t* t = thresholds.data() + 2 + 12 * k;
    v[0] = kIds[k];
    v[1] = k % 3 == 0 ? 0x33 : 0x32;
    v[3] = 100;
    v[4] = 99;
    v[5] = kIds[k] == 194 ? 41 : static_cast<std::uint8_t>(k);
    t[0] = kIds[k];
    t[1] = k % 3 == 0 ? 10 : 0;
  }
  TZibSmartArray list;
  DecodeSmartSectors(values, thresholds, list);
  return list;
}

platform::AnswerReport AtaReport() {
  platform::AnswerReport report;
  report.source = platform::AnswerSource::kAtaSmart;
  report.failing = false;  // the drive's RETURN STATUS: fine
  return report;
}

// What the refresh handler decides today: the reading's state, then the shown temperature, its
// tray picture and its tip.
std::string Decide(const TZibSmartArray& list, const platform::AnswerReport& report,
                   ReadingState& state, std::optional<float>& shown) {
  const ReadingStep step = NextReading(state, OutcomeOf(list, report), ClockTime{12, 0}, "Varnok");
  state = step.state;
  std::string tip;
  const std::uint8_t id = TemperatureAttributeId(list);
  for (const TSmartAttribute& attribute : list) {
    if (attribute.Id != id) {
      continue;
    }
    const auto t = static_cast<float>(ShownCelsius(attribute.RawData[0]));
    benchmark::DoNotOptimize(TrayImageIndex(ClassifyTemperature(t)));
    tip = TemperatureTip(t);
    shown = t;
  }
  return tip;
}

void BM_RefreshDecisions(benchmark::State& bench) {
  const TZibSmartArray list = FullTable();
  const platform::AnswerReport report = AtaReport();
  ReadingState state;
  for (auto _ : bench) {
    std::optional<float> shown;
    std::string tip = Decide(list, report, state, shown);
    benchmark::DoNotOptimize(tip.data());
    benchmark::DoNotOptimize(shown);
  }
}

void BM_RefreshDecisionsWithHealth(benchmark::State& bench) {
  const TZibSmartArray list = FullTable();
  const platform::AnswerReport report = AtaReport();
  ReadingState state;
  TAlerts alerts;
  for (auto _ : bench) {
    alerts.Judge(RefreshHealth(list, report));
    std::optional<float> shown;
    std::string tip = Decide(list, report, state, shown) + alerts.TipNote();
    const std::vector<TAlert> due = alerts.Take(shown);
    benchmark::DoNotOptimize(tip.data());
    benchmark::DoNotOptimize(due.data());
  }
}

BENCHMARK(BM_RefreshDecisions);
BENCHMARK(BM_RefreshDecisionsWithHealth);

}  // namespace
