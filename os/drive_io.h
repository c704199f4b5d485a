// Drive I/O: the three kernel calls the S.M.A.R.T. reader makes, as one replaceable contract.
//
// The blocks are the Windows SMART control layouts byte for byte on every system, so the reader
// is written once; the Linux backend translates them into ATA pass-through commands. Drives that
// do not speak ATA SMART, or cannot be reached, are answered from what else the system offers:
// an NVMe drive's health log, or the kernel's temperature sensor of the disk, each handed on as
// the one attribute 194 the units look for (formats/temperature_sector.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/nvme.h"
#include "formats/smart_blocks.h"

namespace platform {

/// Opaque handle of an opened drive; meaningful only to the IDriveIo that produced it.
enum class DriveHandle : std::intptr_t { kInvalid = -1 };

/// Why the latest OpenDevice could not open the drive itself; the reader ignores it, the
/// companion tool explains it.
enum class OpenFailure {
  kNone,
  kAccessDenied,  // the drive exists but the process lacks administrator / raw-I/O rights
  kBlocked,       // refused although the process has those rights: a system policy forbids it
  kNoSuchDrive,   // the path names no drive (or the drive vanished)
};

/// Where the answer to the latest values request (READ_ATTRIBUTES) came from.
enum class AnswerSource {
  kNone,      // nothing answered (or the drive sleeps and was not asked: AnswerReport::standby)
  kAtaSmart,  // the drive's own ATA SMART attribute table
  kNvmeLog,   // an NVMe drive's SMART / Health log, handed on as one attribute 194
  kSensor,    // the system's temperature sensor of the drive, handed on as one attribute 194
};

/// Why a refresh got no temperature; the reader works it out from the open, the answer and the
/// attribute list, so every backend reports it the same way.
enum class NoReading {
  kNone,           // a temperature came
  kAsleep,         // the disk is in standby and was left asleep
  kGone,           // no such drive, or the drive went away
  kNoRights,       // the process lacks administrator / raw-I/O rights
  kBlocked,        // refused by a system policy although the process has those rights
  kSilent,         // opened but answered nothing
  kNoTemperature,  // answered with a table that holds neither attribute 194 nor 190
};

/// How the latest values request was answered: for people (the companion tool) and for the
/// refresh, which tells the user why a reading is missing or old.
struct AnswerReport {
  AnswerSource source = AnswerSource::kNone;
  bool standby = false;                   // kNone because the drive sleeps: nothing was sent
  std::string sensor;                     // kSensor: the sensor, as the system names it
  std::optional<nvme::HealthLog> health;  // kNvmeLog: the whole log, decoded
  NoReading why = NoReading::kNone;       // filled by the reader, not by the backends
  /// A source that serves a cached reading (a system service that polls the disk) says how old
  /// it was when handed over; nullopt: measured for this request.
  std::optional<std::chrono::seconds> age;
  /// kNoRights: a kernel sensor module of the disk would let every user read it (Linux
  /// drivetemp), so the user can be told of it besides administrator rights.
  bool sensor_module_would_help = false;
};

/// What a drive is, for people, as the system describes it without sending the drive anything.
struct DriveFacts {
  std::string model;      // empty when the system does not say
  std::string transport;  // "ata", "nvme", "usb", "scsi", "virtio", "mmc", ...; empty: unknown
  friend bool operator==(const DriveFacts&, const DriveFacts&) = default;
};

class IDriveIo {
 public:
  virtual ~IDriveIo() = default;

  /// Opens `path` ("\\.\PhysicalDriveN") for SMART requests, read-write and shared on Windows;
  /// returns a handle that stays valid until CloseDevice, or DriveHandle::kInvalid.
  /// Sensor only: where the system denies the drive itself but has a temperature sensor of it
  /// that every user may read (Linux hwmon), the open still succeeds and LastOpenFailure() says
  /// why the drive was denied; such a handle answers only the values and thresholds requests,
  /// from the sensor.
  virtual DriveHandle OpenDevice(const std::string& path) = 0;

  /// Why the most recent OpenDevice could not open the drive itself; kNone when it could. Not
  /// kNone while that OpenDevice returned a handle means the handle is sensor only.
  virtual OpenFailure LastOpenFailure() const = 0;

  /// Sends one SMART_RCV_DRIVE_DATA request and blocks until it completes; true when the drive
  /// answered, and then `out` holds its sector at kOutDataOffset. On false `out` may hold anything
  /// the system left there; callers that care zero it first.
  /// A values request that the drive cannot answer with an ATA table holding attribute 194 or
  /// 190 is answered, where the system offers one, from an NVMe health log or the drive's sensor
  /// as the single attribute 194; the thresholds request on the same handle then answers
  /// threshold 0 for it. LastAnswer() tells which it was.
  /// A drive that the system can tell, without waking it, is in standby gets no command: false,
  /// so a sleeping disk stays asleep and the caller keeps its last reading.
  virtual bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in,
                                 SmartOutBlock& out) = 0;

  /// How the most recent values request on any handle of this IDriveIo was answered; stays
  /// valid after CloseDevice.
  virtual AnswerReport LastAnswer() const = 0;

  /// Releases a handle from OpenDevice; the handle is dead afterwards whatever the outcome.
  virtual void CloseDevice(DriveHandle handle) = 0;

  /// The facts of the drive `path` reaches; nullopt when it reaches none. Needs no rights.
  virtual std::optional<DriveFacts> DescribeDrive(const std::string& path) const = 0;

  /// Names the system object `path` reaches (e.g. "/dev/sda" on Linux, the path itself on
  /// Windows), or an empty string when it reaches none. For people; never needed to open.
  virtual std::string DescribeDevice(const std::string& path) const = 0;
};

/// This system's drive backend; lives forever.
IDriveIo& SystemDriveIo();

/// The process-wide drive I/O (see os/services.h).
IDriveIo& DriveIo();

}  // namespace platform
