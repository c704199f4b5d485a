// The Linux backend on a fixture: the mapping from drive number to /dev node, the open, and the
// fallback chain on a node that supports neither SG_IO nor HDIO_DRIVE_CMD.
#include "os/linux/drive_io_linux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "smart/USmart.h"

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
