// The kernel's temperature sensor of a disk (hwmon), which every user may read: the nvme
// driver's "Composite" sensor under the controller, and the drivetemp module's under a SATA
// disk's SCSI device. The way to a reading when the disk itself may not be opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::linux_drive {

/// The temp1_input of the sensor that belongs to `disk` (a name in <sys>/block), looked up
/// beneath the disk's device: the device's own hwmon*/ (an nvme controller), hwmon/hwmon*/
/// (drivetemp's folder under a SCSI device), or nvme*/hwmon*/ (an nvme subsystem, whose
/// controllers it links). nullopt when there is none.
std::optional<std::filesystem::path> FindDiskSensor(const std::string& sys,
                                                    const std::string& disk);

/// The sensor's reading in whole degrees Celsius as one byte (formats/temperature_sector.h);
/// nullopt when it cannot be read (the kernel answers EIO while the disk cannot tell) or does
/// not hold a number.
std::optional<std::uint8_t> ReadSensorCelsius(const std::filesystem::path& sensor);

}  // namespace platform::linux_drive
