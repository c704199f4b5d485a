// NVMe SMART / Health Information log (log page 02h): the requests that fetch it on each system,
// built as plain bytes, and its decode. No system calls here; the backends copy these bytes into
// the system's own structures, whose layout they check against these offsets at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::nvme {

inline constexpr std::size_t kHealthLogSize = 512;
using HealthLogBytes = std::array<std::uint8_t, kHealthLogSize>;

inline constexpr std::uint8_t kAdminGetLogPage = 0x02;
inline constexpr std::uint8_t kLogSmartHealth = 0x02;
// The controller-wide log: every namespace together.
inline constexpr std::uint32_t kAllNamespaces = 0xFFFFFFFF;

// Linux: struct nvme_admin_cmd of <linux/nvme_ioctl.h>, for NVME_IOCTL_ADMIN_CMD.
inline constexpr std::size_t kAdminCmdSize = 72;
inline constexpr std::size_t kAdminOpcodeOffset = 0;
inline constexpr std::size_t kAdminNsidOffset = 4;
inline constexpr std::size_t kAdminAddrOffset = 24;  // 64-bit user address of the data buffer
inline constexpr std::size_t kAdminDataLenOffset = 36;
inline constexpr std::size_t kAdminCdw10Offset = 40;
inline constexpr std::size_t kAdminTimeoutOffset = 64;
inline constexpr std::size_t kAdminResultOffset = 68;
using AdminCmdBytes = std::array<std::uint8_t, kAdminCmdSize>;

/// Get Log Page for the whole 512-byte health log of all namespaces, bounded by `timeout_ms`.
/// The data address stays zero: only the caller knows where its buffer lives.
AdminCmdBytes HealthLogAdminCmd(std::uint32_t timeout_ms);

// Windows: IOCTL_STORAGE_QUERY_PROPERTY with STORAGE_PROPERTY_QUERY, whose AdditionalParameters
// hold STORAGE_PROTOCOL_SPECIFIC_DATA, followed by room for the log. The driver answers in the
// same buffer: STORAGE_PROTOCOL_DATA_DESCRIPTOR (Version, Size, then the protocol data again),
// with the log at ProtocolDataOffset from the start of the protocol data.
inline constexpr std::size_t kQueryPropertyIdOffset = 0;
inline constexpr std::size_t kQueryTypeOffset = 4;
inline constexpr std::size_t kQueryProtocolDataOffset = 8;  // AdditionalParameters
inline constexpr std::size_t kProtocolDataSize = 40;        // STORAGE_PROTOCOL_SPECIFIC_DATA
inline constexpr std::size_t kDescriptorSize = 8 + kProtocolDataSize;  // ..._DATA_DESCRIPTOR
inline constexpr std::size_t kStorageQuerySize =
    kQueryProtocolDataOffset + kProtocolDataSize + kHealthLogSize;
// Offsets within STORAGE_PROTOCOL_SPECIFIC_DATA.
inline constexpr std::size_t kProtocolTypeOffset = 0;
inline constexpr std::size_t kDataTypeOffset = 4;
inline constexpr std::size_t kRequestValueOffset = 8;
inline constexpr std::size_t kRequestSubValueOffset = 12;
inline constexpr std::size_t kDataOffsetOffset = 16;
inline constexpr std::size_t kDataLengthOffset = 20;

inline constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
inline constexpr std::uint32_t kPropertyStandardQuery = 0;
inline constexpr std::uint32_t kProtocolTypeNvme = 3;
inline constexpr std::uint32_t kNvmeDataTypeLogPage = 2;
using StorageQueryBytes = std::array<std::uint8_t, kStorageQuerySize>;

/// The whole in/out buffer asking for the health log (sub-value 0: no offset into the log, and
/// the driver takes the controller-wide log).
StorageQueryBytes HealthLogStorageQuery();

/// The log from the driver's answer (`answer`: the bytes it reported returned); nullopt when the
/// descriptor is not the one asked for or the log does not fit inside the answer.
std::optional<HealthLogBytes> HealthLogFromStorageAnswer(std::span<const std::uint8_t> answer);

/// One of the log's 128-bit little-endian counters.
struct Counter128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const Counter128&, const Counter128&) = default;
};

/// In decimal, all 39 digits when it takes them.
std::string ToDecimal(Counter128 value);

/// The fields of the log that say how the drive is doing.
struct HealthLog {
  std::uint8_t critical_warning = 0;   // bit field: spare, temperature, reliability, ...
  std::uint16_t composite_kelvin = 0;  // whole kelvins
  std::uint8_t available_spare = 0;    // percent
  std::uint8_t spare_threshold = 0;    // percent
  std::uint8_t percentage_used = 0;    // may exceed 100
  Counter128 data_units_read;          // thousands of 512-byte units
  Counter128 data_units_written;
  Counter128 power_cycles;
  Counter128 power_on_hours;
  Counter128 unsafe_shutdowns;
  Counter128 media_errors;  // media and data integrity errors
  friend bool operator==(const HealthLog&, const HealthLog&) = default;
};

HealthLog DecodeHealthLog(std::span<const std::uint8_t, kHealthLogSize> log);

/// Whole degrees Celsius as the reader's one byte carries them: kelvin - 273, 0 below 0 °C,
/// 255 above 255 °C.
std::uint8_t CelsiusByteFromKelvin(std::uint16_t kelvin);

}  // namespace platform::nvme
