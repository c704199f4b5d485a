// Drive diagnostics: what the companion tool asks about a drive for people, beside the reader's
// requests (os/drive_io.h). Neither call sends the drive anything.
#pragma once

#include <optional>
#include <string>

namespace platform {

/// What a drive is, for people, as the system describes it without sending the drive anything.
struct DriveFacts {
  std::string model;      // empty when the system does not say
  std::string transport;  // "ata", "nvme", "usb", "scsi", "virtio", "mmc", ...; empty: unknown
  friend bool operator==(const DriveFacts&, const DriveFacts&) = default;
};

class IDriveDiagnostics {
 public:
  virtual ~IDriveDiagnostics() = default;

  /// The facts of the drive `path` reaches; nullopt when it reaches none. Needs no rights.
  virtual std::optional<DriveFacts> DescribeDrive(const std::string& path) const = 0;

  /// Names the system object `path` reaches (e.g. "/dev/sda" on Linux, the path itself on
  /// Windows), or an empty string when it reaches none. For people; never needed to open.
  virtual std::string DescribeDevice(const std::string& path) const = 0;
};

}  // namespace platform
