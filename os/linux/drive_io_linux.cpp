#include "os/linux/drive_io_linux.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/hdreg.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "formats/ata_passthrough.h"
#include "formats/nvme.h"
#include "formats/temperature_sector.h"
#include "os/linux/hwmon.h"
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

// The admin command is built as bytes in formats/nvme; this is the structure they stand for.
static_assert(sizeof(nvme_admin_cmd) == nvme::kAdminCmdSize);
static_assert(offsetof(nvme_admin_cmd, opcode) == nvme::kAdminOpcodeOffset);
static_assert(offsetof(nvme_admin_cmd, nsid) == nvme::kAdminNsidOffset);
static_assert(offsetof(nvme_admin_cmd, addr) == nvme::kAdminAddrOffset);
static_assert(offsetof(nvme_admin_cmd, data_len) == nvme::kAdminDataLenOffset);
static_assert(offsetof(nvme_admin_cmd, cdw10) == nvme::kAdminCdw10Offset);
static_assert(offsetof(nvme_admin_cmd, timeout_ms) == nvme::kAdminTimeoutOffset);
static_assert(offsetof(nvme_admin_cmd, result) == nvme::kAdminResultOffset);

int OpenNode(const char* node, int flags) {
  return open(node, flags);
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

int SystemIoctl(int fd, unsigned long request, void* arg) {
  return ioctl(fd, request, arg);
}

using DeviceIoctl = LinuxDriveIo::DeviceIoctl;
using SenseBuffer = std::array<std::uint8_t, 64>;

// One ATA PASS-THROUGH command through SG_IO; `data`, when not empty, comes from the drive.
// nullopt when the request was not delivered, with errno in `error`; otherwise what the kernel
// reports of the command, its sense bytes in `sense`.
std::optional<linux_ata::SgOutcome> SendSgIo(const DeviceIoctl& send, int fd, linux_ata::Cdb& cdb,
                                             std::span<std::uint8_t> data, SenseBuffer& sense,
                                             int& error) {
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.dxfer_direction = data.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
  header.cmd_len = static_cast<unsigned char>(cdb.size());
  header.mx_sb_len = static_cast<unsigned char>(sense.size());
  header.dxfer_len = static_cast<unsigned>(data.size());
  header.dxferp = data.empty() ? nullptr : data.data();
  header.cmdp = cdb.data();
  header.sbp = sense.data();
  header.timeout = kCommandTimeoutMs;
  if (send(fd, SG_IO, &header) != 0) {
    error = errno;
    return std::nullopt;
  }
  const std::size_t sense_length = std::min<std::size_t>(header.sb_len_wr, sense.size());
  return linux_ata::SgOutcome{
      .status = header.status,
      .host_status = header.host_status,
      .driver_status = header.driver_status,
      .sense = std::span<const std::uint8_t>(sense.data(), sense_length),
  };
}

Transfer SendSmartSgIo(const DeviceIoctl& send, int fd, const SmartInBlock& in, Sector& data) {
  std::optional<linux_ata::Cdb> cdb = linux_ata::SmartRequestToCdb(in);
  if (!cdb) {
    return Transfer::kFailed;
  }
  SenseBuffer sense{};
  int error = 0;
  const std::optional<linux_ata::SgOutcome> outcome = SendSgIo(send, fd, *cdb, data, sense, error);
  if (!outcome) {
    return RefusedIoctl(error) ? Transfer::kRefused : Transfer::kFailed;
  }
  return linux_ata::SgCommandSucceeded(*outcome) ? Transfer::kOk : Transfer::kFailed;
}

Transfer SendHdioDriveCmd(const DeviceIoctl& send, int fd, const SmartInBlock& in, Sector& data) {
  std::optional<linux_ata::HdioArgs> args = linux_ata::SmartRequestToHdio(in);
  if (!args) {
    return Transfer::kFailed;
  }
  // No timeout field here: the kernel applies its own command timeout to this path.
  if (send(fd, HDIO_DRIVE_CMD, args->data()) != 0) {
    return Transfer::kFailed;
  }
  std::copy_n(args->begin() + linux_ata::kHdioHeaderSize, data.size(), data.begin());
  return Transfer::kOk;
}

// Asks an ATA disk whether it spins, without spinning it up. kUnknown when the disk or the path
// to it cannot tell (USB bridges without pass-through, no rights to send commands).
linux_ata::PowerMode AskPowerMode(const DeviceIoctl& send, int fd) {
  linux_ata::Cdb cdb = linux_ata::CheckPowerModeCdb();
  SenseBuffer sense{};
  int error = 0;
  const std::optional<linux_ata::SgOutcome> outcome = SendSgIo(send, fd, cdb, {}, sense, error);
  if (!outcome) {
    if (!RefusedIoctl(error)) {
      return linux_ata::PowerMode::kUnknown;
    }
    linux_ata::HdioNoDataArgs args = linux_ata::CheckPowerModeHdio();
    if (send(fd, HDIO_DRIVE_CMD, args.data()) != 0) {
      return linux_ata::PowerMode::kUnknown;
    }
    return linux_ata::DecodePowerMode(args[linux_ata::kHdioReturnedSectorCount]);
  }
  const std::optional<std::uint8_t> count = linux_ata::ReturnedSectorCount(*outcome);
  return count ? linux_ata::DecodePowerMode(*count) : linux_ata::PowerMode::kUnknown;
}

// The drive's own verdict (SMART RETURN STATUS), asked only right after the drive answered its
// table, so a sleeping disk never gets it. nullopt where the path to the disk cannot carry the
// returned registers back.
std::optional<bool> AskSmartStatus(const DeviceIoctl& send, int fd) {
  linux_ata::Cdb cdb = linux_ata::SmartReturnStatusCdb();
  SenseBuffer sense{};
  int error = 0;
  const std::optional<linux_ata::SgOutcome> outcome = SendSgIo(send, fd, cdb, {}, sense, error);
  if (outcome) {
    return linux_ata::ReturnedSmartStatus(*outcome);
  }
  if (!RefusedIoctl(error)) {
    return std::nullopt;
  }
  linux_ata::HdioTaskArgs args = linux_ata::SmartReturnStatusHdioTask();
  if (send(fd, HDIO_DRIVE_TASK, args.data()) != 0) {
    return std::nullopt;
  }
  return linux_ata::HdioTaskSmartStatus(args);
}

Transfer SendAtaRequest(const DeviceIoctl& send, int fd, const SmartInBlock& in, Sector& data) {
  Transfer result = SendSmartSgIo(send, fd, in, data);
  if (result == Transfer::kRefused) {
    data.fill(0);
    result = SendHdioDriveCmd(send, fd, in, data);
  }
  return result;
}

std::optional<nvme::HealthLogBytes> ReadHealthLog(const DeviceIoctl& send, int fd) {
  nvme::HealthLogBytes log{};
  const nvme::AdminCmdBytes bytes = nvme::HealthLogAdminCmd(kCommandTimeoutMs);
  nvme_admin_cmd cmd{};
  std::memcpy(&cmd, bytes.data(), sizeof cmd);
  cmd.addr = reinterpret_cast<std::uintptr_t>(log.data());
  // Below zero: the request never reached the drive (no CAP_SYS_ADMIN, not an NVMe node);
  // above zero: the drive's own error status.
  if (send(fd, NVME_IOCTL_ADMIN_CMD, &cmd) != 0) {
    return std::nullopt;
  }
  return log;
}

bool IsSmartDataRead(const SmartInBlock& in) {
  return in[kInCommandOffset] == kSmartCmd && in[kInCylLowOffset] == kSmartCylLow &&
         in[kInCylHighOffset] == kSmartCylHi && in[kInSectorCountOffset] == 1;
}

void PutSector(const Sector& sector, SmartOutBlock& out) {
  std::copy(sector.begin(), sector.end(), out.begin() + kOutDataOffset);
}

}  // namespace

LinuxDriveIo::LinuxDriveIo(linux_drive::SystemRoots roots, NodeOpener open_node, DeviceIoctl ioctl)
    : numbering_(std::move(roots)),
      open_node_(open_node ? std::move(open_node) : NodeOpener(OpenNode)),
      ioctl_(ioctl ? std::move(ioctl) : DeviceIoctl(SystemIoctl)) {}

std::string LinuxDriveIo::DescribeDevice(const std::string& path) const {
  const std::optional<int> number = linux_drive::ParsePhysicalDrivePath(path);
  if (!number) {
    return {};
  }
  const std::vector<std::string> disks = numbering_.Disks();
  if (static_cast<std::size_t>(*number) >= disks.size() ||
      disks[static_cast<std::size_t>(*number)].empty()) {
    return {};  // no such drive, or drive 0 while its disk is away
  }
  return numbering_.roots().dev + "/" + disks[static_cast<std::size_t>(*number)];
}

std::optional<DriveFacts> LinuxDriveIo::DescribeDrive(const std::string& path) const {
  const std::string device = DescribeDevice(path);
  if (device.empty()) {
    return std::nullopt;
  }
  const std::string disk = device.substr(device.rfind('/') + 1);
  const std::string& sys = numbering_.roots().sys;
  return DriveFacts{linux_drive::DiskModel(sys, disk), linux_drive::DiskTransport(sys, disk)};
}

DriveHandle LinuxDriveIo::OpenDevice(const std::string& path) {
  const std::string device = DescribeDevice(path);
  if (device.empty()) {
    last_failure_ = OpenFailure::kNoSuchDrive;
    last_answer_ = {};
    return DriveHandle::kInvalid;
  }
  OpenDrive drive;
  drive.disk = device.substr(device.rfind('/') + 1);
  drive.nvme = drive.disk.starts_with("nvme");
  // Read-only is enough for SG_IO with CAP_SYS_RAWIO and for the NVMe admin command with
  // CAP_SYS_ADMIN, and unlike a read-write open its close does not flush the disk and wake it
  // from standby. O_NONBLOCK opens drives without media.
  drive.fd.reset(open_node_(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int open_error = errno;
  if (!drive.fd) {
    last_failure_ = ClassifyOpenError(open_error);
    const bool denied =
        last_failure_ == OpenFailure::kAccessDenied || last_failure_ == OpenFailure::kBlocked;
    if (!denied) {
      last_answer_ = {};
      return DriveHandle::kInvalid;
    }
    // Sensor only: the kernel or udisksd publishes the disk's temperature to every user.
    drive.rightless = true;
    drive.rotational = !drive.nvme && linux_drive::IsRotational(numbering_.roots().sys, drive.disk);
    if (!HasSourceWithoutRights(drive)) {
      last_answer_ = {};
      last_answer_.service_reason = drive.service ? drive.service->reason : std::string();
      // An NVMe disk's sensor comes with its driver; an ATA disk's needs drivetemp loaded.
      last_answer_.sensor_module_would_help = !drive.nvme;
      return DriveHandle::kInvalid;
    }
  } else {
    last_failure_ = OpenFailure::kNone;
    // Opened without the rights to send commands (a member of the group "disk"): the sources
    // that need none stand in when the commands fail, as for a drive that could not be opened.
    drive.rightless = !HasEffectiveCapability(drive.nvme ? CAP_SYS_ADMIN : CAP_SYS_RAWIO);
    drive.rotational = drive.rightless && !drive.nvme &&
                       linux_drive::IsRotational(numbering_.roots().sys, drive.disk);
  }
  const std::intptr_t handle = next_handle_++;
  open_.emplace(handle, std::move(drive));
  return static_cast<DriveHandle>(handle);
}

bool LinuxDriveIo::SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in,
                                     SmartOutBlock& out) {
  // Whatever fails below, the caller sees an all-zero answer, exactly as if the drive sent none.
  out.fill(0);
  const auto found = open_.find(static_cast<std::intptr_t>(handle));
  if (found == open_.end()) {
    return false;
  }
  OpenDrive& drive = found->second;
  if (IsSmartDataRead(in) && in[kInFeaturesOffset] == kReadAttributes) {
    return AnswerValues(drive, in, out);
  }
  if (IsSmartDataRead(in) && in[kInFeaturesOffset] == kReadThresholds) {
    return AnswerThresholds(drive, in, out);
  }
  // Any other request goes to an awake ATA drive as it is; nothing else can answer it.
  return AnswerFromAtaDrive(drive, in, out);
}

bool LinuxDriveIo::AnswerValues(OpenDrive& drive, const SmartInBlock& in, SmartOutBlock& out) {
  last_answer_ = {};
  drive.values = Values::kNotAnswered;
  std::optional<Sector> table_without_temperature;
  if (static_cast<bool>(drive.fd) && drive.nvme) {
    if (const std::optional<nvme::HealthLogBytes> log = ReadHealthLog(ioctl_, drive.fd.get())) {
      const nvme::HealthLog health = nvme::DecodeHealthLog(*log);
      PutSector(TemperatureValuesSector(nvme::CelsiusByteFromKelvin(health.composite_kelvin)), out);
      last_answer_.source = AnswerSource::kNvmeLog;
      last_answer_.health = health;
      drive.values = Values::kBuilt;
      return true;
    }
  } else if (static_cast<bool>(drive.fd)) {
    if (Asleep(drive)) {
      // Neither the drive nor its sensor is asked: drivetemp would read the disk too.
      last_answer_.standby = true;
      return false;
    }
    Sector data{};
    if (SendAtaRequest(ioctl_, drive.fd.get(), in, data) == Transfer::kOk) {
      if (SectorHasTemperature(data)) {
        PutSector(data, out);
        last_answer_.source = AnswerSource::kAtaSmart;
        last_answer_.failing = AskSmartStatus(ioctl_, drive.fd.get());
        drive.values = Values::kAtaTable;
        return true;
      }
      table_without_temperature = data;
    }
  }
  if (drive.rightless ? AnswerWithoutRights(drive, out) : AnswerFromSensor(drive, out)) {
    return true;
  }
  if (table_without_temperature) {
    // The drive's own table stands, though it shows the program nothing.
    PutSector(*table_without_temperature, out);
    last_answer_.source = AnswerSource::kAtaSmart;
    last_answer_.failing = AskSmartStatus(ioctl_, drive.fd.get());
    drive.values = Values::kAtaTable;
    return true;
  }
  return false;
}

bool LinuxDriveIo::AnswerFromSensor(OpenDrive& drive, SmartOutBlock& out) {
  const std::optional<std::filesystem::path> sensor =
      linux_drive::FindDiskSensor(numbering_.roots().sys, drive.disk);
  if (!sensor) {
    return false;
  }
  const std::optional<std::uint8_t> celsius = linux_drive::ReadSensorCelsius(*sensor);
  if (!celsius) {
    return false;
  }
  PutSector(TemperatureValuesSector(*celsius), out);
  last_answer_.source = AnswerSource::kSensor;
  last_answer_.sensor = sensor->string();
  drive.values = Values::kBuilt;
  return true;
}

bool LinuxDriveIo::AnswerWithoutRights(OpenDrive& drive, SmartOutBlock& out) {
  if (drive.rotational) {
    return AnswerFromService(drive, out) || AnswerFromSensor(drive, out);
  }
  return AnswerFromSensor(drive, out) || AnswerFromService(drive, out);
}

bool LinuxDriveIo::HasSourceWithoutRights(OpenDrive& drive) {
  const auto sensor = [&] {
    return linux_drive::FindDiskSensor(numbering_.roots().sys, drive.disk).has_value();
  };
  const auto service = [&] { return AskService(drive).celsius.has_value(); };
  return drive.rotational ? service() || sensor() : sensor() || service();
}

const linux_drive::UdisksReading& LinuxDriveIo::AskService(OpenDrive& drive) {
  if (!drive.service) {
    if (!service_) {
      static linux_drive::UdisksReader reader;
      service_ = [](const std::string& disk, bool nvme) { return reader.Read(disk, nvme); };
    }
    drive.service = service_(drive.disk, drive.nvme);
  }
  return *drive.service;
}

bool LinuxDriveIo::AnswerFromService(OpenDrive& drive, SmartOutBlock& out) {
  const linux_drive::UdisksReading& reading = AskService(drive);
  if (!reading.celsius) {
    last_answer_.service_reason = reading.reason;
    return false;
  }
  PutSector(TemperatureValuesSector(*reading.celsius), out);
  last_answer_.source = AnswerSource::kUdisks;
  last_answer_.service_object = reading.drive;
  last_answer_.failing = reading.failing;
  if (reading.updated) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto updated = static_cast<std::int64_t>(
        std::min<std::uint64_t>(*reading.updated, std::numeric_limits<std::int64_t>::max()));
    // A clock set back since the service's read must not give a reading from the future.
    last_answer_.age = std::chrono::seconds(std::max<std::int64_t>(0, now - updated));
  }
  drive.values = Values::kBuilt;
  return true;
}

bool LinuxDriveIo::AnswerThresholds(OpenDrive& drive, const SmartInBlock& in, SmartOutBlock& out) {
  if (drive.values == Values::kBuilt) {
    PutSector(TemperatureThresholdsSector(), out);
    return true;
  }
  return AnswerFromAtaDrive(drive, in, out);
}

bool LinuxDriveIo::AnswerFromAtaDrive(OpenDrive& drive, const SmartInBlock& in,
                                      SmartOutBlock& out) {
  if (!drive.fd || drive.nvme || Asleep(drive)) {
    return false;
  }
  Sector data{};
  if (SendAtaRequest(ioctl_, drive.fd.get(), in, data) != Transfer::kOk) {
    return false;
  }
  PutSector(data, out);
  return true;
}

bool LinuxDriveIo::Asleep(OpenDrive& drive) {
  // Asked once per open: the reader's two requests follow each other at once.
  if (!drive.power) {
    drive.power = AskPowerMode(ioctl_, drive.fd.get());
  }
  return *drive.power == linux_ata::PowerMode::kStandby;
}

void LinuxDriveIo::CloseDevice(DriveHandle handle) {
  open_.erase(static_cast<std::intptr_t>(handle));
}

IDriveIo& SystemDriveIo() {
  static LinuxDriveIo io;
  return io;
}

}  // namespace platform
