#include "os/linux/hwmon.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/temperature_sector.h"
#include "os/linux/physical_drive.h"
#include "os/linux/unique_fd.h"

namespace platform::linux_drive {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSensorFile = "temp1_input";

// Entries of a listing whose names start with `prefix`, in natural order, so hwmon2 comes
// before hwmon10 and the choice does not depend on the order the kernel lists them in.
std::vector<std::string> Starting(const std::vector<std::string>& names, std::string_view prefix) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name.starts_with(prefix)) {
      found.push_back(name);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return found;
}

// The first hwmonN folder in `dir` (whose listing is `names`) that has a sensor.
std::optional<fs::path> SensorIn(const fs::path& dir, const std::vector<std::string>& names) {
  for (const std::string& hwmon : Starting(names, "hwmon")) {
    std::error_code error;
    fs::path sensor = dir / hwmon / kSensorFile;
    if (fs::is_regular_file(sensor, error)) {
      return sensor;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> SensorIn(const fs::path& dir) {
  const std::optional<std::vector<std::string>> names = FolderNames(dir);
  return names ? SensorIn(dir, *names) : std::nullopt;
}

}  // namespace

std::optional<fs::path> FindDiskSensor(const std::string& sys, const std::string& disk) {
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return std::nullopt;
  }
  // The device folder is listed once: this runs at every refresh of a drive read without rights.
  const fs::path device = fs::path(sys) / "block" / disk / "device";
  const std::optional<std::vector<std::string>> names = FolderNames(device);
  if (!names) {
    return std::nullopt;
  }
  if (std::optional<fs::path> sensor = SensorIn(device, *names)) {
    return sensor;
  }
  if (std::find(names->begin(), names->end(), "hwmon") != names->end()) {
    if (std::optional<fs::path> sensor = SensorIn(device / "hwmon")) {
      return sensor;
    }
  }
  for (const std::string& controller : Starting(*names, "nvme")) {
    if (std::optional<fs::path> sensor = SensorIn(device / controller)) {
      return sensor;
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> ReadSensorCelsius(const fs::path& sensor) {
  // Read-only and non-blocking: the reading must never hold up the caller or touch the disk.
  linux_io::UniqueFd fd(open(sensor.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    return std::nullopt;
  }
  std::array<char, 32> text{};
  const ssize_t length = read(fd.get(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) == text.size()) {
    return std::nullopt;
  }
  return CelsiusByteFromMillidegrees(
      std::string_view(text.data(), static_cast<std::size_t>(length)));
}

}  // namespace platform::linux_drive
