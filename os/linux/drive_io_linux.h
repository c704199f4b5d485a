// Linux drive I/O: the Windows SMART request carried out as ATA pass-through on the mapped disk.
#pragma once

#include <string>

#include "os/drive_io.h"

namespace platform {

class LinuxDriveIo final : public IDriveIo {
 public:
  /// `sys_block` and `dev_dir` are the kernel's folders; tests point them at fixtures.
  explicit LinuxDriveIo(std::string sys_block = "/sys/block", std::string dev_dir = "/dev");

  DriveHandle OpenDevice(const std::string& path) override;
  OpenFailure LastOpenFailure() const override { return last_failure_; }
  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override;
  void CloseDevice(DriveHandle handle) override;
  std::string DescribeDevice(const std::string& path) const override;

 private:
  std::string sys_block_;
  std::string dev_dir_;
  OpenFailure last_failure_ = OpenFailure::kNone;
};

}  // namespace platform
