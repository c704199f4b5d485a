#include "os/linux/physical_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::linux_drive::IsVirtualBlockDevice;
using platform::linux_drive::ListWholeDisks;
using platform::linux_drive::NaturalLess;
using platform::linux_drive::ParsePhysicalDrivePath;

struct PathCase {
  const char* path;
  std::optional<int> drive;
};

class ParsePhysicalDrivePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ParsePhysicalDrivePathTest, AcceptsOnlyTheWindowsDriveForm) {
  EXPECT_EQ(ParsePhysicalDrivePath(GetParam().path), GetParam().drive) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ParsePhysicalDrivePathTest,
    testing::Values(PathCase{"\\\\.\\PhysicalDrive0", 0}, PathCase{"\\\\.\\PhysicalDrive1", 1},
                    PathCase{"\\\\.\\PhysicalDrive256", 256},
                    PathCase{"\\\\.\\PhysicalDrive2147483647", 2147483647},
                    PathCase{"\\\\.\\physicaldrive3", 3}, PathCase{"\\\\.\\PHYSICALDRIVE4", 4},
                    PathCase{"\\\\.\\PhysicalDrive-1", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive+1", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive01", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive 1", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive1 ", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive1x", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive2147483648", std::nullopt},
                    PathCase{"\\\\.\\PhysicalDrive99999999999999999999", std::nullopt},
                    PathCase{"\\\\?\\PhysicalDrive0", std::nullopt},
                    PathCase{"\\\\.\\CdRom0", std::nullopt}, PathCase{"/dev/sda", std::nullopt},
                    PathCase{"PhysicalDrive0", std::nullopt}, PathCase{"", std::nullopt}));

TEST(NaturalLessTest, DigitRunsCompareByValue) {
  const std::vector<std::string> sorted = {
      "hda",      "mmcblk0", "mmcblk1", "mmcblk10", "nvme0n1", "nvme0n2", "nvme1n1", "nvme2n1",
      "nvme10n1", "sda",     "sdaa",    "sdb",      "sdz",     "vda",     "vdb",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_FALSE(NaturalLess(sorted[i], sorted[i])) << sorted[i];
    for (std::size_t j = i + 1; j < sorted.size(); ++j) {
      EXPECT_TRUE(NaturalLess(sorted[i], sorted[j])) << sorted[i] << " < " << sorted[j];
      EXPECT_FALSE(NaturalLess(sorted[j], sorted[i])) << sorted[j] << " !< " << sorted[i];
    }
  }
}

TEST(NaturalLessTest, HugeAndZeroPaddedRunsStayStrict) {
  EXPECT_TRUE(NaturalLess("x99999999999999999999999", "x100000000000000000000000"));
  EXPECT_TRUE(NaturalLess("x1", "x01"));
  EXPECT_FALSE(NaturalLess("x01", "x1"));
  EXPECT_TRUE(NaturalLess("x01", "x2"));
  EXPECT_TRUE(NaturalLess("x", "x0"));
}

TEST(IsVirtualBlockDeviceTest, LeavesOutKernelVirtualDevices) {
  for (const char* name : {"loop0", "loop12", "ram0", "zram0", "dm-0", "dm-12", "md0", "md127"}) {
    EXPECT_TRUE(IsVirtualBlockDevice(name)) << name;
  }
  for (const char* name : {"sda", "vda", "nvme0n1", "hda", "mmcblk0", "xvda", "sr0"}) {
    EXPECT_FALSE(IsVirtualBlockDevice(name)) << name;
  }
}

class ListWholeDisksTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("varnok-sysblock-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(ListWholeDisksTest, NaturalOrderWithoutVirtualDevices) {
  for (const char* name : {"sdb", "loop0", "nvme10n1", "sda", "zram0", "dm-3", "nvme2n1", "md127",
                           "sdaa", "ram15", "loop10", "vda"}) {
    fs::create_directory(root_ / name);
  }
  EXPECT_EQ(ListWholeDisks(root_.string()),
            (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdaa", "sdb", "vda"}));
}

TEST_F(ListWholeDisksTest, SymlinksCountLikeTheKernelsOwn) {
  // /sys/block entries are symbolic links into /sys/devices.
  fs::create_directories(root_ / "devices" / "vda");
  fs::create_directories(root_ / "block");
  fs::create_directory_symlink(root_ / "devices" / "vda", root_ / "block" / "vda");
  fs::create_directory_symlink(root_ / "devices" / "vda", root_ / "block" / "loop1");
  EXPECT_EQ(ListWholeDisks((root_ / "block").string()), (std::vector<std::string>{"vda"}));
}

TEST_F(ListWholeDisksTest, MissingFolderListsNothing) {
  EXPECT_TRUE(ListWholeDisks((root_ / "absent").string()).empty());
  EXPECT_TRUE(ListWholeDisks(root_.string()).empty());
}

}  // namespace
