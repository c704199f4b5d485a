/*
 * Settles the identifier over the whole list first and only then collects readings, so a 190
 * standing ahead of a 194 is never picked.
 */
#include "smart/drive_temperature.h"

#include <algorithm>

std::uint8_t TemperatureAttributeId(const TZibSmartArray& list) {
  const auto has = [&list](std::uint8_t id) {
    return std::any_of(list.begin(), list.end(),
                       [id](const TSmartAttribute& a) { return a.Id == id; });
  };
  if (has(194)) {
    return 194;
  }
  return has(190) ? 190 : 0;
}

std::optional<DriveTemperature> DecideTemperature(const TZibSmartArray& list) {
  const std::uint8_t id = TemperatureAttributeId(list);
  if (id == 0) {
    return std::nullopt;
  }
  DriveTemperature decided;
  decided.id = id;
  for (const TSmartAttribute& attribute : list) {
    if (attribute.Id != id) {
      continue;
    }
    // Overwritten on each match: first bytes 38 and then 120 leave raw 120, elements 2 and shown
    // 100.
    decided.raw = attribute.RawData[0];
    ++decided.elements;
  }
  decided.shown = ShownCelsius(decided.raw);
  return decided;
}
