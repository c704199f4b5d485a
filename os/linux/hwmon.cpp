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

// Subfolders of `dir` whose names start with `prefix`, in natural order, so hwmon2 comes before
// hwmon10 and the choice does not depend on the order the kernel lists them in.
std::vector<fs::path> Subfolders(const fs::path& dir, std::string_view prefix) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix)) {
      found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return NaturalLess(a.filename().string(), b.filename().string());
  });
  return found;
}

std::optional<fs::path> SensorIn(const fs::path& dir) {
  for (const fs::path& hwmon : Subfolders(dir, "hwmon")) {
    std::error_code error;
    const fs::path sensor = hwmon / kSensorFile;
    if (fs::is_regular_file(sensor, error)) {
      return sensor;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindDiskSensor(const std::string& sys, const std::string& disk) {
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return std::nullopt;
  }
  const fs::path device = fs::path(sys) / "block" / disk / "device";
  if (std::optional<fs::path> sensor = SensorIn(device)) {
    return sensor;
  }
  if (std::optional<fs::path> sensor = SensorIn(device / "hwmon")) {
    return sensor;
  }
  for (const fs::path& controller : Subfolders(device, "nvme")) {
    if (std::optional<fs::path> sensor = SensorIn(controller)) {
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
