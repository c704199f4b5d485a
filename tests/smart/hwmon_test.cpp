// Finding a disk's kernel sensor in each layout the kernel uses, and reading it.
#include "os/linux/hwmon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/smart/fake_sys.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_drive::FindDiskSensor;
using platform::linux_drive::ReadSensorCelsius;
using smart_test::FakeSys;

// Gives each test its own fake tree, so a sensor written by one test cannot be found by another.
class HwmonTest : public testing::Test {
 protected:
  // The path is made relative by text alone, without resolving links. That keeps the route through
  // block/<disk>/device visible in the result; a resolved path would start with devices/ and hide
  // which links were followed.
  std::optional<std::string> Found(const std::string& disk) const {
    const std::optional<fs::path> sensor = FindDiskSensor(sys.sys().string(), disk);
    if (!sensor) {
      return std::nullopt;
    }
    return sensor->lexically_relative(sys.sys()).string();
  }
  FakeSys sys;
};

TEST_F(HwmonTest, NvmeControllerCarriesTheSensor) {
  // Without multipath the namespace's device is the controller, which holds hwmon directly.
  sys.Disk("pci0000:00/0000:00:1d.0/nvme/nvme0", "nvme0n1", "259:0");
  // Written into the controller's folder, which is where the disk's `device` link leads.
  FakeSys::Write(sys.sys() / "devices/pci0000:00/0000:00:1d.0/nvme/nvme0/hwmon1/temp1_input",
                 "38850\n");
  EXPECT_EQ(Found("nvme0n1"), "block/nvme0n1/device/hwmon1/temp1_input");
}

TEST_F(HwmonTest, NvmeSubsystemLeadsToItsController) {
  // With native multipath the disk hangs under the subsystem, which links its controllers.
  const fs::path controller = sys.sys() / "devices/pci0000:00/0000:00:1d.0/nvme/nvme0";
  FakeSys::Write(controller / "hwmon3/temp1_input", "38850\n");
  sys.Disk("virtual/nvme-subsystem/nvme-subsys0", "nvme0n1", "259:0");
  // This link is the only way from the subsystem to the controller, so the search has to go one
  // level below `device` to reach the sensor.
  FakeSys::Link(sys.sys() / "devices/virtual/nvme-subsystem/nvme-subsys0/nvme0", controller);
  EXPECT_EQ(Found("nvme0n1"), "block/nvme0n1/device/nvme0/hwmon3/temp1_input");
}

// Here an extra folder named hwmon lies between the device and the numbered one, unlike the NVMe
// layouts.
TEST_F(HwmonTest, DrivetempHangsUnderTheScsiDevice) {
  const std::string scsi = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  sys.Disk(scsi, "sda", "8:0");
  FakeSys::Write(sys.sys() / "devices" / scsi / "hwmon/hwmon4/temp1_input", "31000\n");
  EXPECT_EQ(Found("sda"), "block/sda/device/hwmon/hwmon4/temp1_input");
}

// The numbers compare by value: 9 comes before 10, although "hwmon10" sorts first as text. Folder
// 2 is lower still but has no reading, so the answer is 9.
TEST_F(HwmonTest, LowestNumberedSensorWithAReadingFileWins) {
  const std::string scsi = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  sys.Disk(scsi, "sda", "8:0");
  const fs::path hwmon = sys.sys() / "devices" / scsi / "hwmon";
  FakeSys::Write(hwmon / "hwmon10/temp1_input", "1\n");
  FakeSys::Write(hwmon / "hwmon9/temp1_input", "1\n");
  fs::create_directories(hwmon / "hwmon2");  // no temp1_input: passed over
  EXPECT_EQ(Found("sda"), "block/sda/device/hwmon/hwmon9/temp1_input");
}

// Covers a disk without a sensor, a disk that does not exist, and names that are not one plain
// folder name.
TEST_F(HwmonTest, NoSensorNoPath) {
  sys.Disk("pci0000:00/0000:00:05.0/virtio2", "vda", "254:0");
  EXPECT_EQ(Found("vda"), std::nullopt);
  EXPECT_EQ(Found("sdz"), std::nullopt);
  for (const char* odd : {"", ".", "..", "../block/vda", "vda/.."}) {
    EXPECT_EQ(Found(odd), std::nullopt) << odd;
  }
}

// The file holds thousandths of a degree: 38850 rounds up to 39 and 38499 down to 38. Values
// outside the byte's range are clamped, so -5000 gives 0 and 300000 gives 255, while text that is
// no usable number gives no reading at all.
TEST_F(HwmonTest, ReadsWholeDegreesRoundedToNearest) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> celsius;
  };
  const Case cases[] = {
      {"38850\n", 39},
      {"38499\n", 38},
      {"-5000\n", 0},
      {"300000\n", 255},
      {"", std::nullopt},
      {"garbage\n", std::nullopt},
      {"1234567890123456789012345678901234567890\n", std::nullopt},  // longer than any reading
  };
  const fs::path file = sys.root() / "temp1_input";
  for (const Case& c : cases) {
    FakeSys::Write(file, c.text);
    EXPECT_EQ(ReadSensorCelsius(file), c.celsius) << c.text;
  }
  EXPECT_EQ(ReadSensorCelsius(sys.root() / "absent"), std::nullopt);
  EXPECT_EQ(ReadSensorCelsius(sys.root()), std::nullopt) << "a folder reads nothing";
}

}  // namespace
