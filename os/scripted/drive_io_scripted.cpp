#include "os/scripted/drive_io_scripted.h"

#include "os/process.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "formats/byte_order.h"
#include "formats/temperature_sector.h"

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

// What the drive does, by the file's first word.
enum class Answer {
  kAtaTable,       // a decimal alone, "airflow N" or "failing N": an ATA attribute table
  kNoTemperature,  // "notemp": an ATA table without 194 or 190
  kNvmeLog,        // "nvme N": an NVMe health log
  kSensor,         // "sensor N": denied, answered from a sensor
  kStandby,        // "standby": asleep, not asked
  kDenied,         // "denied": the open fails for want of rights
  kBlocked,        // "blocked": the open is refused by a system policy
  kGone,           // "gone": the drive has gone away
  kCached,         // "cached N AGE": a system service's reading, AGE seconds old
  kNothing,        // "none" and anything else: opens, answers nothing
  // Opened without rights, as on Windows: "limited nvme N", "limited predict N" (an ATA table
  // from the predict-failure sector), "limited property N", "limited none" (nothing answers).
  kLimitedNvme,
  kLimitedPredict,
  kLimitedProperty,
  kLimitedNothing,
};

bool IsLimited(Answer answer) {
  return answer == Answer::kLimitedNvme || answer == Answer::kLimitedPredict ||
         answer == Answer::kLimitedProperty || answer == Answer::kLimitedNothing;
}

struct Script {
  Answer answer = Answer::kNothing;
  std::uint8_t temperature_id = kTemperatureId;
  std::uint8_t temperature = 0;
  std::chrono::seconds age{0};  // kCached
  bool failing = false;         // kAtaTable: the drive's RETURN STATUS says a threshold is exceeded
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::uint8_t> ParseByte(std::string_view text) {
  if (text.empty() || text.size() > 3) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

Script ParseScript(std::string_view text) {
  text = Trim(text);
  Script script;
  const std::size_t space = text.find(' ');
  const std::string_view word = text.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? "" : Trim(text.substr(space));
  if (const std::optional<std::uint8_t> value = ParseByte(text)) {
    script.answer = Answer::kAtaTable;
    script.temperature = *value;
    return script;
  }
  if (word == "notemp" && rest.empty()) {
    script.answer = Answer::kNoTemperature;
    return script;
  }
  if (word == "standby" && rest.empty()) {
    script.answer = Answer::kStandby;
    return script;
  }
  if (word == "denied" && rest.empty()) {
    script.answer = Answer::kDenied;
    return script;
  }
  if (word == "limited") {
    const std::size_t gap = rest.find(' ');
    const std::string_view kind = rest.substr(0, gap);
    const std::optional<std::uint8_t> celsius =
        gap == std::string_view::npos ? std::nullopt : ParseByte(Trim(rest.substr(gap)));
    if (kind == "none" && gap == std::string_view::npos) {
      script.answer = Answer::kLimitedNothing;
    } else if (celsius && (kind == "nvme" || kind == "predict" || kind == "property")) {
      script.temperature = *celsius;
      script.answer = kind == "nvme"      ? Answer::kLimitedNvme
                      : kind == "predict" ? Answer::kLimitedPredict
                                          : Answer::kLimitedProperty;
    }
    return script;
  }
  if (word == "blocked" && rest.empty()) {
    script.answer = Answer::kBlocked;
    return script;
  }
  if (word == "gone" && rest.empty()) {
    script.answer = Answer::kGone;
    return script;
  }
  if (word == "cached") {
    // "cached N AGE": the temperature and its age in seconds.
    const std::size_t gap = rest.find(' ');
    const std::optional<std::uint8_t> value = ParseByte(rest.substr(0, gap));
    const std::string_view age = gap == std::string_view::npos ? "" : Trim(rest.substr(gap));
    if (!value || age.empty() || age.size() > 9 ||
        !std::all_of(age.begin(), age.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return script;
    }
    script.answer = Answer::kCached;
    script.temperature = *value;
    long long seconds = 0;
    for (const char c : age) {
      seconds = seconds * 10 + (c - '0');
    }
    script.age = std::chrono::seconds(seconds);
    return script;
  }
  const std::optional<std::uint8_t> value = ParseByte(rest);
  if (!value) {
    return script;
  }
  script.temperature = *value;
  if (word == "airflow") {
    script.answer = Answer::kAtaTable;
    script.temperature_id = 190;
  } else if (word == "failing") {
    script.answer = Answer::kAtaTable;
    script.failing = true;
  } else if (word == "nvme") {
    script.answer = Answer::kNvmeLog;
  } else if (word == "sensor") {
    script.answer = Answer::kSensor;
  }
  return script;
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
  return ParseScript(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
}

// A health log as a young, healthy drive reports it.
nvme::HealthLog ScriptedHealth(std::uint8_t celsius) {
  nvme::HealthLog health;
  health.composite_kelvin = static_cast<std::uint16_t>(celsius + 273);
  health.available_spare = 100;
  health.spare_threshold = 10;
  health.percentage_used = 3;
  health.data_units_read = {123456, 0};
  health.data_units_written = {654321, 0};
  health.power_cycles = {56, 0};
  health.power_on_hours = {1234, 0};
  health.unsafe_shutdowns = {7, 0};
  return health;
}

void FillSector(std::uint8_t features, const Script& script, std::span<std::uint8_t> sector) {
  constexpr std::size_t kTable = 2;
  constexpr std::size_t kEntry = 12;
  StoreLe16(sector, 0, 0x0010);  // data structure revision
  for (std::size_t k = 0; k < std::size(kSlots); ++k) {
    const Slot& slot = kSlots[k];
    const std::span<std::uint8_t> entry = sector.subspan(kTable + kEntry * k, kEntry);
    if (slot.id == kTemperatureId && script.answer == Answer::kNoTemperature) {
      continue;
    }
    entry[0] = slot.id == kTemperatureId ? script.temperature_id : slot.id;
    if (features == kReadThresholds) {
      entry[1] = slot.threshold;
      continue;
    }
    StoreLe16(entry, 1, slot.flags);
    entry[3] = slot.current;
    entry[4] = slot.worst;
    StoreLe32(entry, 5, slot.raw);
    if (slot.id == kTemperatureId) {
      entry[5] = script.temperature;
    }
  }
  // Drives make the 512 bytes sum to zero.
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < kSmartSectorSize; ++i) {
    sum = static_cast<std::uint8_t>(sum + sector[i]);
  }
  sector[kSmartSectorSize - 1] = static_cast<std::uint8_t>(0x100 - sum);
}

// Windows without administrator rights: the queries every user may send, as the backend reports
// them.
bool AnswerLimited(bool values, const Script& script, std::span<std::uint8_t> sector,
                   AnswerReport& report) {
  const bool nvme = script.answer == Answer::kLimitedNvme;
  if (values) {
    report.unprivileged = true;
    if (!nvme) {
      report.attempts.push_back({"power state", "awake"});
    }
  }
  const std::string refused = "refused: not supported by the driver (error 1)";
  const std::string answered = "answered " + std::to_string(script.temperature) + " C";
  switch (script.answer) {
    case Answer::kLimitedPredict:
      // The drive's own table, thresholds 0 as the query carries none.
      if (values) {
        FillSector(kReadAttributes, script, sector);
        report.source = AnswerSource::kPredictFailure;
        report.attempts.push_back({"predict-failure sector", "answered the attribute table"});
      }
      return true;
    case Answer::kLimitedNvme:
    case Answer::kLimitedProperty: {
      const SmartSector built =
          values ? TemperatureValuesSector(script.temperature) : TemperatureThresholdsSector();
      std::copy(built.begin(), built.end(), sector.begin());
      if (values && nvme) {
        report.source = AnswerSource::kNvmeLog;
        report.health = ScriptedHealth(script.temperature);
        report.attempts.push_back({"NVMe log", answered});
      } else if (values) {
        report.source = AnswerSource::kStorageTemperature;
        report.attempts.push_back({"predict-failure sector", refused});
        report.attempts.push_back({"storage temperature property", answered});
      }
      return true;
    }
    default:
      if (values) {
        report.attempts.push_back({"predict-failure sector", refused});
        report.attempts.push_back({"storage temperature property", refused});
      }
      return false;
  }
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
  const std::optional<Script> script = path == kDrive0 ? ReadScript(drive_file_) : std::nullopt;
  if (!script) {
    last_failure_ = OpenFailure::kNoSuchDrive;
    return DriveHandle::kInvalid;
  }
  if (script->answer == Answer::kDenied || script->answer == Answer::kBlocked ||
      script->answer == Answer::kGone) {
    last_failure_ = script->answer == Answer::kDenied    ? OpenFailure::kAccessDenied
                    : script->answer == Answer::kBlocked ? OpenFailure::kBlocked
                                                         : OpenFailure::kNoSuchDrive;
    return DriveHandle::kInvalid;
  }
  // A sensor-only open, or one without rights: the drive is denied, its sensor (or a service's
  // cache, or some queries) is not.
  last_failure_ = script->answer == Answer::kSensor || script->answer == Answer::kCached ||
                          IsLimited(script->answer)
                      ? OpenFailure::kAccessDenied
                      : OpenFailure::kNone;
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
  if (!script) {
    return false;
  }
  const std::span<std::uint8_t> sector = std::span(out).subspan(kOutDataOffset, kSmartSectorSize);
  switch (script->answer) {
    case Answer::kAtaTable:
    case Answer::kNoTemperature:
      FillSector(in[kInFeaturesOffset], *script, sector);
      if (values) {
        last_answer_.source = AnswerSource::kAtaSmart;
        // An awake ATA disk that answered its table answers RETURN STATUS too.
        last_answer_.failing = script->failing;
      }
      return true;
    case Answer::kNvmeLog:
    case Answer::kSensor:
    case Answer::kCached: {
      const SmartSector built =
          values ? TemperatureValuesSector(script->temperature) : TemperatureThresholdsSector();
      std::copy(built.begin(), built.end(), sector.begin());
      if (values && script->answer == Answer::kNvmeLog) {
        last_answer_.source = AnswerSource::kNvmeLog;
        last_answer_.health = ScriptedHealth(script->temperature);
      } else if (values) {
        last_answer_.source = AnswerSource::kSensor;
        last_answer_.sensor = drive_file_;
        if (script->answer == Answer::kCached) {
          last_answer_.age = script->age;
        }
      }
      return true;
    }
    case Answer::kStandby:
      if (values) {
        last_answer_.standby = true;
      }
      return false;
    case Answer::kLimitedNvme:
    case Answer::kLimitedPredict:
    case Answer::kLimitedProperty:
    case Answer::kLimitedNothing:
      return AnswerLimited(values, *script, sector, last_answer_);
    case Answer::kDenied:
    case Answer::kBlocked:
    case Answer::kGone:
    case Answer::kNothing:
      return false;
  }
  return false;
}

void ScriptedDriveIo::CloseDevice(DriveHandle handle) {
  if (handle == kHandle) {
    open_ = false;
  }
}

std::optional<DriveFacts> ScriptedDriveIo::DescribeDrive(const std::string& path) const {
  const std::optional<Script> script = path == kDrive0 ? ReadScript(drive_file_) : std::nullopt;
  if (!script) {
    return std::nullopt;
  }
  const bool nvme = script->answer == Answer::kNvmeLog || script->answer == Answer::kLimitedNvme;
  return DriveFacts{nvme ? "Scripted NVMe disk" : "Scripted disk", nvme ? "nvme" : "ata"};
}

std::string ScriptedDriveIo::DescribeDevice(const std::string& path) const {
  return path == kDrive0 ? drive_file_ : std::string{};
}

IDriveIo& SystemDriveIo() {
  static ScriptedDriveIo io(ScriptedDriveFile(ExecutablePath()));
  return io;
}

}  // namespace platform
