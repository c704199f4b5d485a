#include "os/scripted/drive_io_scripted.h"

#include "os/process.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "formats/byte_order.h"

namespace platform {
namespace {

constexpr std::string_view kDrive0 = "\\\\.\\PhysicalDrive0";
constexpr auto kHandle = static_cast<DriveHandle>(0x5D);
constexpr std::uint8_t kTemperatureId = 194;

struct Slot {
  std::uint8_t id;
  std::uint16_t flags;
  std::uint8_t current;
  std::uint8_t worst;
  std::uint8_t threshold;
  std::uint32_t raw;  // low 4 of the 6 raw bytes; the temperature slot takes its byte from the file
};

// A plausible healthy disk, the temperature in slot 3 so the reader has to walk past others.
constexpr Slot kSlots[] = {
    {1, 0x000F, 100, 100, 6, 0},   {9, 0x0032, 97, 97, 0, 10000},
    {12, 0x0032, 99, 99, 0, 1234}, {kTemperatureId, 0x0022, 100, 100, 0, 0},
    {197, 0x0012, 100, 100, 0, 0}, {199, 0x003E, 200, 200, 0, 0},
};

enum class Answer { kTemperature, kNothing };

struct Script {
  Answer answer = Answer::kNothing;
  std::uint8_t temperature = 0;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// nullopt when the file is missing; a test may be rewriting it, so read it whole each time.
std::optional<Script> ReadScript(const std::string& file) {
  // The name is UTF-8 (the executable's path) on every system, also where the narrow file
  // calls take the system code page.
  std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())),
                   std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  char buffer[64] = {};
  in.read(buffer, sizeof buffer);
  std::string_view text(buffer, static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  Script script;
  if (text.empty() || text.size() > 3) {
    return script;
  }
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return script;  // "none" and every other word: the drive stays silent
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) {
    return script;
  }
  script.answer = Answer::kTemperature;
  script.temperature = static_cast<std::uint8_t>(value);
  return script;
}

void FillSector(std::uint8_t features, std::uint8_t temperature, std::span<std::uint8_t> sector) {
  constexpr std::size_t kTable = 2;
  constexpr std::size_t kEntry = 12;
  StoreLe16(sector, 0, 0x0010);  // data structure revision
  for (std::size_t k = 0; k < std::size(kSlots); ++k) {
    const Slot& slot = kSlots[k];
    const std::span<std::uint8_t> entry = sector.subspan(kTable + kEntry * k, kEntry);
    entry[0] = slot.id;
    if (features == kReadThresholds) {
      entry[1] = slot.threshold;
      continue;
    }
    StoreLe16(entry, 1, slot.flags);
    entry[3] = slot.current;
    entry[4] = slot.worst;
    StoreLe32(entry, 5, slot.raw);
    if (slot.id == kTemperatureId) {
      entry[5] = temperature;
    }
  }
  // Drives make the 512 bytes sum to zero.
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < kSmartSectorSize; ++i) {
    sum = static_cast<std::uint8_t>(sum + sector[i]);
  }
  sector[kSmartSectorSize - 1] = static_cast<std::uint8_t>(0x100 - sum);
}

bool IsSmartRead(const SmartInBlock& in) {
  return in[kInCommandOffset] == kSmartCmd && in[kInCylLowOffset] == kSmartCylLow &&
         in[kInCylHighOffset] == kSmartCylHi && in[kInSectorCountOffset] == 1 &&
         (in[kInFeaturesOffset] == kReadAttributes || in[kInFeaturesOffset] == kReadThresholds);
}

}  // namespace

std::string ScriptedDriveFile(std::string_view exe_path) {
  const std::size_t name_start = exe_path.find_last_of("/\\:");
  const std::size_t dot = exe_path.rfind('.');
  const bool has_extension =
      dot != std::string_view::npos && (name_start == std::string_view::npos || dot > name_start);
  std::string file(has_extension ? exe_path.substr(0, dot) : exe_path);
  file += ".drive";
  return file;
}

ScriptedDriveIo::ScriptedDriveIo(std::string drive_file) : drive_file_(std::move(drive_file)) {}

DriveHandle ScriptedDriveIo::OpenDevice(const std::string& path) {
  if (path != kDrive0 || !ReadScript(drive_file_)) {
    last_failure_ = OpenFailure::kNoSuchDrive;
    return DriveHandle::kInvalid;
  }
  last_failure_ = OpenFailure::kNone;
  open_ = true;
  return kHandle;
}

bool ScriptedDriveIo::SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in,
                                        SmartOutBlock& out) {
  out.fill(0);
  if (!open_ || handle != kHandle || !IsSmartRead(in)) {
    return false;
  }
  const bool values = in[kInFeaturesOffset] == kReadAttributes;
  if (values) {
    last_answer_ = {};
  }
  const std::optional<Script> script = ReadScript(drive_file_);
  if (!script || script->answer == Answer::kNothing) {
    return false;
  }
  if (values) {
    last_answer_.source = AnswerSource::kAtaSmart;
  }
  FillSector(in[kInFeaturesOffset], script->temperature,
             std::span(out).subspan(kOutDataOffset, kSmartSectorSize));
  return true;
}

void ScriptedDriveIo::CloseDevice(DriveHandle handle) {
  if (handle == kHandle) {
    open_ = false;
  }
}

std::string ScriptedDriveIo::DescribeDevice(const std::string& path) const {
  return path == kDrive0 ? drive_file_ : std::string{};
}

IDriveIo& SystemDriveIo() {
  static ScriptedDriveIo io(ScriptedDriveFile(ExecutablePath()));
  return io;
}

}  // namespace platform
