/*
 * Builds the two requests that fetch an NVMe health log, one per operating system, and turns the
 * answer into numbers. Both builders start from a zeroed buffer and store only the fields that
 * matter, so whatever is not stored stays zero. A storage answer is checked and its log copied out
 * before DecodeHealthLog reads the fields at fixed offsets. The wide counters stay as two 64-bit
 * halves until ToDecimal prints them.
 */
#include "formats/nvme.h"

#include <algorithm>

namespace platform::nvme {
namespace {

// Goes byte by byte, so neither the host's byte order nor the alignment of `at` matters. The
// caller guarantees four writable bytes.
constexpr void StoreLe32(std::uint8_t* at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

constexpr std::uint32_t LoadLe32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  }
  return value;
}

constexpr std::uint64_t LoadLe64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    // The cast must come before the shift: a plain byte promotes to int, which cannot be shifted
    // by up to 56 bits.
    value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  }
  return value;
}

Counter128 LoadCounter(const std::uint8_t* at) {
  return {.low = LoadLe64(at), .high = LoadLe64(at + 8)};
}

// Offsets within the health log.
constexpr std::size_t kCriticalWarning = 0;
// Two bytes wide at an odd offset, which is why the next field starts at 3.
constexpr std::size_t kCompositeTemperature = 1;
constexpr std::size_t kAvailableSpare = 3;
constexpr std::size_t kSpareThreshold = 4;
constexpr std::size_t kPercentageUsed = 5;
constexpr std::size_t kDataUnitsRead = 32;
constexpr std::size_t kDataUnitsWritten = 48;
constexpr std::size_t kPowerCycles = 112;
constexpr std::size_t kPowerOnHours = 128;
constexpr std::size_t kUnsafeShutdowns = 144;
constexpr std::size_t kMediaErrors = 160;

// NUMD counts dwords from zero; the low byte names the log.
constexpr std::uint32_t kHealthLogCdw10 =
    ((static_cast<std::uint32_t>(kHealthLogSize / 4) - 1) << 16) | kLogSmartHealth;
// 512 bytes are 128 dwords, so 127 (0x7F) sits in the upper half and log 0x02 in the low byte.
static_assert(kHealthLogCdw10 == 0x007F0002);

}  // namespace

AdminCmdBytes HealthLogAdminCmd(std::uint32_t timeout_ms) {
  AdminCmdBytes cmd{};
  cmd[kAdminOpcodeOffset] = kAdminGetLogPage;
  StoreLe32(cmd.data() + kAdminNsidOffset, kAllNamespaces);
  StoreLe32(cmd.data() + kAdminDataLenOffset, kHealthLogSize);
  StoreLe32(cmd.data() + kAdminCdw10Offset, kHealthLogCdw10);
  StoreLe32(cmd.data() + kAdminTimeoutOffset, timeout_ms);
  return cmd;
}

StorageQueryBytes HealthLogStorageQuery() {
  StorageQueryBytes query{};
  StoreLe32(query.data() + kQueryPropertyIdOffset, kStorageDeviceProtocolSpecificProperty);
  StoreLe32(query.data() + kQueryTypeOffset, kPropertyStandardQuery);
  std::uint8_t* protocol = query.data() + kQueryProtocolDataOffset;
  StoreLe32(protocol + kProtocolTypeOffset, kProtocolTypeNvme);
  StoreLe32(protocol + kDataTypeOffset, kNvmeDataTypeLogPage);
  StoreLe32(protocol + kRequestValueOffset, kLogSmartHealth);
  StoreLe32(protocol + kRequestSubValueOffset, 0);
  // The log follows the protocol data directly.
  StoreLe32(protocol + kDataOffsetOffset, kProtocolDataSize);
  // The zeroed bytes after the protocol data are the room this length promises.
  StoreLe32(protocol + kDataLengthOffset, kHealthLogSize);
  return query;
}

std::optional<HealthLogBytes> HealthLogFromStorageAnswer(std::span<const std::uint8_t> answer) {
  // Covers every header field read below, so those loads need no checks of their own.
  if (answer.size() < kDescriptorSize) {
    return std::nullopt;
  }
  // A driver that does not know the request may hand back our own buffer or another layout.
  if (LoadLe32(answer.data()) != kDescriptorSize ||
      LoadLe32(answer.data() + 4) != kDescriptorSize) {
    return std::nullopt;
  }
  const std::uint8_t* protocol = answer.data() + 8;
  if (LoadLe32(protocol + kProtocolTypeOffset) != kProtocolTypeNvme ||
      LoadLe32(protocol + kDataTypeOffset) != kNvmeDataTypeLogPage) {
    return std::nullopt;
  }
  // Held in 64 bits so that adding to an offset near the 32-bit maximum cannot wrap and slip past
  // the size check.
  const std::uint64_t offset = LoadLe32(protocol + kDataOffsetOffset);
  const std::uint64_t length = LoadLe32(protocol + kDataLengthOffset);
  // A smaller offset would place the log inside the protocol data. A longer log is accepted, but
  // only its first 512 bytes are copied.
  if (offset < kProtocolDataSize || length < kHealthLogSize) {
    return std::nullopt;
  }
  // The offset counts from the protocol data, which starts at byte 8. With offset 40 the log
  // starts at 48 and the answer must hold 560 bytes.
  const std::uint64_t start = 8 + offset;
  if (start + kHealthLogSize > answer.size()) {
    return std::nullopt;
  }
  HealthLogBytes log{};
  std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(start), kHealthLogSize, log.begin());
  return log;
}

std::string ToDecimal(Counter128 value) {
  // Long division by 10 on two 64-bit halves, split into 32-bit pieces so nothing overflows.
  std::string digits;
  // Most significant piece first, the order in which the division carries its remainder down.
  std::uint32_t parts[4] = {
      static_cast<std::uint32_t>(value.high >> 32), static_cast<std::uint32_t>(value.high),
      static_cast<std::uint32_t>(value.low >> 32), static_cast<std::uint32_t>(value.low)};
  const auto is_zero = [&parts] {
    return std::all_of(std::begin(parts), std::end(parts), [](std::uint32_t p) { return p == 0; });
  };
  // The body runs once even for zero, which therefore prints as "0" and not as an empty string.
  do {
    std::uint64_t remainder = 0;
    for (std::uint32_t& part : parts) {
      const std::uint64_t current = (remainder << 32) | part;
      // The remainder carried in is at most 9, so the quotient always fits back into 32 bits.
      part = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
    }
    // Each pass yields the lowest remaining digit, hence the reversal at the end. For high = 1,
    // low = 0 (2^64) the first pass leaves 6, the last digit of 18446744073709551616.
    digits.push_back(static_cast<char>('0' + remainder));
  } while (!is_zero());
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The span's fixed extent guarantees 512 bytes, and the last field read ends at byte 176, so no
// bounds check is needed.
HealthLog DecodeHealthLog(std::span<const std::uint8_t, kHealthLogSize> log) {
  const std::uint8_t* at = log.data();
  return HealthLog{
      .critical_warning = at[kCriticalWarning],
      .composite_kelvin = static_cast<std::uint16_t>(at[kCompositeTemperature] |
                                                     (at[kCompositeTemperature + 1] << 8)),
      .available_spare = at[kAvailableSpare],
      .spare_threshold = at[kSpareThreshold],
      .percentage_used = at[kPercentageUsed],
      .data_units_read = LoadCounter(at + kDataUnitsRead),
      .data_units_written = LoadCounter(at + kDataUnitsWritten),
      .power_cycles = LoadCounter(at + kPowerCycles),
      .power_on_hours = LoadCounter(at + kPowerOnHours),
      .unsafe_shutdowns = LoadCounter(at + kUnsafeShutdowns),
      .media_errors = LoadCounter(at + kMediaErrors),
  };
}

std::uint8_t CelsiusByteFromKelvin(std::uint16_t kelvin) {
  constexpr int kZeroCelsius = 273;
  const int celsius = static_cast<int>(kelvin) - kZeroCelsius;
  // Clamping comes before the narrowing: 272 K gives -1, which the cast alone would turn into 255
  // instead of 0.
  return static_cast<std::uint8_t>(std::clamp(celsius, 0, 255));
}

}  // namespace platform::nvme
