/*
 * Checks how Windows-style drive paths are parsed and how Linux disks are matched to drive
 * numbers. The early tests take the building blocks one at a time: the path parser, the natural
 * name order, the filters on names and attributes, and the mount table parser. The later ones join
 * them on a fake machine, where a mount line leads to a device, the device to the whole disks
 * beneath it, and the chosen disk to position 0 of the numbering. A numbering object remembers its
 * first disk between calls, so those tests depend on the order in which the tree is changed and
 * listed. Identity, transport and model lookups are checked on the same machine.
 */
#include "os/linux/physical_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/smart/fake_sys.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_drive::DiskModel;
using platform::linux_drive::DiskTransport;
using platform::linux_drive::DriveNumbering;
using platform::linux_drive::FindRootDisk;
using platform::linux_drive::FindRootMount;
using platform::linux_drive::IsNeverNumbered;
using platform::linux_drive::ListWholeDisks;
using platform::linux_drive::NaturalLess;
using platform::linux_drive::ParsePhysicalDrivePath;
using platform::linux_drive::RootMount;
using platform::linux_drive::SystemRoots;
using platform::linux_drive::WholeDisksBeneath;

// A path and the number expected from it; nullopt means the path must be refused.
struct PathCase {
  const char* path;
  std::optional<int> drive;
};

// Each path runs as a test of its own, so one failure does not hide the rest.
class ParsePhysicalDrivePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ParsePhysicalDrivePathTest, AcceptsOnlyTheWindowsDriveForm) {
  EXPECT_EQ(ParsePhysicalDrivePath(GetParam().path), GetParam().drive) << GetParam().path;
}

// After escaping, the accepted form is two backslashes, a dot, a backslash, the word in any letter
// case, and a plain decimal number. The number must fit an int, so 2147483647 passes and
// 2147483648 does not. Signs, spaces, trailing text and a leading zero are refused, which leaves
// each drive a single spelling of its number; 0 itself is fine.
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

// The list is already in the expected order and each pair in it is compared: 15 names make 105
// pairs. Letters compare as text, so sda, sdaa, sdb; digit runs compare as numbers, so nvme2n1
// comes before nvme10n1.
TEST(NaturalLessTest, DigitRunsCompareByValue) {
  const std::vector<std::string> sorted = {
      "hda",      "mmcblk0", "mmcblk1", "mmcblk10", "nvme0n1", "nvme0n2", "nvme1n1", "nvme2n1",
      "nvme10n1", "sda",     "sdaa",    "sdb",      "sdz",     "vda",     "vdb",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A comparison used for sorting must be strict: a name is not less than itself, and of two
    // different names exactly one is less. std::sort has undefined behaviour without this.
    EXPECT_FALSE(NaturalLess(sorted[i], sorted[i])) << sorted[i];
    for (std::size_t j = i + 1; j < sorted.size(); ++j) {
      EXPECT_TRUE(NaturalLess(sorted[i], sorted[j])) << sorted[i] << " < " << sorted[j];
      EXPECT_FALSE(NaturalLess(sorted[j], sorted[i])) << sorted[j] << " !< " << sorted[i];
    }
  }
}

// The long runs exceed what 64 bits can hold, so converting them to an integer would overflow.
// Runs of equal value still need an order, and the shorter spelling comes first: x1, then x01,
// then x2. Treating x1 and x01 as equal would leave their order to chance.
TEST(NaturalLessTest, HugeAndZeroPaddedRunsStayStrict) {
  EXPECT_TRUE(NaturalLess("x99999999999999999999999", "x100000000000000000000000"));
  EXPECT_TRUE(NaturalLess("x1", "x01"));
  EXPECT_FALSE(NaturalLess("x01", "x1"));
  EXPECT_TRUE(NaturalLess("x01", "x2"));
  EXPECT_TRUE(NaturalLess("x", "x0"));
}

// The decision is made from the name alone. The near misses matter most: mmcblk0 is a disk while
// mmcblk0boot0 is not, so a match on the mmcblk prefix would be wrong in one direction or the
// other.
TEST(IsNeverNumberedTest, DevicesThatAreNoDiskOfTheirOwn) {
  for (const char* name : {"loop0", "loop12", "ram0", "zram0", "nbd0", "nbd15", "fd0", "sr0", "sr1",
                           "dm-0", "dm-12", "md0", "md127", "mmcblk0boot0", "mmcblk1boot1"}) {
    EXPECT_TRUE(IsNeverNumbered(name)) << name;
  }
  for (const char* name : {"sda", "vda", "nvme0n1", "hda", "mmcblk0", "mmcblk10", "xvda"}) {
    EXPECT_FALSE(IsNeverNumbered(name)) << name;
  }
}

// Uses a bare folder in place of sys/block, because the listing takes the folder as its argument
// and needs no device tree behind it.
class ListWholeDisksTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    root_ =
        fs::temp_directory_path() / ("varnok-sysblock-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  // GoogleTest calls this after a failed assertion too, so the folder is removed either way.
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// The entries are empty folders without size, removable or hidden files. A disk whose attributes
// are absent is therefore still listed, and only the names decide here: 15 go in and 6 come out.
TEST_F(ListWholeDisksTest, NaturalOrderWithoutDevicesThatAreNoDisks) {
  for (const char* name : {"sdb", "loop0", "nvme10n1", "sda", "zram0", "dm-3", "nvme2n1", "md127",
                           "sdaa", "ram15", "loop10", "vda", "sr0", "nbd3", "fd0"}) {
    fs::create_directory(root_ / name);
  }
  EXPECT_EQ(ListWholeDisks(root_.string()),
            (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdaa", "sdb", "vda"}));
}

// One attribute is enough to drop a disk: removable 1, size 0 or hidden 1. The files end in a
// newline as the kernel writes them, so the comparison has to cope with "0\n" and still tell it
// from "10\n".
TEST_F(ListWholeDisksTest, RemovableHiddenAndEmptyDisksGetNoNumber) {
  struct Disk {
    const char* name;
    const char* removable;
    const char* size;
    const char* hidden;
  };
  const Disk disks[] = {
      {"sda", "0\n", "500118192\n", nullptr},
      {"sdb", "1\n", "30031872\n", nullptr},  // USB stick
      {"sdc", "1\n", "0\n", nullptr},         // card reader without a card
      {"sdd", "0\n", "0\n", nullptr},         // no medium
      {"nvme0n1", "0\n", "1000215216\n", "0\n"},
      {"nvme0c0n1", "0\n", "1000215216\n", "1\n"},  // a multipath path, not a disk of its own
      {"mmcblk0", "0\n", "61071360\n", nullptr},
      {"sde", "0\n", "10\n", nullptr},  // size "10" is not "0"
  };
  for (const Disk& d : disks) {
    fs::create_directory(root_ / d.name);
    smart_test::FakeSys::Write(root_ / d.name / "removable", d.removable);
    smart_test::FakeSys::Write(root_ / d.name / "size", d.size);
    // A null pointer leaves the file out altogether, which must count the same as a hidden file
    // that holds 0.
    if (d.hidden) {
      smart_test::FakeSys::Write(root_ / d.name / "hidden", d.hidden);
    }
  }
  EXPECT_EQ(ListWholeDisks(root_.string()),
            (std::vector<std::string>{"mmcblk0", "nvme0n1", "sda", "sde"}));
}

TEST_F(ListWholeDisksTest, SymlinksCountLikeTheKernelsOwn) {
  // /sys/block entries are symbolic links into /sys/devices.
  fs::create_directories(root_ / "devices" / "vda");
  fs::create_directories(root_ / "block");
  fs::create_directory_symlink(root_ / "devices" / "vda", root_ / "block" / "vda");
  // Both links lead to the same folder, yet only vda is listed: the name of the entry decides, not
  // the name of its target.
  fs::create_directory_symlink(root_ / "devices" / "vda", root_ / "block" / "loop1");
  EXPECT_EQ(ListWholeDisks((root_ / "block").string()), (std::vector<std::string>{"vda"}));
}

// A folder that does not exist and one that is empty give the same answer, an empty list and no
// exception.
TEST_F(ListWholeDisksTest, MissingFolderListsNothing) {
  EXPECT_TRUE(ListWholeDisks((root_ / "absent").string()).empty());
  EXPECT_TRUE(ListWholeDisks(root_.string()).empty());
}

// In a mountinfo line the third field is the device number and the fifth the mount point. The
// source is the second field after the lone "-", and since the number of optional fields before
// that dash varies, it cannot be found by a fixed position.
TEST(FindRootMountTest, LastMountOnRootWins) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<RootMount> root;
  };
  // The mount point must be exactly "/", so /home and the escaped name "/\040x" do not match. A
  // line cut off before the dash still gives its number with an empty source, while one without a
  // mount point gives nothing.
  const Case cases[] = {
      {"plain",
       "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
       "23 22 0:21 / /proc rw - proc proc rw\n",
       RootMount{"259:2", "/dev/nvme0n1p2"}},
      {"no optional fields", "22 1 8:1 / / rw - ext4 /dev/sda1 rw", RootMount{"8:1", "/dev/sda1"}},
      {"several optional fields",
       "22 1 253:1 / / rw shared:1 master:2 - xfs /dev/mapper/vg-root rw\n",
       RootMount{"253:1", "/dev/mapper/vg-root"}},
      {"mounted over: the later line hides the earlier",
       "1 0 0:2 / / rw - rootfs rootfs rw\n22 1 8:2 / / rw - ext4 /dev/sda2 rw\n",
       RootMount{"8:2", "/dev/sda2"}},
      {"btrfs subvolume: anonymous number, the source still names the node",
       "31 1 0:27 /@ / rw,noatime - btrfs /dev/nvme0n1p3 rw,subvol=/@\n",
       RootMount{"0:27", "/dev/nvme0n1p3"}},
      {"container overlay", "500 400 0:52 / / rw - overlay overlay rw,lowerdir=/x\n",
       RootMount{"0:52", "overlay"}},
      {"a mount point that only starts with /",
       "22 1 8:1 / /home rw - ext4 /dev/sda1 rw\n22 1 8:2 / /\\040x rw - ext4 /dev/sda2 rw\n",
       std::nullopt},
      {"truncated line", "22 1 8:1 / / rw\n", RootMount{"8:1", ""}},
      {"too few fields", "22 1 8:1 /\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<RootMount> root = FindRootMount(c.text);
    // Stops the test on a mismatch, because the lines below read both optionals and may do so only
    // when both hold a value.
    ASSERT_EQ(root.has_value(), c.root.has_value()) << c.name;
    if (root) {
      EXPECT_EQ(root->device_number, c.root->device_number) << c.name;
      EXPECT_EQ(root->source, c.root->source) << c.name;
    }
  }
}

// One machine: an NVMe disk with LVM on LUKS on its third partition, two SATA disks mirrored by
// md, a virtio disk holding a whole-disk file system, a USB stick and the kernel's extras.
class RootDiskTest : public testing::Test {
 protected:
  // Layers are built from the bottom up, since each Stacked call needs the folders of its members.
  // No mount table is written here: a test that needs a root file system writes its own, and one
  // test relies on the file being absent.
  void SetUp() override {
    const fs::path nvme = sys.Disk("pci0000:00/0000:00:1d.0/nvme/nvme0", "nvme0n1", "259:0");
    sys.Partition(nvme, "nvme0n1p1", "259:1");
    sys.Partition(nvme, "nvme0n1p2", "259:2");
    const fs::path p3 = sys.Partition(nvme, "nvme0n1p3", "259:3");
    // With dm-1 above it, this makes a chain of two stacked devices, so a search that looks only
    // one level down would end at dm-0 and not reach the disk.
    const fs::path luks = sys.Stacked("dm-0", "253:0", {p3});
    sys.Stacked("dm-1", "253:1", {luks});  // vg-root
    sys.Stacked("dm-2", "253:2", {luks});  // vg-swap
    const fs::path sda =
        sys.Disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda", "8:0");
    const fs::path sdb =
        sys.Disk("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", "sdb", "8:16");
    const fs::path sda1 = sys.Partition(sda, "sda1", "8:1");
    const fs::path sdb1 = sys.Partition(sdb, "sdb1", "8:17");
    // The members are given with sdb1 first, so a result that starts with sda does not simply
    // repeat this order.
    sys.Stacked("md0", "9:0", {sdb1, sda1});
    sys.Disk("pci0000:00/0000:00:05.0/virtio2", "vdb", "254:16");
    sys.Disk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sdc", "8:32",
             {.size = "30031872", .removable = "1"});
    sys.Disk("virtual/block", "loop0", "7:0");
    sys.Disk("virtual/block", "zram0", "252:0");
    fs::create_directories(sys.dev() / "mapper");
    // The link is relative to dev/mapper and so leads to dev/dm-1, the file made just below.
    // Resolving it turns the mapper name into the kernel's name, which is the one sys/class/block
    // knows.
    fs::create_directory_symlink("../dm-1", sys.dev() / "mapper" / "vg-root");
    smart_test::FakeSys::Write(sys.dev() / "dm-1", "");
    // Ordinary empty files take the place of device nodes. They only have to exist so that a
    // source path can be resolved.
    smart_test::FakeSys::Write(sys.dev() / "nvme0n1p2", "");
  }

  // Points the code at the fake tree in place of the real /sys, /dev and mount table.
  SystemRoots Roots() const {
    return {sys.sys().string(), sys.dev().string(), sys.mountinfo().string()};
  }

  smart_test::FakeSys sys;
};

// Starts from the links in class/block, as a lookup by name does. A partition leads to the folder
// that holds it, and a stacked device to its members: dm-1 to dm-0 to nvme0n1p3 to nvme0n1. The
// mirror yields both of its disks, and an unknown device an empty list.
TEST_F(RootDiskTest, WholeDisksBeneathEachKindOfDevice) {
  struct Case {
    const char* device;
    std::vector<std::string> disks;
  };
  const Case cases[] = {
      {"nvme0n1", {"nvme0n1"}}, {"nvme0n1p2", {"nvme0n1"}},
      {"dm-0", {"nvme0n1"}},    {"dm-1", {"nvme0n1"}},
      {"md0", {"sda", "sdb"}},  {"sdb1", {"sdb"}},
      {"vdb", {"vdb"}},         {"absent", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeDisksBeneath(sys.sys() / "class" / "block" / c.device), c.disks) << c.device;
  }
}

// The device number leads to the disk when sys/dev/block has an entry for it: 253:1 is dm-1, whose
// chain ends at nvme0n1. The number 0:27 has no entry, so the source must do it:
// /dev/mapper/vg-root resolves to dm-1 and then takes the same way down. When neither leads to a
// device there is no root disk, and a number containing ".." must not be followed as a path.
TEST_F(RootDiskTest, FindsTheDiskUnderTheRootFileSystem) {
  struct Case {
    const char* name;
    std::string mountinfo;
    std::optional<std::string> disk;
  };
  using smart_test::FakeSys;
  const Case cases[] = {
      {"partition", FakeSys::MountLine("259:2", "/", "ext4", "/dev/nvme0n1p2"), "nvme0n1"},
      {"LVM on LUKS", FakeSys::MountLine("253:1", "/", "ext4", "/dev/mapper/vg-root"), "nvme0n1"},
      {"md mirror: the first member disk by name",
       FakeSys::MountLine("9:0", "/", "ext4", "/dev/md0"), "sda"},
      {"whole-disk file system", FakeSys::MountLine("254:16", "/", "xfs", "/dev/vdb"), "vdb"},
      {"btrfs: by the source through /dev/mapper's link",
       FakeSys::MountLine("0:27", "/", "btrfs", "/dev/mapper/vg-root"), "nvme0n1"},
      {"btrfs on a partition", FakeSys::MountLine("0:27", "/", "btrfs", "/dev/nvme0n1p2"),
       "nvme0n1"},
      {"overlay", FakeSys::MountLine("0:52", "/", "overlay", "overlay"), std::nullopt},
      {"a source outside /dev", FakeSys::MountLine("0:52", "/", "nfs", "server:/export"),
       std::nullopt},
      {"a number the kernel does not know and no node",
       FakeSys::MountLine("8:99", "/", "ext4", "/dev/sdz9"), std::nullopt},
      {"nothing on /", FakeSys::MountLine("259:2", "/boot", "ext4", "/dev/nvme0n1p2"),
       std::nullopt},
      {"a number that tries to climb out", FakeSys::MountLine("../../block/sda", "/", "ext4", "x"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row overwrites the mount table, and FindRootDisk has to see the new text on its next
    // call.
    sys.Mountinfo(c.mountinfo);
    EXPECT_EQ(FindRootDisk(Roots()), c.disk) << c.name;
  }
}

// The fixture leaves the file out, so this covers a mount table that cannot be opened, as opposed
// to one without a root entry.
TEST_F(RootDiskTest, NoMountTableNoRootDisk) {
  EXPECT_EQ(FindRootDisk(Roots()), std::nullopt);
}

// The root lies on md0, whose members are sda and sdb; sda comes first by name and takes position
// 0. The others follow in natural order without it. sdc is missing because it is removable, and
// loop0 and zram0 because of their names.
TEST_F(RootDiskTest, DriveZeroIsTheRootDiskThenNaturalOrder) {
  sys.Mountinfo(smart_test::FakeSys::MountLine("9:0", "/", "ext4", "/dev/md0"));
  DriveNumbering numbering(Roots());
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"sda", "nvme0n1", "sdb", "vdb"}));
}

TEST_F(RootDiskTest, RootOnARemovableDiskGivesItNoNumber) {
  // A system run from a USB stick: removable media are never numbered, so the stick is neither
  // drive 0 nor any other, and drive 0 is the first fixed disk by name, as with no root disk.
  const fs::path stick = sys.sys() /
                         "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/"
                         "target6:0:0/6:0:0:0/sdc";
  sys.Partition(stick, "sdc1", "8:33");
  sys.Mountinfo(smart_test::FakeSys::MountLine("8:33", "/", "ext4", "/dev/sdc1"));
  // Confirms that the stick really is found as the root disk, so its absence below comes from the
  // rule on removable media and not from a failed lookup.
  ASSERT_EQ(FindRootDisk(Roots()), "sdc");
  DriveNumbering numbering(Roots());
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"nvme0n1", "sda", "sdb", "vdb"}));
  EXPECT_EQ(numbering.Disks().front(), "nvme0n1");
}

// An overlay root names no disk, so position 0 falls to the first disk in natural order.
TEST_F(RootDiskTest, WithoutARootDiskTheOrderIsNatural) {
  sys.Mountinfo(smart_test::FakeSys::MountLine("0:52", "/", "overlay", "overlay"));
  DriveNumbering numbering(Roots());
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"nvme0n1", "sda", "sdb", "vdb"}));
}

TEST_F(RootDiskTest, DriveZeroStaysWhileDevicesComeAndGo) {
  sys.Mountinfo(smart_test::FakeSys::MountLine("254:16", "/", "xfs", "/dev/vdb"));
  DriveNumbering numbering(Roots());
  // This first listing settles drive 0, and the changes below are measured against it. It is an
  // assertion because the later steps mean nothing if another disk was chosen.
  ASSERT_EQ(numbering.Disks().front(), "vdb");

  // Even if the mount table later says otherwise (it is read once), and a fixed disk that sorts
  // first appears, drive 0 stays; the new disk takes its natural place among the others.
  sys.Mountinfo(smart_test::FakeSys::MountLine("259:2", "/", "ext4", "/dev/nvme0n1p2"));
  sys.Disk("pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0", "hda", "3:0");
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"vdb", "hda", "nvme0n1", "sda", "sdb"}));

  // Drive 0 goes away: it reaches nothing, and no other disk takes its place during the run,
  // even the one the mount table now names.
  fs::remove(sys.sys() / "block" / "vdb");
  // An empty name holds position 0, so the disks behind it keep their numbers. Dropping the entry
  // would move hda from 1 to 0, and a caller asking for drive 0 would reach the wrong disk.
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"", "hda", "nvme0n1", "sda", "sdb"}));
  // Listing again while the disk is away must not make the numbering forget it or choose a
  // replacement.
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"", "hda", "nvme0n1", "sda", "sdb"}));
  sys.Disk("pci0000:00/0000:00:05.0/virtio2", "vdb", "254:16");
  // This disk has neither a wwid nor a serial file, so its name is all there is to recognise it
  // by.
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"vdb", "hda", "nvme0n1", "sda", "sdb"}))
      << "the disk that came back is drive 0 again";
}

// A name is given out anew as disks come and go, so it cannot prove that a disk is the same one.
// The test moves the name sda to a different disk and then brings the first disk back as sdd.
TEST_F(RootDiskTest, DriveZeroIsKnownByItsIdentityNotItsName) {
  // sda carries the root file system and a world-wide name; sdb a serial number only.
  smart_test::FakeSys::Write(sys.sys() / "block" / "sda" / "device" / "wwid",
                             "naa.5000c500a1b2c3d4\n");
  smart_test::FakeSys::Write(sys.sys() / "block" / "sdb" / "device" / "serial", "  S3Z9NB0K\n");
  sys.Mountinfo(smart_test::FakeSys::MountLine("9:0", "/", "ext4", "/dev/md0"));
  DriveNumbering numbering(Roots());
  ASSERT_EQ(numbering.Disks().front(), "sda");

  // Unplugged, and another disk takes the name sda: drive 0 is away, not that disk.
  const fs::path sda = fs::canonical(sys.sys() / "block" / "sda");
  // The real folder was resolved through this link just before, which would no longer be possible
  // once the link is gone.
  fs::remove(sys.sys() / "block" / "sda");
  fs::remove_all(sda);
  const fs::path other =
      sys.Disk("pci0000:00/0000:00:1f.2/ata5/host4/target4:0:0/4:0:0:0", "sda", "8:64");
  smart_test::FakeSys::Write(other / "device" / "wwid", "naa.5000c500ffffffff\n");
  // The newcomer named sda is listed at its natural place, position 2, while position 0 stays
  // empty because the world-wide name differs.
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"", "nvme0n1", "sda", "sdb", "vdb"}));

  // The same disk comes back under a new name: drive 0 again.
  const fs::path back =
      sys.Disk("pci0000:00/0000:00:1f.2/ata6/host5/target5:0:0/5:0:0:0", "sdd", "8:48");
  smart_test::FakeSys::Write(back / "device" / "wwid", "naa.5000c500a1b2c3d4\n");
  // The wwid matches the one remembered for drive 0, so sdd moves to the front and not behind sdb,
  // where its name would put it.
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"sdd", "nvme0n1", "sda", "sdb", "vdb"}));
}

// The identifier is looked for both in the disk's own folder and under its device folder. A prefix
// says which kind it is, so a serial number cannot equal a world-wide name with the same text.
// White space is cut only at the end: the two leading spaces of the serial remain. A disk without
// either file, or a name with a path in it, gives an empty string.
TEST_F(RootDiskTest, DiskIdentityFromWhatTheKernelReports) {
  smart_test::FakeSys::Write(sys.sys() / "block" / "sdb" / "device" / "serial", "  S3Z9NB0K \n");
  smart_test::FakeSys::Write(sys.sys() / "block" / "nvme0n1" / "wwid", "eui.0025388b91b2a3c4\n");
  EXPECT_EQ(platform::linux_drive::DiskIdentity(sys.sys().string(), "sdb"), "serial:  S3Z9NB0K");
  EXPECT_EQ(platform::linux_drive::DiskIdentity(sys.sys().string(), "nvme0n1"),
            "wwid:eui.0025388b91b2a3c4");
  EXPECT_EQ(platform::linux_drive::DiskIdentity(sys.sys().string(), "vdb"), "");
  EXPECT_EQ(platform::linux_drive::DiskIdentity(sys.sys().string(), "../sdb"), "");
}

// The choice is held even when it came from the name order and not from a root disk. hda sorts
// before nvme0n1 but arrives later, so it gets position 1.
TEST_F(RootDiskTest, NaturalFirstIsRememberedToo) {
  sys.Mountinfo(smart_test::FakeSys::MountLine("0:52", "/", "overlay", "overlay"));
  DriveNumbering numbering(Roots());
  ASSERT_EQ(numbering.Disks().front(), "nvme0n1");
  sys.Disk("pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0", "hda", "3:0");
  EXPECT_EQ(numbering.Disks(), (std::vector<std::string>{"nvme0n1", "hda", "sda", "sdb", "vdb"}));
}

// The transport is read from the folders on the way to the disk. Several can match at once: sda
// lies under both ata1 and host0 and must give "ata", the more specific answer. loop0 has no bus
// above it, and an unknown disk or a name with a path gives an empty string.
TEST_F(RootDiskTest, TransportFromWhereTheKernelPlacesTheDisk) {
  struct Case {
    const char* disk;
    const char* transport;
  };
  const Case cases[] = {
      {"nvme0n1", "nvme"}, {"sda", "ata"}, {"sdb", "ata"}, {"vdb", "virtio"},
      {"sdc", "usb"},      {"loop0", ""},  {"absent", ""}, {"../block/sda", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DiskTransport(sys.sys().string(), c.disk), c.transport) << c.disk;
  }
  // A SATA disk in a USB enclosure is reached through USB, and a SAS disk through SCSI.
  sys.Disk("pci0000:00/0000:00:14.0/usb2/2-3/2-3:1.0/host8/target8:0:0/8:0:0:0", "sdd", "8:48");
  sys.Disk("pci0000:00/0000:00:1f.0/host9/port-9:0/end_device-9:0/target9:0:0/9:0:0:0", "sde",
           "8:64");
  sys.Disk("platform/mmc0/mmc0:0001", "mmcblk0", "179:0");
  // This path contains usb2 as well as host8, so USB has to win over SCSI.
  EXPECT_EQ(DiskTransport(sys.sys().string(), "sdd"), "usb");
  // Here host9 has neither a usb nor an ata folder above it, which leaves plain SCSI.
  EXPECT_EQ(DiskTransport(sys.sys().string(), "sde"), "scsi");
  EXPECT_EQ(DiskTransport(sys.sys().string(), "mmcblk0"), "mmc");
}

// Only the padding at the end goes; the spaces inside "QEMU NVMe Ctrl" stay. A model made of
// nothing but spaces becomes empty, the same answer as for a disk without the file.
TEST_F(RootDiskTest, ModelFromTheDeviceTrimmed) {
  // SCSI pads the model to 16 characters; the nvme controller ends it with a newline.
  smart_test::FakeSys::Write(sys.sys() / "block" / "sda" / "device" / "model",
                             "VARNOK-SATA-DISK\n");
  smart_test::FakeSys::Write(sys.sys() / "block" / "sdb" / "device" / "model",
                             "QEMU HARDDISK   \n");
  smart_test::FakeSys::Write(sys.sys() / "block" / "nvme0n1" / "device" / "model",
                             "QEMU NVMe Ctrl                          \n");
  smart_test::FakeSys::Write(sys.sys() / "block" / "vdb" / "device" / "model", "   \n");
  EXPECT_EQ(DiskModel(sys.sys().string(), "sda"), "VARNOK-SATA-DISK");
  EXPECT_EQ(DiskModel(sys.sys().string(), "sdb"), "QEMU HARDDISK");
  EXPECT_EQ(DiskModel(sys.sys().string(), "nvme0n1"), "QEMU NVMe Ctrl");
  EXPECT_EQ(DiskModel(sys.sys().string(), "vdb"), "");
  EXPECT_EQ(DiskModel(sys.sys().string(), "loop0"), "") << "no model file";
  // Followed as a path, this name would reach sda, whose model was written above. The empty result
  // therefore shows that the name itself was refused.
  EXPECT_EQ(DiskModel(sys.sys().string(), "../block/sda"), "");
}

// With no disk ever listed there is no drive 0 to hold a place for, so the list is truly empty and
// does not contain the empty name that marks an absent drive 0.
TEST(DriveNumberingTest, NoDisksNoNumbers) {
  smart_test::FakeSys sys;
  DriveNumbering numbering({sys.sys().string(), sys.dev().string(), sys.mountinfo().string()});
  EXPECT_TRUE(numbering.Disks().empty());
}

}  // namespace
