#include "formats/ata_passthrough.h"

namespace platform::linux_ata {
namespace {

constexpr std::uint8_t kAtaPassThrough16 = 0x85;
// Byte 1: PROTOCOL (bits 4..1) = 4, PIO data-in; EXTEND off, the SMART registers are 28-bit.
constexpr std::uint8_t kProtocolPioDataIn = 4 << 1;
// Byte 2: T_DIR from the device, BYTE_BLOCK in blocks, T_LENGTH in the sector count field.
// CK_COND stays off: some AHCI controllers answer a data read that asks for it with a sense that
// looks like failure.
constexpr std::uint8_t kTDirIn = 1 << 3;
constexpr std::uint8_t kByteBlock = 1 << 2;
constexpr std::uint8_t kTLengthSectorCount = 2;

constexpr std::uint8_t kScsiGood = 0x00;
constexpr std::uint8_t kScsiCheckCondition = 0x02;
constexpr std::uint16_t kDriverStatusMask = 0x0F;
constexpr std::uint16_t kDriverSense = 0x08;

constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseRecoveredError = 0x1;
constexpr std::uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr std::uint8_t kAscqAtaInformation = 0x1D;
constexpr std::uint8_t kAtaStatusErr = 0x01;
constexpr std::uint8_t kAtaStatusDf = 0x20;

bool IsSingleSector(const SmartInBlock& in) {
  return in[kInSectorCountOffset] == 1;
}

constexpr std::uint8_t kAtaCheckPowerMode = 0xE5;
// Byte 1: PROTOCOL 3, non-data. Byte 2: CK_COND, no transfer.
constexpr std::uint8_t kProtocolNonData = 3 << 1;
constexpr std::uint8_t kCkCond = 1 << 5;
// Obsolete bits 7 and 5 of the device register, as older drives want them.
constexpr std::uint8_t kDeviceRegister = 0xA0;

struct SenseFacts {
  bool parsed = false;
  std::uint8_t key = 0;
  bool ata_error = false;                    // an ATA status return descriptor reports ERR or DF
  std::optional<std::uint8_t> sector_count;  // the returned registers' sector count (7:0)
  std::optional<std::uint8_t> lba_mid;       // LBA (15:8)
  std::optional<std::uint8_t> lba_high;      // LBA (23:16)
};

SenseFacts ReadSense(std::span<const std::uint8_t> sense) {
  SenseFacts facts;
  if (sense.empty()) {
    return facts;
  }
  const std::uint8_t response_code = sense[0] & 0x7F;
  if (response_code == 0x70 || response_code == 0x71) {
    if (sense.size() < 3) {
      return facts;
    }
    facts.parsed = true;
    facts.key = sense[2] & 0x0F;
    // ATA PASS-THROUGH INFORMATION AVAILABLE puts the ATA status in the information field.
    // Information field: error, status, device, sector count in bytes 3 to 6; the
    // command-specific information: flags, then LBA (7:0), (15:8), (23:16) in bytes 9 to 11.
    if (sense.size() >= 14 && sense[12] == 0x00 && sense[13] == kAscqAtaInformation) {
      facts.ata_error = (sense[4] & (kAtaStatusErr | kAtaStatusDf)) != 0;
      facts.sector_count = sense[6];
      facts.lba_mid = sense[10];
      facts.lba_high = sense[11];
    }
    return facts;
  }
  if (response_code == 0x72 || response_code == 0x73) {
    if (sense.size() < 8) {
      return facts;
    }
    facts.parsed = true;
    facts.key = sense[1] & 0x0F;
    // Walk the descriptors within both what was written and what the header claims.
    std::size_t end = 8 + static_cast<std::size_t>(sense[7]);
    if (end > sense.size()) {
      end = sense.size();
    }
    std::size_t at = 8;
    while (at + 2 <= end) {
      const std::uint8_t type = sense[at];
      const std::size_t length = 2 + static_cast<std::size_t>(sense[at + 1]);
      if (type == kAtaStatusReturnDescriptor && at + 14 <= end) {
        const std::uint8_t ata_status = sense[at + 13];
        facts.ata_error = (ata_status & (kAtaStatusErr | kAtaStatusDf)) != 0;
        facts.sector_count = sense[at + 5];
        facts.lba_mid = sense[at + 9];
        facts.lba_high = sense[at + 11];
      }
      at += length;
    }
    return facts;
  }
  return facts;
}

}  // namespace

std::optional<Cdb> SmartRequestToCdb(const SmartInBlock& in) {
  if (!IsSingleSector(in)) {
    return std::nullopt;
  }
  Cdb cdb{};
  cdb[0] = kAtaPassThrough16;
  cdb[1] = kProtocolPioDataIn;
  cdb[2] = kTDirIn | kByteBlock | kTLengthSectorCount;
  // Odd bytes 3..11 are the high halves of the 48-bit registers: zero for a 28-bit command.
  cdb[4] = in[kInFeaturesOffset];
  cdb[6] = in[kInSectorCountOffset];
  cdb[8] = in[kInSectorNumberOffset];
  cdb[10] = in[kInCylLowOffset];
  cdb[12] = in[kInCylHighOffset];
  cdb[13] = in[kInDriveHeadOffset];
  cdb[14] = in[kInCommandOffset];
  return cdb;
}

std::optional<HdioArgs> SmartRequestToHdio(const SmartInBlock& in) {
  if (!IsSingleSector(in)) {
    return std::nullopt;
  }
  HdioArgs args{};
  args[0] = in[kInCommandOffset];
  args[1] = in[kInSectorNumberOffset];
  args[2] = in[kInFeaturesOffset];
  args[3] = in[kInSectorCountOffset];
  return args;
}

bool SgCommandSucceeded(const SgOutcome& outcome) {
  if (outcome.host_status != 0) {
    return false;
  }
  const std::uint16_t driver = outcome.driver_status & kDriverStatusMask;
  if (driver != 0 && driver != kDriverSense) {
    return false;
  }
  if (outcome.status != kScsiGood && outcome.status != kScsiCheckCondition) {
    return false;  // busy, reservation conflict, task set full, ...
  }
  const SenseFacts sense = ReadSense(outcome.sense);
  if (outcome.status == kScsiCheckCondition && !sense.parsed) {
    return false;  // a check condition we cannot read is not a success
  }
  if (sense.parsed) {
    if (sense.key != kSenseNoSense && sense.key != kSenseRecoveredError) {
      return false;
    }
    if (sense.ata_error) {
      return false;
    }
  }
  return true;
}

Cdb CheckPowerModeCdb() {
  Cdb cdb{};
  cdb[0] = kAtaPassThrough16;
  cdb[1] = kProtocolNonData;
  cdb[2] = kCkCond;
  cdb[13] = kDeviceRegister;
  cdb[14] = kAtaCheckPowerMode;
  return cdb;
}

std::optional<std::uint8_t> ReturnedSectorCount(const SgOutcome& outcome) {
  if (!SgCommandSucceeded(outcome)) {
    return std::nullopt;
  }
  return ReadSense(outcome.sense).sector_count;
}

Cdb SmartReturnStatusCdb() {
  Cdb cdb{};
  cdb[0] = kAtaPassThrough16;
  cdb[1] = kProtocolNonData;
  cdb[2] = kCkCond;
  cdb[4] = kReturnStatus;
  cdb[10] = kSmartCylLow;
  cdb[12] = kSmartCylHi;
  cdb[13] = kDeviceRegister;
  cdb[14] = kSmartCmd;
  return cdb;
}

std::optional<bool> ReturnedSmartStatus(const SgOutcome& outcome) {
  if (!SgCommandSucceeded(outcome)) {
    return std::nullopt;
  }
  const SenseFacts facts = ReadSense(outcome.sense);
  if (!facts.lba_mid || !facts.lba_high) {
    return std::nullopt;
  }
  return DecodeSmartStatus(*facts.lba_mid, *facts.lba_high);
}

HdioTaskArgs SmartReturnStatusHdioTask() {
  return {kSmartCmd, kReturnStatus, 0, 0, kSmartCylLow, kSmartCylHi, 0};
}

std::optional<bool> HdioTaskSmartStatus(const HdioTaskArgs& returned) {
  if ((returned[0] & (kAtaStatusErr | kAtaStatusDf)) != 0) {
    return std::nullopt;
  }
  return DecodeSmartStatus(returned[4], returned[5]);
}

HdioNoDataArgs CheckPowerModeHdio() {
  return {kAtaCheckPowerMode, 0, 0, 0};
}

PowerMode DecodePowerMode(std::uint8_t sector_count) {
  switch (sector_count) {
    case 0x00:  // Standby_z
    case 0x01:  // Standby_y
    case 0x40:  // spun down in an NV cache power mode (obsolete)
      return PowerMode::kStandby;
    case 0x80:  // Idle, or one of the states below on older drives
    case 0x81:  // Idle_a
    case 0x82:  // Idle_b
    case 0x83:  // Idle_c
      return PowerMode::kIdle;
    case 0x41:  // spun up in an NV cache power mode (obsolete)
    case 0xFF:  // Active or Idle
      return PowerMode::kActive;
    default:
      return PowerMode::kUnknown;
  }
}

}  // namespace platform::linux_ata
