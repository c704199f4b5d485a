// Linux drive I/O: the Windows SMART request carried out as ATA pass-through on the mapped disk.
#pragma once

#include <string>

#include "os/drive_io.h"
#include "os/linux/physical_drive.h"

namespace platform {

class LinuxDriveIo final : public IDriveIo {
 public:
  /// `roots` are where the kernel's views live; tests point them at a fake tree.
  explicit LinuxDriveIo(linux_drive::SystemRoots roots = {});

  DriveHandle OpenDevice(const std::string& path) override;
  OpenFailure LastOpenFailure() const override { return last_failure_; }
  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override;
  void CloseDevice(DriveHandle handle) override;
  std::string DescribeDevice(const std::string& path) const override;

 private:
  // The reader and the tool call from one thread; describing a drive may settle drive 0.
  mutable linux_drive::DriveNumbering numbering_;
  OpenFailure last_failure_ = OpenFailure::kNone;
};

}  // namespace platform
