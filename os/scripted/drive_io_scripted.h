// A drive for end-to-end runs: its temperature is whatever a test last wrote into a text file
// beside the executable, so the shipping program can be driven without disk hardware or rights.
#pragma once

#include <string>
#include <string_view>

#include "os/drive_io.h"

namespace platform {

/// `exe_path` with its extension (if any) replaced by ".drive": the scripted drive's file.
std::string ScriptedDriveFile(std::string_view exe_path);

/// Drive 0 only. File content: a decimal 0..255 is attribute 194's first raw byte in an ATA
/// table; "airflow N" puts N in attribute 190 instead; "failing N" is that table from a drive
/// whose own verdict (SMART RETURN STATUS) says it is failing; "notemp" is a table with neither;
/// "nvme N" answers as an NVMe disk at N degrees; "sensor N" as a denied disk read from its sensor;
/// "standby" as a sleeping disk; "denied" fails the open for want of rights, "blocked" as refused
/// by a system policy, "gone" as a drive that went away; "cached N AGE" answers N from a system
/// service's cache, AGE seconds old (the drive itself denied); "limited nvme N",
/// "limited predict N", "limited property N" and "limited none" open as Windows does without
/// administrator rights and answer from that source (or none); "none" opens but
/// answers nothing, and so does anything else; no file means the open fails. The file is read
/// again at every open and every query, so a test can change it between refreshes.
class ScriptedDriveIo final : public IDriveIo {
 public:
  explicit ScriptedDriveIo(std::string drive_file);

  DriveHandle OpenDevice(const std::string& path) override;
  OpenFailure LastOpenFailure() const override { return last_failure_; }
  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override;
  void CloseDevice(DriveHandle handle) override;
  std::optional<DriveFacts> DescribeDrive(const std::string& path) const override;
  std::string DescribeDevice(const std::string& path) const override;
  AnswerReport LastAnswer() const override { return last_answer_; }

 private:
  std::string drive_file_;
  OpenFailure last_failure_ = OpenFailure::kNone;
  AnswerReport last_answer_;
  bool open_ = false;
};

}  // namespace platform
