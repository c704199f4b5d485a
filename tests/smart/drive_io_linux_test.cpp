// The Linux backend on a fixture: the mapping from drive number to /dev node, the open, and the
// fallback chain on a node that supports neither SG_IO nor HDIO_DRIVE_CMD.
#include "os/linux/drive_io_linux.h"

#include <gtest/gtest.h>

#include <linux/hdreg.h>
#include <scsi/sg.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "smart/USmart.h"
#include "tests/smart/fake_sys.h"

namespace {

namespace fs = std::filesystem;
using platform::DriveHandle;
using platform::LinuxDriveIo;
using platform::OpenFailure;

class LinuxDriveIoTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("varnok-drive-" + std::to_string(std::random_device{}()));
    for (const char* name : {"loop0", "vdb", "vda", "dm-0"}) {
      fs::create_directories(root_ / "sys" / "block" / name);
    }
    fs::create_directories(root_ / "dev");
    // vda is a plain file, so it opens but rejects both SMART ioctls; vdb has no node at all.
    std::ofstream(root_ / "dev" / "vda") << "not a disk";
  }
  void TearDown() override { fs::remove_all(root_); }

  LinuxDriveIo Io() const {
    return LinuxDriveIo({.sys = (root_ / "sys").string(),
                         .dev = (root_ / "dev").string(),
                         .mountinfo = (root_ / "mountinfo").string()});
  }

  fs::path root_;
};

TEST_F(LinuxDriveIoTest, DescribesTheNodeEachDriveNumberReaches) {
  const LinuxDriveIo io = Io();
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(0)), (root_ / "dev" / "vda").string());
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(1)), (root_ / "dev" / "vdb").string());
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(2)), "");
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(-1)), "");
  EXPECT_EQ(io.DescribeDevice("/dev/vda"), "");
}

TEST_F(LinuxDriveIoTest, OpenFailsWithoutADriveOrANode) {
  LinuxDriveIo io = Io();
  for (const int drive : {1, 2, -1, 256}) {
    EXPECT_EQ(io.OpenDevice(PhysicalDrivePath(drive)), DriveHandle::kInvalid) << drive;
    EXPECT_EQ(io.LastOpenFailure(), OpenFailure::kNoSuchDrive) << drive;
  }
}

TEST_F(LinuxDriveIoTest, RejectedIoctlsLeaveTheAnswerZeroed) {
  LinuxDriveIo io = Io();
  const DriveHandle handle = io.OpenDevice(PhysicalDrivePath(0));
  ASSERT_NE(handle, DriveHandle::kInvalid);
  EXPECT_EQ(io.LastOpenFailure(), OpenFailure::kNone);
  for (const std::uint8_t features : {platform::kReadAttributes, platform::kReadThresholds}) {
    platform::SmartOutBlock out;
    out.fill(0xAA);
    EXPECT_FALSE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, features), out));
    EXPECT_EQ(out, platform::SmartOutBlock{});
  }
  io.CloseDevice(handle);
}

TEST_F(LinuxDriveIoTest, ReaderEmptiesTheListOnASilentDrive) {
  LinuxDriveIo io = Io();
  TZibSmartArray list{{194, 0x22, 100, 100, 0, {38, 0, 0, 0, 0, 0}}};
  EXPECT_EQ(QuerySmartAttributes(0, list, io), TSmartOpen::Opened);
  EXPECT_TRUE(list.empty());
}

TEST_F(LinuxDriveIoTest, ForeignHandlesAreRefused) {
  LinuxDriveIo io = Io();
  for (const auto handle :
       {DriveHandle::kInvalid, static_cast<DriveHandle>(-7), static_cast<DriveHandle>(1 << 30)}) {
    platform::SmartOutBlock out;
    out.fill(0x55);
    EXPECT_FALSE(
        io.SmartRcvDriveData(handle, BuildSmartInBlock(0, platform::kReadAttributes), out));
    EXPECT_EQ(out, platform::SmartOutBlock{});
    io.CloseDevice(handle);  // must neither crash nor close anything of ours
  }
}

}  // namespace

namespace {

using platform::AnswerSource;
using smart_test::FakeSys;

// A machine as the kernel shows it: an NVMe disk (drive 0, the root file system) with its
// controller's sensor, a SATA disk with drivetemp's sensor, and a virtio disk with no sensor.
// The device nodes are plain files, which open but take no ioctl, as a disk does for a process
// without the rights to send commands.
class LinuxSensorTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path nvme = sys.Disk("pci0000:00/0000:00:1d.0/nvme/nvme0", "nvme0n1", "259:0");
    sys.Partition(nvme, "nvme0n1p2", "259:2");
    sys.Mountinfo(FakeSys::MountLine("259:2", "/", "ext4", "/dev/nvme0n1p2"));
    FakeSys::Write(nvme.parent_path() / "hwmon1" / "temp1_input", "36500\n");
    sys.Disk(kScsi, "sda", "8:0");
    FakeSys::Write(sys.sys() / "devices" / kScsi / "hwmon/hwmon2/temp1_input", "29400\n");
    sys.Disk("pci0000:00/0000:00:05.0/virtio2", "vda", "254:0");
    for (const char* node : {"nvme0n1", "sda", "vda"}) {
      FakeSys::Write(sys.dev() / node, "not a disk");
    }
  }

  LinuxDriveIo Io(LinuxDriveIo::NodeOpener opener = {},
                  LinuxDriveIo::DeviceIoctl ioctl = {}) const {
    return LinuxDriveIo({.sys = sys.sys().string(),
                         .dev = sys.dev().string(),
                         .mountinfo = sys.mountinfo().string()},
                        std::move(opener), std::move(ioctl));
  }

  static int Refuse(const char*, int) {
    errno = EACCES;
    return -1;
  }

  static constexpr const char* kScsi = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  FakeSys sys;
};

TEST_F(LinuxSensorTest, NumbersTheRootDiskFirst) {
  const LinuxDriveIo io = Io();
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(0)), (sys.dev() / "nvme0n1").string());
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(1)), (sys.dev() / "sda").string());
  EXPECT_EQ(io.DescribeDevice(PhysicalDrivePath(2)), (sys.dev() / "vda").string());
}

TEST_F(LinuxSensorTest, DescribesDrivesWithoutOpeningThem) {
  FakeSys::Write(sys.sys() / "block/sda/device/model", "VARNOK-SATA-DISK\n");
  int opens = 0;
  const LinuxDriveIo io = Io([&opens](const char*, int) {
    ++opens;
    return -1;
  });
  EXPECT_EQ(io.DescribeDrive(PhysicalDrivePath(0)), (platform::DriveFacts{"", "nvme"}));
  EXPECT_EQ(io.DescribeDrive(PhysicalDrivePath(1)),
            (platform::DriveFacts{"VARNOK-SATA-DISK", "ata"}));
  EXPECT_EQ(io.DescribeDrive(PhysicalDrivePath(2)), (platform::DriveFacts{"", "virtio"}));
  EXPECT_EQ(io.DescribeDrive(PhysicalDrivePath(3)), std::nullopt);
  EXPECT_EQ(opens, 0);
}

TEST_F(LinuxSensorTest, DrivesThatTakeNoCommandAnswerFromTheirSensor) {
  struct Case {
    int drive;
    std::uint8_t celsius;
    const char* sensor;
  };
  const Case cases[] = {
      {0, 37, "nvme0n1/device/hwmon1/temp1_input"},    // 36.5 rounds up
      {1, 29, "sda/device/hwmon/hwmon2/temp1_input"},  // 29.4 rounds down
  };
  for (const Case& c : cases) {
    LinuxDriveIo io = Io();
    TZibSmartArray list;
    ASSERT_EQ(QuerySmartAttributes(c.drive, list, io), TSmartOpen::Opened) << c.drive;
    EXPECT_EQ(io.LastOpenFailure(), OpenFailure::kNone);
    EXPECT_EQ(list, (TZibSmartArray{{194, 0, 0, 0, 0, {c.celsius, 0, 0, 0, 0, 0}}})) << c.drive;
    const platform::AnswerReport answer = io.LastAnswer();
    EXPECT_EQ(answer.source, AnswerSource::kSensor);
    EXPECT_EQ(answer.sensor, (sys.sys() / "block" / c.sensor).string());
    EXPECT_FALSE(answer.standby);
    EXPECT_FALSE(answer.health.has_value());
  }
}

TEST_F(LinuxSensorTest, DeniedDriveWithASensorOpensSensorOnly) {
  LinuxDriveIo io = Io(Refuse);
  const DriveHandle handle = io.OpenDevice(PhysicalDrivePath(0));
  ASSERT_NE(handle, DriveHandle::kInvalid);
  // Root (as the tests may run) is told "blocked", anyone else "denied": never "no such drive".
  EXPECT_TRUE(io.LastOpenFailure() == OpenFailure::kAccessDenied ||
              io.LastOpenFailure() == OpenFailure::kBlocked);

  platform::SmartOutBlock out;
  out.fill(0xAA);
  ASSERT_TRUE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, platform::kReadAttributes), out));
  platform::SmartOutBlock values{};
  values[platform::kOutDataOffset + 2] = 194;
  values[platform::kOutDataOffset + 7] = 37;
  EXPECT_EQ(out, values);

  out.fill(0xAA);
  ASSERT_TRUE(io.SmartRcvDriveData(handle, BuildSmartInBlock(0, platform::kReadThresholds), out));
  platform::SmartOutBlock thresholds{};
  thresholds[platform::kOutDataOffset + 2] = 194;
  EXPECT_EQ(out, thresholds);

  // Nothing but the two SMART reads: a sensor cannot answer a command.
  platform::SmartInBlock other = BuildSmartInBlock(0, 0xDA);  // RETURN STATUS
  EXPECT_FALSE(io.SmartRcvDriveData(handle, other, out));
  io.CloseDevice(handle);
  EXPECT_EQ(io.LastAnswer().source, AnswerSource::kSensor) << "the report outlives the handle";
}

TEST_F(LinuxSensorTest, DeniedDriveWithoutASensorDoesNotOpen) {
  LinuxDriveIo io = Io(Refuse);
  EXPECT_EQ(io.OpenDevice(PhysicalDrivePath(2)), DriveHandle::kInvalid);
  EXPECT_TRUE(io.LastOpenFailure() == OpenFailure::kAccessDenied ||
              io.LastOpenFailure() == OpenFailure::kBlocked);
}

TEST_F(LinuxSensorTest, AMissingNodeIsNoDriveEvenWithASensor) {
  fs::remove(sys.dev() / "sda");
  LinuxDriveIo io = Io();
  EXPECT_EQ(io.OpenDevice(PhysicalDrivePath(1)), DriveHandle::kInvalid);
  EXPECT_EQ(io.LastOpenFailure(), OpenFailure::kNoSuchDrive);
}

TEST_F(LinuxSensorTest, UnreadableSensorAnswersNothing) {
  FakeSys::Write(sys.sys() / "devices" / kScsi / "hwmon/hwmon2/temp1_input", "");
  LinuxDriveIo io = Io();
  TZibSmartArray list{{194, 0, 0, 0, 0, {50}}};
  EXPECT_EQ(QuerySmartAttributes(1, list, io), TSmartOpen::Opened);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(io.LastAnswer().source, AnswerSource::kNone);
  EXPECT_EQ(io.LastAnswer().sensor, "");
}

TEST_F(LinuxSensorTest, SensorIsReadAgainAtEveryQuery) {
  LinuxDriveIo io = Io(Refuse);
  TZibSmartArray list;
  QuerySmartAttributes(0, list, io);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].RawData[0], 37);
  FakeSys::Write(sys.sys() / "devices/pci0000:00/0000:00:1d.0/nvme/nvme0/hwmon1/temp1_input",
                 "41000\n");
  QuerySmartAttributes(0, list, io);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].RawData[0], 41);
}

TEST_F(LinuxSensorTest, HandlesAreNotFileDescriptors) {
  LinuxDriveIo io = Io();
  const DriveHandle first = io.OpenDevice(PhysicalDrivePath(0));
  const DriveHandle second = io.OpenDevice(PhysicalDrivePath(1));
  ASSERT_NE(first, DriveHandle::kInvalid);
  ASSERT_NE(second, DriveHandle::kInvalid);
  EXPECT_NE(first, second);
  io.CloseDevice(first);
  platform::SmartOutBlock out{};
  EXPECT_FALSE(io.SmartRcvDriveData(first, BuildSmartInBlock(0, platform::kReadAttributes), out))
      << "a closed handle is dead";
  EXPECT_TRUE(io.SmartRcvDriveData(second, BuildSmartInBlock(1, platform::kReadAttributes), out));
  io.CloseDevice(second);
  io.CloseDevice(second);  // twice: harmless
}

}  // namespace

namespace {

// An ATA disk behind the node, as SAT and ACS describe it: it answers ATA PASS-THROUGH(16)
// through SG_IO or, where the driver has no SG_IO, HDIO_DRIVE_CMD. CHECK POWER MODE (E5h)
// returns `power` in the sector count; SMART READ DATA (B0h/D0h) a table whose attribute 194
// reads 41 °C; SMART RETURN STATUS (B0h/DAh) leaves `verdict` in LBA mid and high, through SG_IO
// or HDIO_DRIVE_TASK. Every ATA command it is sent is recorded.
struct FakeAtaDisk {
  bool sg_io = true;
  std::uint8_t power = 0xFF;
  std::vector<std::string> commands;
  std::array<std::uint8_t, 2> verdict = {0x4F, 0xC2};
  bool fixed_sense = false;  // answer CK_COND in fixed-format sense, as some bridges do

  static constexpr std::uint8_t kCheckPowerMode = 0xE5;
  static constexpr std::uint8_t kSmart = 0xB0;
  static constexpr std::uint8_t kReturnStatus = 0xDA;

  int operator()(int, unsigned long request, void* arg) {
    if (request == SG_IO) {
      if (!sg_io) {
        errno = ENOTTY;
        return -1;
      }
      auto* header = static_cast<sg_io_hdr_t*>(arg);
      const std::uint8_t* cdb = header->cmdp;
      if (header->interface_id != 'S' || header->cmd_len != 16 || cdb[0] != 0x85) {
        errno = EINVAL;
        return -1;
      }
      const std::uint8_t command = cdb[14];
      const std::uint8_t features = cdb[4];
      Record("sg", command, features);
      header->status = 0;
      header->host_status = 0;
      header->driver_status = 0;
      header->sb_len_wr = 0;
      if (command == kCheckPowerMode) {
        // CK_COND (byte 2, bit 5) asks for the registers back: CHECK CONDITION, sense key
        // RECOVERED ERROR, ASC/ASCQ 00h/1Dh, with an ATA Status Return descriptor (09h).
        if ((cdb[2] & 0x20) == 0)
          return 0;
        const std::uint8_t sense[] = {0x72, 0x01, 0x00,  0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x00,
                                      0x00, 0x00, power, 0,    0, 0, 0, 0,  0,    0x40, 0x50};
        std::memcpy(header->sbp, sense, std::min<std::size_t>(sizeof sense, header->mx_sb_len));
        header->sb_len_wr = static_cast<unsigned char>(sizeof sense);
        header->status = 0x02;
        header->masked_status = 0x01;
        header->driver_status = 0x08;  // DRIVER_SENSE
        return 0;
      }
      if (command == kSmart && features == kReturnStatus &&
          header->dxfer_direction == SG_DXFER_NONE) {
        if ((cdb[2] & 0x20) == 0 || cdb[10] != 0x4F || cdb[12] != 0xC2)
          return 0;
        const std::vector<std::uint8_t> sense =
            fixed_sense ? std::vector<std::uint8_t>{0x70, 0,    0x01, 0, 0x50,       0xA0,
                                                    0,    10,   0,    0, verdict[0], verdict[1],
                                                    0x00, 0x1D, 0,    0, 0,          0}
                        : std::vector<std::uint8_t>{
                              0x72, 0x01, 0x00, 0x1D, 0, 0, 0,          14, 0x09,       0x0C, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0, 0, verdict[0], 0,  verdict[1], 0xA0, 0x50};
        std::memcpy(header->sbp, sense.data(),
                    std::min<std::size_t>(sense.size(), header->mx_sb_len));
        header->sb_len_wr = static_cast<unsigned char>(sense.size());
        header->status = 0x02;
        header->masked_status = 0x01;
        header->driver_status = 0x08;
        return 0;
      }
      if (command == kSmart && header->dxfer_direction == SG_DXFER_FROM_DEV &&
          header->dxfer_len == 512) {
        Table(features, static_cast<std::uint8_t*>(header->dxferp));
        return 0;
      }
      errno = EIO;
      return -1;
    }
    if (request == HDIO_DRIVE_CMD) {
      auto* args = static_cast<std::uint8_t*>(arg);
      Record("hdio", args[0], args[2]);
      if (args[0] == kCheckPowerMode) {
        args[0] = 0x50;  // status, error, sector count written back
        args[1] = 0;
        args[2] = power;
        return 0;
      }
      if (args[0] == kSmart) {
        Table(args[2], args + 4);
        return 0;
      }
    }
    if (request == HDIO_DRIVE_TASK) {
      auto* args = static_cast<std::uint8_t*>(arg);
      Record("task", args[0], args[1]);
      if (args[0] == kSmart && args[1] == kReturnStatus && args[4] == 0x4F && args[5] == 0xC2) {
        args[0] = 0x50;  // status, error, then the registers written back
        args[1] = 0;
        args[4] = verdict[0];
        args[5] = verdict[1];
        return 0;
      }
    }
    errno = ENOTTY;
    return -1;
  }

  void Record(const char* path, std::uint8_t command, std::uint8_t features) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %02X/%02X", path, command, features);
    commands.emplace_back(text);
  }

  // READ DATA: revision 0x0010, attribute 194 (flags 0x0022, value 100/100, raw 41 °C) in the
  // first of the 30 12-byte slots; READ THRESHOLDS: its threshold 0. Byte 511 makes the sum of
  // all 512 bytes zero.
  static void Table(std::uint8_t features, std::uint8_t* sector) {
    std::fill_n(sector, 512, 0);
    sector[0] = 0x10;
    sector[2] = 194;
    if (features == 0xD0) {
      sector[3] = 0x22;
      sector[5] = 100;
      sector[6] = 100;
      sector[7] = 41;
    }
    unsigned sum = 0;
    for (int i = 0; i < 511; ++i)
      sum += sector[i];
    sector[511] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  }
};

TEST_F(LinuxSensorTest, ASleepingDriveGetsNoSmartReadAndNoSensorRead) {
  struct Case {
    bool sg_io;
    std::uint8_t power;
    std::vector<std::string> commands;  // sent during one query: values, then thresholds
    bool answered;                      // 41 from the drive's own table
  };
  const Case cases[] = {
      {true, 0x00, {"sg E5/00"}, false},  // Standby_z: asked once per open, then left alone
      {true, 0x01, {"sg E5/00"}, false},  // Standby_y
      // Active or idle: the table, the drive's verdict on it, the thresholds.
      {true, 0xFF, {"sg E5/00", "sg B0/D0", "sg B0/DA", "sg B0/D1"}, true},
      {true, 0x80, {"sg E5/00", "sg B0/D0", "sg B0/DA", "sg B0/D1"}, true},  // idle
      {false, 0x00, {"hdio E5/00"}, false},  // no SG_IO: the old interface
      {false, 0xFF, {"hdio E5/00", "hdio B0/D0", "task B0/DA", "hdio B0/D1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "SG_IO " << c.sg_io << ", power 0x" << std::hex << int{c.power});
    FakeAtaDisk disk{.sg_io = c.sg_io, .power = c.power, .commands = {}};
    LinuxDriveIo io = Io({}, std::ref(disk));
    TZibSmartArray list{{194, 0, 0, 0, 0, {50}}};
    ASSERT_EQ(QuerySmartAttributes(1, list, io), TSmartOpen::Opened);
    std::vector<std::string> ata_commands;  // the refused SG_IO attempts are not ATA commands
    std::copy_if(disk.commands.begin(), disk.commands.end(), std::back_inserter(ata_commands),
                 [&](const std::string& command) { return c.sg_io || !command.starts_with("sg"); });
    EXPECT_EQ(ata_commands, c.commands);
    const platform::AnswerReport answer = io.LastAnswer();
    if (c.answered) {
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].Id, 194);
      EXPECT_EQ(list[0].RawData[0], 41);
      EXPECT_EQ(answer.source, AnswerSource::kAtaSmart);
      EXPECT_EQ(answer.failing, false);
      EXPECT_FALSE(answer.standby);
    } else {
      // drivetemp's sensor (29 °C) would wake the disk just the same: it is not read either.
      EXPECT_TRUE(list.empty());
      EXPECT_TRUE(answer.standby);
      EXPECT_EQ(answer.source, AnswerSource::kNone);
      EXPECT_EQ(answer.sensor, "");
      EXPECT_EQ(answer.failing, std::nullopt);
    }
  }
}

TEST_F(LinuxSensorTest, TheDrivesVerdictFollowsItsTable) {
  struct Case {
    const char* name;
    bool sg_io;
    bool fixed_sense;
    std::array<std::uint8_t, 2> verdict;
    std::optional<bool> failing;
  };
  const Case cases[] = {
      {"SG_IO, good", true, false, {0x4F, 0xC2}, false},
      {"SG_IO, threshold exceeded", true, false, {0xF4, 0x2C}, true},
      {"SG_IO in fixed sense, threshold exceeded", true, true, {0xF4, 0x2C}, true},
      {"SG_IO, registers that say neither", true, false, {0x00, 0x00}, std::nullopt},
      {"HDIO_DRIVE_TASK, good", false, false, {0x4F, 0xC2}, false},
      {"HDIO_DRIVE_TASK, threshold exceeded", false, false, {0xF4, 0x2C}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAtaDisk disk{
        .sg_io = c.sg_io, .commands = {}, .verdict = c.verdict, .fixed_sense = c.fixed_sense};
    LinuxDriveIo io = Io({}, std::ref(disk));
    TZibSmartArray list;
    ASSERT_EQ(QuerySmartAttributes(1, list, io), TSmartOpen::Opened);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(io.LastAnswer().source, AnswerSource::kAtaSmart);
    EXPECT_EQ(io.LastAnswer().failing, c.failing);
  }
}

TEST_F(LinuxSensorTest, NoVerdictIsAskedOfADriveThatDidNotAnswerItsTable) {
  // The disk takes no SMART read at all: its sensor answers, and RETURN STATUS is not sent.
  std::vector<std::string> sent;
  LinuxDriveIo io = Io({}, [&sent](int, unsigned long request, void* arg) {
    if (request == SG_IO) {
      const auto* header = static_cast<const sg_io_hdr_t*>(arg);
      char text[8];
      std::snprintf(text, sizeof text, "%02X/%02X", header->cmdp[14], header->cmdp[4]);
      sent.emplace_back(text);
    }
    errno = EIO;
    return -1;
  });
  TZibSmartArray list;
  ASSERT_EQ(QuerySmartAttributes(1, list, io), TSmartOpen::Opened);
  EXPECT_EQ(io.LastAnswer().source, AnswerSource::kSensor);
  EXPECT_EQ(io.LastAnswer().failing, std::nullopt);
  EXPECT_EQ(sent, (std::vector<std::string>{"E5/00", "B0/D0"}));
}

}  // namespace
