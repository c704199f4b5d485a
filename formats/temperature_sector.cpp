/*
 * Places a one-byte Celsius reading in slot 0 of otherwise zeroed SMART sectors, and scans a
 * sector's slots for a temperature id. The text parser yields the same kind of byte, so its result
 * can go straight into the values sector. The functions share only the table layout below and keep
 * no state.
 */
#include "formats/temperature_sector.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

constexpr std::size_t kTableOffset = 2;
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kSlotCount = 30;
constexpr std::size_t kRawOffset = 5;
constexpr std::size_t kThresholdOffset = 1;

}  // namespace

SmartSector TemperatureValuesSector(std::uint8_t celsius) {
  SmartSector sector{};
  sector[kTableOffset] = kTemperatureAttribute;
  sector[kTableOffset + kRawOffset] = celsius;
  return sector;
}

SmartSector TemperatureThresholdsSector() {
  SmartSector sector{};
  sector[kTableOffset] = kTemperatureAttribute;
  sector[kTableOffset + kThresholdOffset] = 0;
  return sector;
}

bool SectorHasTemperature(std::span<const std::uint8_t, kSmartSectorSize> values) {
  // A zero id does not end the scan; the last id read is at byte 2 + 12 * 29 = 350.
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    const std::uint8_t id = values[kTableOffset + kEntrySize * k];
    if (id == kTemperatureAttribute || id == kAirflowTemperatureAttribute) {
      return true;
    }
  }
  return false;
}

std::optional<std::uint8_t> CelsiusByteFromMillidegrees(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) {
    text.remove_prefix(1);
  }
  // Eleven digits hold every reading a sensor can give (the kernel's value is an int).
  if (text.empty() || text.size() > 11 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long millidegrees = 0;
  for (const char c : text) {
    millidegrees = millidegrees * 10 + (c - '0');
  }
  // Tested after the digit check, so "-x" is refused while "-400" gives 0.
  if (negative) {
    return std::uint8_t{0};
  }
  // Halves round up: 45499 gives 45, 45500 gives 46.
  const long long degrees = (millidegrees + 500) / 1000;
  // Capped before narrowing, or 256 would wrap to 0.
  return static_cast<std::uint8_t>(std::min<long long>(degrees, 255));
}

}  // namespace platform
