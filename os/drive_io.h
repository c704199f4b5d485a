// Drive I/O: the three kernel calls the S.M.A.R.T. reader makes, as one replaceable contract; the
// companion tool's questions about a drive are a contract of their own (os/drive_diagnostics.h).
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
#include <vector>

#include "formats/nvme.h"
#include "formats/smart_blocks.h"
#include "os/drive_diagnostics.h"

namespace platform {

/// Opaque handle of an opened drive; meaningful only to the reader that produced it.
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
  // Windows, on a drive opened without administrator rights (AnswerReport::unprivileged):
  kPredictFailure,      // the drive's attribute table from IOCTL_STORAGE_PREDICT_FAILURE
  kStorageTemperature,  // StorageDeviceTemperatureProperty, handed on as one attribute 194
  kUdisks,  // what the system's disk service (Linux: udisksd) last read, as one attribute 194
};

/// One query asked on a drive opened without administrator rights, and what came of it.
struct QueryAttempt {
  std::string query;    // "power state", "NVMe log", "predict-failure sector", ...
  std::string outcome;  // what it said, for people: "answered 38 C", "refused: not supported"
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
  // The drive's own verdict where the system gives one (SMART RETURN STATUS, the predict-failure
  // flag, UDisks2's SmartFailing): true when the drive says it is failing; nullopt when unknown.
  std::optional<bool> failing;
  // The drive was opened without administrator rights (the rights were refused), so only the
  // queries every user may send were asked; `attempts` lists them in order.
  bool unprivileged = false;
  std::vector<QueryAttempt> attempts;
  // kUdisks: the service's object of the drive (the reading's age is in `age`, its verdict in
  // `failing`).
  std::string service_object;
  // Why the disk service gave no reading, where it was asked and had none; kept when another
  // source answered after it, and after an OpenDevice that found no source at all.
  std::string service_reason;
  NoReading why = NoReading::kNone;  // filled by the reader, not by the backends
  /// A source that serves a cached reading (a system service that polls the disk) says how old
  /// it was when handed over; nullopt: measured for this request.
  std::optional<std::chrono::seconds> age;
  /// kNoRights: a kernel sensor module of the disk would let every user read it (Linux
  /// drivetemp), so the user can be told of it besides administrator rights.
  bool sensor_module_would_help = false;
};

/// What the S.M.A.R.T. reader needs of a drive: open it, send SMART requests, learn how the last
/// one was answered, close it.
class IDriveReader {
 public:
  virtual ~IDriveReader() = default;

  /// Opens `path` ("\\.\PhysicalDriveN") for SMART requests, read-write and shared on Windows;
  /// returns a handle that stays valid until CloseDevice, or DriveHandle::kInvalid.
  /// Sensor only: where the system denies the drive itself but has a temperature sensor of it
  /// that every user may read (Linux hwmon), the open still succeeds and LastOpenFailure() says
  /// why the drive was denied; such a handle answers only the values and thresholds requests,
  /// from the sensor.
  /// Without rights (Windows): where the read-write open is refused for want of rights, the
  /// drive is opened with no access at all, which every user may, and LastOpenFailure() says
  /// kAccessDenied; such a handle answers only the values and thresholds requests, from the
  /// queries the system answers on it (AnswerReport::unprivileged).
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

  /// How the most recent values request on any handle of this reader was answered; stays
  /// valid after CloseDevice. After an OpenDevice that failed, only service_reason is set: why
  /// the disk service could not stand in for the drive.
  virtual AnswerReport LastAnswer() const = 0;

  /// Releases a handle from OpenDevice; the handle is dead afterwards whatever the outcome.
  virtual void CloseDevice(DriveHandle handle) = 0;
};

/// A whole drive backend: the reader's calls and the companion tool's diagnostics.
class IDriveIo : public IDriveReader, public IDriveDiagnostics {};

/// This system's drive backend; lives forever.
IDriveIo& SystemDriveIo();

/// The process-wide drive I/O (see os/services.h).
IDriveIo& DriveIo();

}  // namespace platform
