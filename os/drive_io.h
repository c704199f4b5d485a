// Drive I/O: the three kernel calls the S.M.A.R.T. reader makes, as one replaceable contract.
//
// The blocks are the Windows SMART control layouts byte for byte on every system, so the reader
// is written once; the Linux backend translates them into ATA pass-through commands.
#pragma once

#include <cstdint>
#include <string>

#include "formats/smart_blocks.h"

namespace platform {

/// Opaque handle of an opened drive; meaningful only to the IDriveIo that produced it.
enum class DriveHandle : std::intptr_t { kInvalid = -1 };

/// Why the latest failed OpenDevice failed; the reader ignores it, the companion tool explains it.
enum class OpenFailure {
  kNone,
  kAccessDenied,  // the drive exists but the process lacks administrator / raw-I/O rights
  kBlocked,       // refused although the process has those rights: a system policy forbids it
  kNoSuchDrive,   // the path names no drive (or the drive vanished)
};

class IDriveIo {
 public:
  virtual ~IDriveIo() = default;

  /// Opens `path` ("\\.\PhysicalDriveN") for SMART requests, read-write and shared on Windows;
  /// returns a handle that stays valid until CloseDevice, or DriveHandle::kInvalid.
  virtual DriveHandle OpenDevice(const std::string& path) = 0;

  /// Reason for the most recent OpenDevice that returned DriveHandle::kInvalid.
  virtual OpenFailure LastOpenFailure() const = 0;

  /// Sends one SMART_RCV_DRIVE_DATA request and blocks until it completes; true when the drive
  /// answered, and then `out` holds its sector at kOutDataOffset. On false `out` may hold anything
  /// the system left there; callers that care zero it first.
  virtual bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in,
                                 SmartOutBlock& out) = 0;

  /// Releases a handle from OpenDevice; the handle is dead afterwards whatever the outcome.
  virtual void CloseDevice(DriveHandle handle) = 0;

  /// Names the system object `path` reaches (e.g. "/dev/sda" on Linux, the path itself on
  /// Windows), or an empty string when it reaches none. For people; never needed to open.
  virtual std::string DescribeDevice(const std::string& path) const = 0;
};

/// This system's drive backend; lives forever.
IDriveIo& SystemDriveIo();

/// The process-wide drive I/O (see os/services.h).
IDriveIo& DriveIo();

}  // namespace platform
