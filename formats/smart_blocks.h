// The Windows SMART control blocks, byte for byte: the request block the reader sends and the
// answer block with one data sector. Every drive backend speaks them, so the reader is written
// once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

}  // namespace platform
