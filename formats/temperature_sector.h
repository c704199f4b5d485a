// A temperature from somewhere other than the drive's own attribute table (an NVMe health log, a
// kernel sensor), dressed as the SMART sectors the reader decodes: one attribute 194 whose first
// raw byte is the temperature in whole degrees Celsius, every other byte zero. The reader and the
// units then work unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/smart_blocks.h"

namespace platform {

using SmartSector = std::array<std::uint8_t, kSmartSectorSize>;

inline constexpr std::uint8_t kTemperatureAttribute = 194;
inline constexpr std::uint8_t kAirflowTemperatureAttribute = 190;

/// The values sector: slot 0 holds attribute 194 with `celsius` as raw byte 0.
SmartSector TemperatureValuesSector(std::uint8_t celsius);

/// The thresholds sector that goes with it: slot 0 names 194 with threshold 0, so the reader's
/// one element carries threshold 0 as for a drive that sets none.
SmartSector TemperatureThresholdsSector();

/// True when a values sector lists attribute 194 or 190, i.e. the program can show a reading.
bool SectorHasTemperature(std::span<const std::uint8_t, kSmartSectorSize> values);

/// A kernel sensor's reading (hwmon temp*_input: millidegrees Celsius in decimal, a newline
/// after it) as whole degrees, rounded to nearest, 0 below 0 °C and 255 above 255 °C; nullopt
/// for text that is not such a number.
std::optional<std::uint8_t> CelsiusByteFromMillidegrees(std::string_view text);

}  // namespace platform
