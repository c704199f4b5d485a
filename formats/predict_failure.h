// IOCTL_STORAGE_PREDICT_FAILURE's answer, STORAGE_PREDICT_FAILURE: a DWORD PredictFailure, then
// 512 vendor-specific bytes. For an ATA disk the disk class driver fills them with the drive's
// SMART READ DATA sector, the same attribute table SMART_RCV_DRIVE_DATA returns, so the reader's
// decode of a values sector reads it unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/temperature_sector.h"

namespace platform::storage {

inline constexpr std::uint32_t kIoctlStoragePredictFailure = 0x002D1100;
inline constexpr std::size_t kPredictFailureFlagOffset = 0;
inline constexpr std::size_t kPredictFailureDataOffset = 4;
inline constexpr std::size_t kPredictFailureSize = kPredictFailureDataOffset + kSmartSectorSize;
using PredictFailureBytes = std::array<std::uint8_t, kPredictFailureSize>;

struct PredictFailure {
  bool predicting = false;  // the drive predicts its own failure
  SmartSector sector{};     // the vendor-specific bytes: for ATA, the attribute table
};

/// The structure from the driver's answer (`answer`: the bytes it reported returned); nullopt
/// when fewer than its 516 bytes came back.
std::optional<PredictFailure> DecodePredictFailure(std::span<const std::uint8_t> answer);

}  // namespace platform::storage
