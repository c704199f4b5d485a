// Linux drive I/O: the Windows SMART request carried out on the mapped disk as ATA pass-through,
// answered from the NVMe health log for NVMe disks, and from the kernel's sensor of the disk
// where the disk itself cannot be reached.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "formats/ata_passthrough.h"
#include "os/drive_io.h"
#include "os/linux/physical_drive.h"
#include "os/linux/udisks.h"
#include "os/linux/unique_fd.h"

namespace platform {

class LinuxDriveIo final : public IDriveIo {
 public:
  /// Opens a device node: a file descriptor, or -1 with errno set (open(2)'s contract).
  using NodeOpener = std::function<int(const char* node, int flags)>;
  /// Sends a request to an opened node: ioctl(2)'s contract (0, or -1 with errno set).
  using DeviceIoctl = std::function<int(int fd, unsigned long request, void* arg)>;

  /// `roots` are where the kernel's views live, `open_node` opens device nodes and `ioctl`
  /// sends them commands; tests point them at a fake tree and stand in for the rights they
  /// lack or have and for the drive behind the node.
  explicit LinuxDriveIo(linux_drive::SystemRoots roots = {}, NodeOpener open_node = {},
                        DeviceIoctl ioctl = {});

  DriveHandle OpenDevice(const std::string& path) override;
  OpenFailure LastOpenFailure() const override { return last_failure_; }
  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override;
  AnswerReport LastAnswer() const override { return last_answer_; }
  void CloseDevice(DriveHandle handle) override;
  std::optional<DriveFacts> DescribeDrive(const std::string& path) const override;
  std::string DescribeDevice(const std::string& path) const override;

  /// Asks the disk service (udisksd) for a disk's reading: `disk` is its name in /sys/block.
  using DiskService = std::function<linux_drive::UdisksReading(const std::string& disk, bool nvme)>;

  /// Replaces the disk service, which is udisksd on the system bus unless a test says otherwise.
  void UseDiskService(DiskService service) { service_ = std::move(service); }

 private:
  enum class Values { kNotAnswered, kAtaTable, kBuilt };
  struct OpenDrive {
    std::string disk;       // its name in /sys/block
    linux_io::UniqueFd fd;  // not valid: sensor only
    bool nvme = false;
    std::optional<linux_ata::PowerMode> power;  // asked before the first ATA command
    Values values = Values::kNotAnswered;       // what the latest values request got
    // Without the rights to send the drive commands, the sensor and the disk service answer
    // for it, a spinning disk's service first: unlike drivetemp, it never reaches the disk.
    bool rightless = false;
    bool rotational = false;
    std::optional<linux_drive::UdisksReading> service;  // asked at most once per open
  };

  bool AnswerValues(OpenDrive& drive, const SmartInBlock& in, SmartOutBlock& out);
  bool AnswerThresholds(OpenDrive& drive, const SmartInBlock& in, SmartOutBlock& out);
  bool AnswerFromSensor(OpenDrive& drive, SmartOutBlock& out);
  /// The sources that need no rights, in the order the drive's kind sets.
  bool AnswerWithoutRights(OpenDrive& drive, SmartOutBlock& out);
  bool AnswerFromService(OpenDrive& drive, SmartOutBlock& out);
  /// Whether a handle without the drive would answer anything: a sensor, or a service reading.
  bool HasSourceWithoutRights(OpenDrive& drive);
  const linux_drive::UdisksReading& AskService(OpenDrive& drive);
  /// The request sent as it is to an opened ATA drive that is not asleep.
  bool AnswerFromAtaDrive(OpenDrive& drive, const SmartInBlock& in, SmartOutBlock& out);
  bool Asleep(OpenDrive& drive);

  // The reader and the tool call from one thread; describing a drive may settle drive 0.
  mutable linux_drive::DriveNumbering numbering_;
  NodeOpener open_node_;
  DeviceIoctl ioctl_;
  std::map<std::intptr_t, OpenDrive> open_;
  std::intptr_t next_handle_ = 1;
  OpenFailure last_failure_ = OpenFailure::kNone;
  AnswerReport last_answer_;
  DiskService service_;
};

}  // namespace platform
