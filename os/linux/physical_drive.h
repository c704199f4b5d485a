// How a Windows physical drive number finds a Linux disk. Drive 0 is the disk that holds the root
// file system (through partitions, device-mapper, LUKS, LVM and md down to the whole disk); the
// other disks follow in natural name order. Devices that are not disks of their own, removable
// media and empty disks get no number.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_drive {

/// Where the kernel's views live; tests point them at a fake tree.
struct SystemRoots {
  std::string sys = "/sys";  // block/, dev/block/, class/block/
  std::string dev = "/dev";
  std::string mountinfo = "/proc/self/mountinfo";
};

/// The N of "\\.\PhysicalDriveN" (prefix case-insensitive, as Windows object names are); nullopt
/// for any other path, a sign, leading zeros, or a number beyond int.
std::optional<int> ParsePhysicalDrivePath(std::string_view path);

/// Name order where digit runs compare by value: sda < sdb < sdaa, nvme2n1 < nvme10n1.
bool NaturalLess(std::string_view a, std::string_view b);

/// The names in folder `dir` ("." and ".." left out), in the kernel's order; nullopt when it
/// cannot be read. Plain readdir: this runs at every refresh, and the standard library's
/// directory iterator costs two more system calls per folder.
std::optional<std::vector<std::string>> FolderNames(const std::filesystem::path& dir);

/// A sysfs attribute's text as one read returns it (the kernel hands over the whole of it at
/// once), cut at `limit` bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadAttribute(const std::filesystem::path& path, std::size_t limit = 64);

/// Block devices that never get a number, by name: loop, ram, zram, nbd, floppies, optical
/// drives, md and device-mapper devices themselves, eMMC boot areas.
bool IsNeverNumbered(std::string_view name);

/// Disks under `sys_block` that get a number, in natural order: not excluded by name, not
/// hidden, not removable, not of size 0. Empty when the folder cannot be read.
std::vector<std::string> ListWholeDisks(const std::string& sys_block);

/// The mount on "/" as /proc/self/mountinfo tells it: the last such line wins, as it hides the
/// ones before it.
struct RootMount {
  std::string device_number;  // "major:minor"
  std::string source;         // what was mounted, e.g. "/dev/mapper/vg-root"; may be no path
};
std::optional<RootMount> FindRootMount(std::string_view mountinfo);

/// The whole disks that the block device at sysfs folder `device` lives on, in natural order:
/// itself when it is one, its disk when it is a partition, and the disks beneath the members of
/// a device-mapper or md device (listed in its slaves/), recursively.
std::vector<std::string> WholeDisksBeneath(const std::filesystem::path& device);

/// The disk that holds the root file system, the first in natural order when it spans several;
/// nullopt when "/" is on no block device (a network or in-memory root, a container's overlay).
std::optional<std::string> FindRootDisk(const SystemRoots& roots);

/// The model the kernel reports for `disk` (its device's, or for NVMe its controller's or
/// subsystem's, "model" attribute), spaces trimmed; empty when it reports none.
std::string DiskModel(const std::string& sys, const std::string& disk);

/// How `disk` is attached, from where the kernel places it: "nvme", "usb", "ata" (libata: SATA
/// and parallel ATA), "virtio", "mmc", "scsi"; empty when that cannot be told.
std::string DiskTransport(const std::string& sys, const std::string& disk);

/// Whether the kernel takes `disk` for a spinning disk (queue/rotational is 1); false when it
/// says otherwise or cannot be read.
bool IsRotational(const std::string& sys, const std::string& disk);

/// What tells one disk from another across removal and renaming: the kernel's world-wide name
/// of it, else its serial number, as the kernel reports them; empty when it reports neither.
std::string DiskIdentity(const std::string& sys, const std::string& disk);

/// Numbers the disks once and keeps drive 0 for the whole run: plugging or removing devices
/// later does not move it, and while its disk is away drive 0 reaches nothing. It comes back
/// when the same disk does (by its identity, under whatever name), never as another disk.
class DriveNumbering {
 public:
  explicit DriveNumbering(SystemRoots roots) : roots_(std::move(roots)) {}

  /// The numbered disks, index = drive number, as the system is now; drive 0's entry is empty
  /// while its disk is away.
  std::vector<std::string> Disks();

  const SystemRoots& roots() const { return roots_; }

 private:
  struct Chosen {
    std::string name;
    std::string identity;  // empty: the disk is known by its name alone
  };

  SystemRoots roots_;
  std::optional<Chosen> first_;
};

}  // namespace platform::linux_drive
