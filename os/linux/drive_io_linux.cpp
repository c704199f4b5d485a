#include "os/linux/drive_io_linux.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include "formats/ata_passthrough.h"
#include "os/linux/physical_drive.h"
#include "os/linux/unique_fd.h"

namespace platform {
namespace {

using linux_io::UniqueFd;

// A disk that does not answer within this long is treated as not answering; the caller's thread
// is blocked meanwhile, so this bounds how long the user interface can freeze.
constexpr unsigned kCommandTimeoutMs = 5000;

using Sector = std::array<std::uint8_t, kSmartSectorSize>;

enum class Transfer { kOk, kFailed, kRefused };

std::optional<int> ToFd(DriveHandle handle) {
  const auto value = static_cast<std::intptr_t>(handle);
  if (value < 0 || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

bool HasEffectiveCapability(unsigned capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  if (syscall(SYS_capget, &header, data.data()) != 0) {
    return false;
  }
  return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

OpenFailure ClassifyOpenError(int error) {
  if (error != EACCES && error != EPERM) {
    return OpenFailure::kNoSuchDrive;
  }
  // File modes cannot stop a process that may override them: a device cgroup, a security module
  // or a sandbox refused instead, and more rights would not help.
  return HasEffectiveCapability(CAP_DAC_OVERRIDE) ? OpenFailure::kBlocked
                                                  : OpenFailure::kAccessDenied;
}

bool RefusedIoctl(int error) {
  // The driver has no SG_IO (virtio-blk, old IDE): the legacy interface may still work.
  return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

Transfer SendSgIo(int fd, const SmartInBlock& in, Sector& data) {
  std::optional<linux_ata::Cdb> cdb = linux_ata::SmartRequestToCdb(in);
  if (!cdb) {
    return Transfer::kFailed;
  }
  std::array<std::uint8_t, 64> sense{};
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.dxfer_direction = SG_DXFER_FROM_DEV;
  header.cmd_len = static_cast<unsigned char>(cdb->size());
  header.mx_sb_len = static_cast<unsigned char>(sense.size());
  header.dxfer_len = static_cast<unsigned>(data.size());
  header.dxferp = data.data();
  header.cmdp = cdb->data();
  header.sbp = sense.data();
  header.timeout = kCommandTimeoutMs;
  if (ioctl(fd, SG_IO, &header) != 0) {
    return RefusedIoctl(errno) ? Transfer::kRefused : Transfer::kFailed;
  }
  const std::size_t sense_length = std::min<std::size_t>(header.sb_len_wr, sense.size());
  const linux_ata::SgOutcome outcome{
      .status = header.status,
      .host_status = header.host_status,
      .driver_status = header.driver_status,
      .sense = std::span<const std::uint8_t>(sense.data(), sense_length),
  };
  return linux_ata::SgCommandSucceeded(outcome) ? Transfer::kOk : Transfer::kFailed;
}

Transfer SendHdioDriveCmd(int fd, const SmartInBlock& in, Sector& data) {
  std::optional<linux_ata::HdioArgs> args = linux_ata::SmartRequestToHdio(in);
  if (!args) {
    return Transfer::kFailed;
  }
  // No timeout field here: the kernel applies its own command timeout to this path.
  if (ioctl(fd, HDIO_DRIVE_CMD, args->data()) != 0) {
    return Transfer::kFailed;
  }
  std::copy_n(args->begin() + linux_ata::kHdioHeaderSize, data.size(), data.begin());
  return Transfer::kOk;
}

}  // namespace

LinuxDriveIo::LinuxDriveIo(linux_drive::SystemRoots roots) : numbering_(std::move(roots)) {}

std::string LinuxDriveIo::DescribeDevice(const std::string& path) const {
  const std::optional<int> number = linux_drive::ParsePhysicalDrivePath(path);
  if (!number) {
    return {};
  }
  const std::vector<std::string> disks = numbering_.Disks();
  if (static_cast<std::size_t>(*number) >= disks.size()) {
    return {};
  }
  return numbering_.roots().dev + "/" + disks[static_cast<std::size_t>(*number)];
}

DriveHandle LinuxDriveIo::OpenDevice(const std::string& path) {
  const std::string device = DescribeDevice(path);
  if (device.empty()) {
    last_failure_ = OpenFailure::kNoSuchDrive;
    return DriveHandle::kInvalid;
  }
  // Read-only is enough for SG_IO with CAP_SYS_RAWIO, and unlike a read-write open its close
  // does not flush the disk and wake it from standby. O_NONBLOCK opens drives without media.
  UniqueFd fd(open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int open_error = errno;
  if (!fd.valid()) {
    last_failure_ = ClassifyOpenError(open_error);
    return DriveHandle::kInvalid;
  }
  last_failure_ = OpenFailure::kNone;
  return static_cast<DriveHandle>(fd.release());
}

bool LinuxDriveIo::SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in,
                                     SmartOutBlock& out) {
  // Whatever fails below, the caller sees an all-zero answer, exactly as if the drive sent none.
  out.fill(0);
  const std::optional<int> fd = ToFd(handle);
  if (!fd) {
    return false;
  }
  Sector data{};
  Transfer result = SendSgIo(*fd, in, data);
  if (result == Transfer::kRefused) {
    data.fill(0);
    result = SendHdioDriveCmd(*fd, in, data);
  }
  if (result != Transfer::kOk) {
    return false;
  }
  std::copy(data.begin(), data.end(), out.begin() + kOutDataOffset);
  return true;
}

void LinuxDriveIo::CloseDevice(DriveHandle handle) {
  if (const std::optional<int> fd = ToFd(handle)) {
    UniqueFd owned(*fd);
  }
}

IDriveIo& SystemDriveIo() {
  static LinuxDriveIo io;
  return io;
}

}  // namespace platform
