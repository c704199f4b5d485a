// The Windows SMART control blocks, byte for byte: the request block the reader sends and the
// answer block with one data sector. Every drive backend speaks them, so the reader is written
// once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// SENDCMDINPARAMS, packed, with its one-byte bBuffer.
inline constexpr std::size_t kSmartInBlockSize = 33;
inline constexpr std::size_t kInBufferSizeOffset = 0;  // 32-bit little-endian
inline constexpr std::size_t kInFeaturesOffset = 4;
inline constexpr std::size_t kInSectorCountOffset = 5;
inline constexpr std::size_t kInSectorNumberOffset = 6;
inline constexpr std::size_t kInCylLowOffset = 7;
inline constexpr std::size_t kInCylHighOffset = 8;
inline constexpr std::size_t kInDriveHeadOffset = 9;
inline constexpr std::size_t kInCommandOffset = 10;
inline constexpr std::size_t kInDriveNumberOffset = 12;

// SENDCMDOUTPARAMS followed by one data sector.
inline constexpr std::size_t kSmartSectorSize = 512;
inline constexpr std::size_t kOutDataOffset = 16;
inline constexpr std::size_t kSmartOutBlockSize = kOutDataOffset + kSmartSectorSize;
static_assert(kSmartOutBlockSize == 528);

using SmartInBlock = std::array<std::uint8_t, kSmartInBlockSize>;
using SmartOutBlock = std::array<std::uint8_t, kSmartOutBlockSize>;

// ATA register values of the SMART feature set.
inline constexpr std::uint8_t kSmartCmd = 0xB0;
inline constexpr std::uint8_t kSmartCylLow = 0x4F;
inline constexpr std::uint8_t kSmartCylHi = 0xC2;
inline constexpr std::uint8_t kReadAttributes = 0xD0;
inline constexpr std::uint8_t kReadThresholds = 0xD1;
inline constexpr std::uint8_t kReturnStatus = 0xDA;

// SMART RETURN STATUS answers in the cylinder registers: the signature as sent when every
// attribute is within its threshold, these two when one is not.
inline constexpr std::uint8_t kSmartCylLowFailing = 0xF4;
inline constexpr std::uint8_t kSmartCylHiFailing = 0x2C;

/// The drive's verdict from the cylinder registers RETURN STATUS left: true when it says a
/// threshold is exceeded, false when it returned the signature, nullopt for anything else (a
/// bridge that passed the command on but not the registers back).
constexpr std::optional<bool> DecodeSmartStatus(std::uint8_t cyl_low, std::uint8_t cyl_high) {
  if (cyl_low == kSmartCylLowFailing && cyl_high == kSmartCylHiFailing) {
    return true;
  }
  if (cyl_low == kSmartCylLow && cyl_high == kSmartCylHi) {
    return false;
  }
  return std::nullopt;
}

/// The SMART_SEND_DRIVE_COMMAND request for RETURN STATUS: no data travels either way, so the
/// buffer size and the sector registers are zero; the drive and its IDE position are the values
/// request's.
constexpr SmartInBlock ReturnStatusInBlock(std::uint8_t drive_head, std::uint8_t drive_number) {
  SmartInBlock in{};
  in[kInFeaturesOffset] = kReturnStatus;
  in[kInCylLowOffset] = kSmartCylLow;
  in[kInCylHighOffset] = kSmartCylHi;
  in[kInDriveHeadOffset] = drive_head;
  in[kInCommandOffset] = kSmartCmd;
  in[kInDriveNumberOffset] = drive_number;
  return in;
}

// Its answer: SENDCMDOUTPARAMS whose bBuffer holds the IDEREGS the drive returned.
inline constexpr std::size_t kStatusRegsSize = 8;
inline constexpr std::size_t kStatusOutBlockSize = kOutDataOffset + kStatusRegsSize;
inline constexpr std::size_t kRegsCylLowOffset = 3;
inline constexpr std::size_t kRegsCylHighOffset = 4;
using StatusOutBlock = std::array<std::uint8_t, kStatusOutBlockSize>;

/// The verdict in a RETURN STATUS answer of which the driver wrote `answer`; nullopt when it
/// wrote too little to hold the registers, or they carry no verdict.
constexpr std::optional<bool> DecodeStatusOutBlock(std::span<const std::uint8_t> answer) {
  if (answer.size() < kStatusOutBlockSize) {
    return std::nullopt;
  }
  return DecodeSmartStatus(answer[kOutDataOffset + kRegsCylLowOffset],
                           answer[kOutDataOffset + kRegsCylHighOffset]);
}

}  // namespace platform
