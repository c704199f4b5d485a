// Which attribute of a drive's table is its temperature, and what the program shows of it. One
// decision for the program's refresh and the companion tool, so the two never disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "smart/USmart.h"

/// The shown scale ends at 100 degrees, like the gauge's.
inline constexpr std::uint8_t kShownCelsiusMax = 100;

/// 194 when the list holds it anywhere; otherwise 190 (airflow temperature, which many SATA
/// SSDs give instead, with the same first raw byte); otherwise 0: the list holds no temperature.
std::uint8_t TemperatureAttributeId(const TZibSmartArray& list);

/// A raw first byte as the scale shows it: limited to 0..100.
constexpr std::uint8_t ShownCelsius(std::uint8_t raw) {
  return raw > kShownCelsiusMax ? kShownCelsiusMax : raw;
}

struct DriveTemperature {
  std::uint8_t id = 0;       // 194 or 190
  std::uint8_t raw = 0;      // RawData[0] of the element that decides
  std::uint8_t shown = 0;    // ShownCelsius(raw)
  std::size_t elements = 0;  // how many elements carry `id`; the last one decides
};

/// The temperature the program ends up showing: every element with the chosen identifier is
/// shown in turn, so the last one stays. nullopt when the list holds neither 194 nor 190.
std::optional<DriveTemperature> DecideTemperature(const TZibSmartArray& list);
