// Pure translation between the Windows SMART request block and what Linux offers for the same
// request: a SCSI ATA PASS-THROUGH(16) command for SG_IO, or the argument block of the older
// HDIO_DRIVE_CMD. No system calls here, so every byte is tested on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/smart_blocks.h"

namespace platform::linux_ata {

inline constexpr std::size_t kCdbSize = 16;
using Cdb = std::array<std::uint8_t, kCdbSize>;

/// PIO data-in CDB carrying the block's task-file registers with CK_COND off; nullopt when the
/// block asks for anything but exactly one sector, the only size the answer block can hold.
std::optional<Cdb> SmartRequestToCdb(const SmartInBlock& in);

// HDIO_DRIVE_CMD argument block: command, sector number, feature, sector count, then the data.
inline constexpr std::size_t kHdioHeaderSize = 4;
using HdioArgs = std::array<std::uint8_t, kHdioHeaderSize + kSmartSectorSize>;

/// The HDIO_DRIVE_CMD arguments for the same request (the kernel fills in the SMART signature
/// itself); nullopt under the same rule as SmartRequestToCdb, because the kernel sizes its copy
/// back into our buffer from the sector count.
std::optional<HdioArgs> SmartRequestToHdio(const SmartInBlock& in);

/// What came back from one SG_IO exchange, as the sg_io_hdr reports it.
struct SgOutcome {
  std::uint8_t status = 0;          // SCSI status byte
  std::uint16_t host_status = 0;    // transport: 0 means the command reached the device
  std::uint16_t driver_status = 0;  // low nibble: 0 fine, DRIVER_SENSE (8) only flags sense data
  std::span<const std::uint8_t> sense;  // the sb_len_wr bytes the kernel wrote
};

/// True when the command completed without error, judged from status and sense (the ioctl's own
/// return only says the request was delivered). ATA errors surface as CHECK CONDITION with an
/// ABORTED COMMAND sense key, or as an ATA status return descriptor with ERR or DF set.
bool SgCommandSucceeded(const SgOutcome& outcome);

/// ATA CHECK POWER MODE (E5h), which tells whether a disk spins without spinning it up: a
/// non-data ATA PASS-THROUGH(16) with CK_COND on, so the translator returns the device's
/// registers, the sector count among them, in the sense data.
Cdb CheckPowerModeCdb();

/// The sector count register a CK_COND command returned: from the ATA Status Return descriptor
/// (descriptor sense) or the information field (fixed sense, ASC/ASCQ 00h/1Dh). nullopt when the
/// command failed or the sense carries no registers.
std::optional<std::uint8_t> ReturnedSectorCount(const SgOutcome& outcome);

// HDIO_DRIVE_CMD for a command without data: command, sector number, feature, sector count; the
// kernel writes status, error and the sector count back into bytes 0, 1 and 2.
using HdioNoDataArgs = std::array<std::uint8_t, kHdioHeaderSize>;
inline constexpr std::size_t kHdioReturnedSectorCount = 2;

/// CHECK POWER MODE through HDIO_DRIVE_CMD, for drivers without SG_IO.
HdioNoDataArgs CheckPowerModeHdio();

/// SMART RETURN STATUS (B0h/DAh), the drive's own verdict: non-data with CK_COND on, like CHECK
/// POWER MODE, because the verdict comes back in the LBA mid and high registers.
Cdb SmartReturnStatusCdb();

/// The verdict a RETURN STATUS command returned (see DecodeSmartStatus): nullopt when the command
/// failed or the sense carries no registers.
std::optional<bool> ReturnedSmartStatus(const SgOutcome& outcome);

// HDIO_DRIVE_TASK argument block: command, feature, sector count, LBA low, mid, high, device;
// the kernel writes status, error and the same registers back over it.
inline constexpr std::size_t kHdioTaskSize = 7;
using HdioTaskArgs = std::array<std::uint8_t, kHdioTaskSize>;

/// RETURN STATUS through HDIO_DRIVE_TASK, for drivers without SG_IO.
HdioTaskArgs SmartReturnStatusHdioTask();

/// The verdict in the registers HDIO_DRIVE_TASK wrote back; nullopt when the status reports an
/// error or the registers carry no verdict.
std::optional<bool> HdioTaskSmartStatus(const HdioTaskArgs& returned);

enum class PowerMode {
  kStandby,  // spun down: a SMART read would spin it up
  kIdle,
  kActive,   // active, or idle: the drive does not say which
  kUnknown,  // a value no standard gives; treated as awake
};

/// CHECK POWER MODE's answer, from its sector count register.
PowerMode DecodePowerMode(std::uint8_t sector_count);

}  // namespace platform::linux_ata
