// The storage queries Windows answers on a disk opened with no access rights at all (their
// control codes are FILE_ANY_ACCESS): the temperature property (StorageDeviceTemperatureProperty)
// and the adapter's copy of the NVMe health log request, built as plain bytes; and the decode of
// the temperature property's answer, STORAGE_TEMPERATURE_DATA_DESCRIPTOR. The backend checks
// these numbers against the system's headers where they declare them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/nvme.h"
#include "formats/storage_device.h"

namespace platform::storage {

inline constexpr std::uint32_t kIoctlStorageQueryProperty = 0x002D1400;
inline constexpr std::uint32_t kStorageAdapterProtocolSpecificProperty = 49;
inline constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
inline constexpr std::uint32_t kStorageDeviceTemperatureProperty = 52;

/// STORAGE_PROPERTY_QUERY for the device's temperatures: PropertyId 52, PropertyStandardQuery.
PropertyQueryBytes TemperaturePropertyQuery();

/// The NVMe health log request of nvme::HealthLogStorageQuery() addressed to the adapter
/// (StorageAdapterProtocolSpecificProperty) instead of the device: the controller-wide log.
nvme::StorageQueryBytes AdapterHealthLogStorageQuery();

// STORAGE_TEMPERATURE_DATA_DESCRIPTOR: Version, Size (DWORDs), CriticalTemperature,
// WarningTemperature (SHORT, Celsius), InfoCount (WORD), reserved up to byte 24, then InfoCount
// STORAGE_TEMPERATURE_INFO entries of 16 bytes: Index (WORD), Temperature, OverThreshold,
// UnderThreshold (SHORT, Celsius), three BOOLEANs, reserved.
inline constexpr std::size_t kTemperatureVersionOffset = 0;
inline constexpr std::size_t kTemperatureSizeOffset = 4;
inline constexpr std::size_t kTemperatureCriticalOffset = 8;
inline constexpr std::size_t kTemperatureWarningOffset = 10;
inline constexpr std::size_t kTemperatureInfoCountOffset = 12;
inline constexpr std::size_t kTemperatureInfoOffset = 24;
inline constexpr std::size_t kTemperatureInfoSize = 16;
inline constexpr std::size_t kTemperatureInfoIndexOffset = 0;
inline constexpr std::size_t kTemperatureInfoTemperatureOffset = 2;
inline constexpr std::size_t kTemperatureInfoOverThresholdOffset = 4;
inline constexpr std::size_t kTemperatureInfoUnderThresholdOffset = 6;
// Room for the header and 30 sensors: more than any disk reports.
inline constexpr std::size_t kTemperatureAnswerSize =
    kTemperatureInfoOffset + 30 * kTemperatureInfoSize;

// The readings a disk can have; outside them a sensor reports a placeholder (-273 for "none",
// 32767 for "not implemented") or garbage, never a temperature.
inline constexpr int kLowestPlausibleCelsius = -60;
inline constexpr int kHighestPlausibleCelsius = 200;

/// Why an answer holds no temperature.
enum class TemperatureProblem {
  kNone,
  kTooShort,            // fewer bytes than the fixed part
  kSizeTooSmall,        // Size smaller than the fixed part
  kSizePastAnswer,      // Size runs past the bytes returned
  kNoEntries,           // InfoCount 0
  kEntriesPastSize,     // InfoCount entries run past Size
  kNoPlausibleReading,  // every entry's temperature is a placeholder or garbage
};

struct TemperatureDescriptor {
  TemperatureProblem problem = TemperatureProblem::kNone;
  int celsius = 0;          // kNone: the reading taken (index 0 first, else the first)
  std::uint16_t index = 0;  // kNone: the entry it came from
  int critical = 0;         // CriticalTemperature
  int warning = 0;          // WarningTemperature
  std::uint16_t info_count = 0;
  int implausible = 0;  // kNoPlausibleReading: the first entry's temperature
};

/// The temperature from the driver's answer (`answer`: the bytes it reported returned). Reads
/// nothing outside `answer`, nor past Size.
TemperatureDescriptor DecodeTemperatureDescriptor(std::span<const std::uint8_t> answer);

/// Why there is no reading, for people; empty for kNone.
std::string TemperatureProblemText(const TemperatureDescriptor& descriptor);

/// Whole degrees as the reader's one byte carries them: 0 below 0 °C, 255 above 255 °C.
std::uint8_t CelsiusByte(int celsius);

}  // namespace platform::storage
