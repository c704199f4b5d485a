// How a Windows physical drive number finds a Linux disk: drive N is the N-th whole disk under
// /sys/block in natural name order, leaving out the kernel's virtual block devices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_drive {

inline constexpr std::string_view kDefaultSysBlock = "/sys/block";

/// The N of "\\.\PhysicalDriveN" (prefix case-insensitive, as Windows object names are); nullopt
/// for any other path, a sign, leading zeros, or a number beyond int.
std::optional<int> ParsePhysicalDrivePath(std::string_view path);

/// Name order where digit runs compare by value: sda < sdb < sdaa, nvme2n1 < nvme10n1.
bool NaturalLess(std::string_view a, std::string_view b);

/// Block devices that are not disks of their own: loop, ram, zram, device-mapper and md arrays.
bool IsVirtualBlockDevice(std::string_view name);

/// Whole disks listed in `sys_block`, in natural order; empty when the folder cannot be read.
std::vector<std::string> ListWholeDisks(const std::string& sys_block);

}  // namespace platform::linux_drive
