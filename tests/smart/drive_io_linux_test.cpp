// The Linux backend on a fixture: the mapping from drive number to /dev node, the open, and the
// fallback chain on a node that supports neither SG_IO nor HDIO_DRIVE_CMD.
#include "os/linux/drive_io_linux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

  LinuxDriveIo Io(LinuxDriveIo::NodeOpener opener = {}) const {
    return LinuxDriveIo({.sys = sys.sys().string(),
                         .dev = sys.dev().string(),
                         .mountinfo = sys.mountinfo().string()},
                        std::move(opener));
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
