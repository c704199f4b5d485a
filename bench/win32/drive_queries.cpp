// What one refresh asks of a Windows disk, with and without administrator rights: the real drive
// backend reads drive 0 as the monitor's refresh does (values, then thresholds, on one open)
// through a fake kernel that counts every system call and answers as a Windows 10/11 disk and
// its driver do (tests/support/fake_drive_kernel_win32.h). The mean time per refresh is the
// backend's and the reader's own work: the fake kernel answers from memory.
//
// Usage: bench_drive_queries.exe [--refreshes N]   (10000)
// Prints a Markdown table of the scenarios, then the same figures as rows of the bench table.
#include <windows.h>
#include <winioctl.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/drive_io.h"
#include "os/win32/drive_kernel_win32.h"
#include "smart/USmart.h"
#include "smart/drive_temperature.h"
#include "tests/support/fake_drive_kernel_win32.h"

namespace {

using fakes::AttributeSector;
using fakes::Disk;
using fakes::HealthLog;
using fakes::PredictFailureAnswer;
using fakes::TemperatureAnswer;

// The control codes (and, for the property query, the property) the backend may send.
enum Query : std::size_t {
  kDescriptor,       // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty
  kAdapterLog,       // IOCTL_STORAGE_QUERY_PROPERTY, StorageAdapterProtocolSpecificProperty
  kDeviceLog,        // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProtocolSpecificProperty
  kTemperature,      // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceTemperatureProperty
  kOtherProperty,    // IOCTL_STORAGE_QUERY_PROPERTY, any other property
  kPredictFailure,   // IOCTL_STORAGE_PREDICT_FAILURE
  kSmartValues,      // SMART_RCV_DRIVE_DATA, READ ATTRIBUTES
  kSmartThresholds,  // SMART_RCV_DRIVE_DATA, READ THRESHOLDS
  kSmartStatus,      // SMART_SEND_DRIVE_COMMAND (RETURN STATUS)
  kOtherCode,
  kQueryKinds,
};

constexpr std::array<const char*, kQueryKinds> kQueryNames = {
    "QUERY_PROPERTY(device descriptor)",
    "QUERY_PROPERTY(adapter NVMe log)",
    "QUERY_PROPERTY(device NVMe log)",
    "QUERY_PROPERTY(temperature)",
    "QUERY_PROPERTY(other)",
    "PREDICT_FAILURE",
    "SMART_RCV_DRIVE_DATA(values)",
    "SMART_RCV_DRIVE_DATA(thresholds)",
    "SMART_SEND_DRIVE_COMMAND(RETURN STATUS)",
    "other control code",
};

struct Counts {
  long opens_rw = 0;
  long opens_no_access = 0;
  std::array<long, kQueryKinds> ioctls{};
  long power_states = 0;
  long closes = 0;

  long Ioctls() const {
    long sum = 0;
    for (const long n : ioctls) {
      sum += n;
    }
    return sum;
  }
  // What reaches the driver besides opening and closing: every query and power-state request.
  long Queries() const { return Ioctls() + power_states; }

  friend bool operator==(const Counts&, const Counts&) = default;
};

Query Classify(DWORD code, const void* in, DWORD in_size) {
  const auto* bytes = static_cast<const std::uint8_t*>(in);
  switch (code) {
    case IOCTL_STORAGE_QUERY_PROPERTY: {
      if (in_size < 4) {
        return kOtherProperty;
      }
      std::uint32_t property = 0;
      std::memcpy(&property, bytes, sizeof property);
      switch (property) {
        case StorageDeviceProperty:
          return kDescriptor;
        case StorageAdapterProtocolSpecificProperty:
          return kAdapterLog;
        case StorageDeviceProtocolSpecificProperty:
          return kDeviceLog;
        case StorageDeviceTemperatureProperty:
          return kTemperature;
        default:
          return kOtherProperty;
      }
    }
    case IOCTL_STORAGE_PREDICT_FAILURE:
      return kPredictFailure;
    case SMART_RCV_DRIVE_DATA:
      return in_size > platform::kInFeaturesOffset &&
                     bytes[platform::kInFeaturesOffset] == platform::kReadThresholds
                 ? kSmartThresholds
                 : kSmartValues;
    case SMART_SEND_DRIVE_COMMAND:
      return kSmartStatus;
    default:
      return kOtherCode;
  }
}

// Counts the calls and passes them on to the kernel that answers them.
class CountingKernel final : public platform::win32::DriveKernel {
 public:
  explicit CountingKernel(platform::win32::DriveKernel& inner) : inner_(inner) {}

  const Counts& counts() const { return counts_; }

  HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share) override {
    ++(access == 0 ? counts_.opens_no_access : counts_.opens_rw);
    return inner_.CreateFileW(name, access, share);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                       DWORD out_size, DWORD* returned) override {
    ++counts_.ioctls[Classify(code, in, in_size)];
    return inner_.DeviceIoControl(device, code, in, in_size, out, out_size, returned);
  }
  BOOL GetDevicePowerState(HANDLE device, BOOL* on) override {
    ++counts_.power_states;
    return inner_.GetDevicePowerState(device, on);
  }
  BOOL CloseHandle(HANDLE handle) override {
    ++counts_.closes;
    return inner_.CloseHandle(handle);
  }

 private:
  platform::win32::DriveKernel& inner_;
  Counts counts_;
};

struct Scenario {
  const char* name;
  Disk disk;
  bool answers;  // a temperature is expected: the unelevated path's goal applies
};

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> scenarios;
  scenarios.push_back({"unelevated NVMe, in-box driver (health log answers)",
                       {.bus = BusTypeNvme,
                        .device_log = HealthLog(311),
                        .temperature = TemperatureAnswer({{0, 38}})},
                       true});
  scenarios.push_back({"unelevated SATA, in-box AHCI (predict-failure sector answers)",
                       {.bus = BusTypeSata,
                        .predict = PredictFailureAnswer(AttributeSector(194, 41)),
                        .refusal = ERROR_NOT_SUPPORTED},
                       true});
  scenarios.push_back({"unelevated SATA asleep (nothing after the power state)",
                       {.bus = BusTypeSata,
                        .asleep = true,
                        .predict = PredictFailureAnswer(AttributeSector(194, 41)),
                        .temperature = TemperatureAnswer({{0, 41}})},
                       false});
  scenarios.push_back(
      {"unelevated, driver refusing every query", {.refusal = ERROR_INVALID_FUNCTION}, false});
  scenarios.push_back(
      {"elevated SATA (values, RETURN STATUS, thresholds)",
       {.elevated = true,
        .bus = BusTypeSata,
        .smart = AttributeSector(194, 42),
        .verdict = std::pair{std::uint8_t{SMART_CYL_LOW}, std::uint8_t{SMART_CYL_HI}}},
       true});
  scenarios.push_back({"elevated NVMe (SMART refused, health log answers)",
                       {.elevated = true, .bus = BusTypeNvme, .device_log = HealthLog(310)},
                       true});
  return scenarios;
}

const char* SourceName(platform::AnswerSource source) {
  switch (source) {
    case platform::AnswerSource::kAtaSmart:
      return "ATA SMART";
    case platform::AnswerSource::kNvmeLog:
      return "NVMe log";
    case platform::AnswerSource::kPredictFailure:
      return "predict-failure sector";
    case platform::AnswerSource::kStorageTemperature:
      return "storage temperature property";
    case platform::AnswerSource::kSensor:
      return "sensor";
    case platform::AnswerSource::kUdisks:
      return "disk service";
    case platform::AnswerSource::kNone:
      break;
  }
  return "none";
}

// One refresh's reading, as the monitor's does it: a list and report of its own, drive 0.
void Refresh(platform::IDriveIo& io, TZibSmartArray& list, platform::AnswerReport& report) {
  ReadSmartAttributes(0, list, report, io);
}

std::string Answer(const TZibSmartArray& list, const platform::AnswerReport& report) {
  const std::uint8_t id = TemperatureAttributeId(list);
  std::string text = SourceName(report.source);
  for (const TSmartAttribute& attribute : list) {
    if (attribute.Id == id && id != 0) {
      text += ", " + std::to_string(attribute.RawData[0]) + " C";
      return text;
    }
  }
  return text + (report.standby ? ", asleep" : ", no temperature");
}

std::string PerRefresh(long total, long refreshes) {
  char text[32];
  if (total % refreshes == 0) {
    std::snprintf(text, sizeof text, "%ld", total / refreshes);
  } else {
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(total) / refreshes);
  }
  return text;
}

std::string IoctlList(const Counts& counts, long refreshes) {
  std::string text;
  for (std::size_t k = 0; k < kQueryKinds; ++k) {
    if (counts.ioctls[k] == 0) {
      continue;
    }
    text +=
        (text.empty() ? "" : ", ") + PerRefresh(counts.ioctls[k], refreshes) + " " + kQueryNames[k];
  }
  return text.empty() ? "0" : PerRefresh(counts.Ioctls(), refreshes) + ": " + text;
}

// The queries of one refresh in the order sent, without the opens and the close.
std::string Sequence(const std::vector<std::string>& calls) {
  static const std::array<std::pair<const char*, const char*>, 8> kShort = {{
      {"property 0", "descriptor"},
      {"property 49", "NVMe log (adapter)"},
      {"property 50", "NVMe log"},
      {"property 52", "temperature property"},
      {"smart values", "SMART values"},
      {"smart thresholds", "SMART thresholds"},
      {"smart status", "RETURN STATUS"},
      {"predict failure", "predict failure"},
  }};
  std::string text;
  for (const std::string& call : calls) {
    if (call.starts_with("open") || call == "close") {
      continue;
    }
    std::string name = call;
    for (const auto& [from, to] : kShort) {
      if (call == from) {
        name = to;
      }
    }
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "none" : text;
}

struct Result {
  const Scenario* scenario;
  std::string answer;
  std::vector<std::string> first_calls;  // the first refresh's, by the fake kernel's names
  Counts counts;
  bool steady;   // every refresh sent what the first did
  bool misused;  // the fake kernel saw a call no real one would take
  bool leaked;   // a handle stayed open
  double mean_us;
};

Result Run(const Scenario& scenario, long refreshes) {
  // The first refresh on a kernel that writes the calls down, in order; the timed ones on one
  // that does not, so that its bookkeeping stays out of the time.
  fakes::FakeDriveKernel recording(scenario.disk);
  CountingKernel first_kernel(recording);
  TZibSmartArray list;
  platform::AnswerReport report;
  {
    const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(first_kernel);
    Refresh(*io, list, report);
  }
  Result result{&scenario, Answer(list, report), recording.calls(), {}, false, false, false, 0.0};

  fakes::FakeDriveKernel fake(scenario.disk, /*record_calls=*/false);

  CountingKernel kernel(fake);
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
  LARGE_INTEGER end{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (long i = 0; i < refreshes; ++i) {
    TZibSmartArray own_list;
    platform::AnswerReport own_report;
    Refresh(*io, own_list, own_report);
  }
  QueryPerformanceCounter(&end);
  result.counts = kernel.counts();
  Counts expected = first_kernel.counts();
  expected.opens_rw *= refreshes;
  expected.opens_no_access *= refreshes;
  expected.power_states *= refreshes;
  expected.closes *= refreshes;
  for (long& n : expected.ioctls) {
    n *= refreshes;
  }
  result.steady = expected == result.counts;
  result.misused = !fake.misuse().empty() || !recording.misuse().empty();
  result.leaked = fake.open_handles() != 0 || recording.open_handles() != 0;
  result.mean_us = static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                   static_cast<double>(frequency.QuadPart) / static_cast<double>(refreshes);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  long refreshes = 10000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--refreshes") == 0 && i + 1 < argc) {
      refreshes = std::strtol(argv[++i], nullptr, 10);
    }
  }
  if (refreshes <= 0) {
    std::fprintf(stderr, "usage: bench_drive_queries [--refreshes N]  (N > 0)\n");
    return 2;
  }

  const std::vector<Scenario> scenarios = Scenarios();
  std::vector<Result> results;
  results.reserve(scenarios.size());
  for (const Scenario& scenario : scenarios) {
    results.push_back(Run(scenario, refreshes));
  }

  int status = 0;
  std::printf("Drive queries per refresh, %ld refreshes of drive 0 per scenario (fake kernel)\n\n",
              refreshes);
  std::printf(
      "| Scenario | Answer | Opens (read-write / access 0) | DeviceIoControl by control code | "
      "Power state | Closes | Queries (DeviceIoControl + power state) | Mean per refresh |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Result& r : results) {
    const Counts& c = r.counts;
    std::printf("| %s | %s | %s / %s | %s | %s | %s | %s | %.2f µs |\n", r.scenario->name,
                r.answer.c_str(), PerRefresh(c.opens_rw, refreshes).c_str(),
                PerRefresh(c.opens_no_access, refreshes).c_str(), IoctlList(c, refreshes).c_str(),
                PerRefresh(c.power_states, refreshes).c_str(),
                PerRefresh(c.closes, refreshes).c_str(), PerRefresh(c.Queries(), refreshes).c_str(),
                r.mean_us);
    if (!r.steady || r.misused || r.leaked) {
      std::fprintf(stderr, "%s:%s%s%s\n", r.scenario->name,
                   r.steady ? "" : " later refreshes sent other calls than the first",
                   r.misused ? " a call no kernel would take" : "",
                   r.leaked ? " a handle left open" : "");
      status = 1;
    }
  }

  // The same as rows of scripts/bench's table (Measure | Varnok | Baseline | Ratio | Goal | Met).
  std::printf("\n");
  for (const Result& r : results) {
    const Counts& c = r.counts;
    const bool unelevated = !r.scenario->disk.elevated;
    const bool goal = unelevated && r.scenario->answers;
    const bool met = c.Queries() <= 3L * refreshes;
    // Each refresh opens once; without rights the read-write open is refused first.
    const std::string opens = c.opens_rw == refreshes && c.opens_no_access == refreshes
                                  ? "read-write refused, then access 0"
                              : c.opens_rw == refreshes && c.opens_no_access == 0
                                  ? "read-write"
                                  : PerRefresh(c.opens_rw, refreshes) + " read-write + " +
                                        PerRefresh(c.opens_no_access, refreshes) + " access 0";
    std::printf(
        "| Windows under Wine: drive queries per refresh, fake kernel — %s | %s: %s; open %s, %s "
        "close; %.1f µs (wall, the backend's own work) | – | – | %s | %s |\n",
        r.scenario->name, PerRefresh(c.Queries(), refreshes).c_str(),
        Sequence(r.first_calls).c_str(), opens.c_str(), PerRefresh(c.closes, refreshes).c_str(),
        r.mean_us, goal ? "≤ 3 queries" : "– (reported)", goal ? (met ? "yes" : "**no**") : "–");
  }
  return status;
}
