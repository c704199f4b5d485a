// The real Windows drive backend against fake kernels that answer as Windows 10/11 drivers do
// for a process with and without administrator rights: which system calls it makes, in which
// order, and what the reader and the answer report get from them.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/nvme.h"
#include "formats/temperature_sector.h"
#include "os/drive_io.h"
#include "os/win32/drive_kernel_win32.h"
#include "smart/USmart.h"

namespace {

using platform::AnswerSource;
using platform::OpenFailure;
using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An ATA attribute table: power-on hours in slot 0, then `id` (194 or 190) at `celsius`, then
// the reallocated sector count; 0 for `id` leaves the temperature out.
Bytes AttributeSector(std::uint8_t id, std::uint8_t celsius) {
  Bytes sector(512, 0);
  sector[0] = 0x10;
  const auto entry = [&sector](std::size_t slot, std::uint8_t attribute, std::uint8_t raw) {
    const std::size_t at = 2 + 12 * slot;
    sector[at] = attribute;
    sector[at + 1] = 0x32;
    sector[at + 3] = 100;
    sector[at + 4] = 100;
    sector[at + 5] = raw;
  };
  entry(0, 9, 0x34);
  if (id != 0) {
    entry(1, id, celsius);
  }
  entry(2, 5, 0);
  return sector;
}

// STORAGE_PREDICT_FAILURE: PredictFailure, then the attribute sector.
Bytes PredictFailureAnswer(const Bytes& sector, std::uint32_t predicting = 0) {
  Bytes answer(4, 0);
  Put32(answer, 0, predicting);
  answer.insert(answer.end(), sector.begin(), sector.end());
  return answer;
}

// STORAGE_TEMPERATURE_DATA_DESCRIPTOR with one entry per (index, celsius).
Bytes TemperatureAnswer(const std::vector<std::pair<std::uint16_t, std::int16_t>>& entries) {
  Bytes answer(24 + 16 * entries.size(), 0);
  Put32(answer, 0, 40);
  Put32(answer, 4, static_cast<std::uint32_t>(answer.size()));
  Put16(answer, 8, 85);   // critical
  Put16(answer, 10, 70);  // warning
  Put16(answer, 12, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Put16(answer, 24 + 16 * k, entries[k].first);
    Put16(answer, 24 + 16 * k + 2, static_cast<std::uint16_t>(entries[k].second));
  }
  return answer;
}

// A health log at `kelvin`.
Bytes HealthLog(std::uint16_t kelvin) {
  Bytes log(512, 0);
  Put16(log, 1, kelvin);
  log[3] = 100;
  return log;
}

// What a disk and its driver answer. A missing answer is a refusal with `refusal`.
struct Disk {
  bool elevated = false;               // the process has administrator rights
  std::optional<std::uint32_t> bus{};  // STORAGE_BUS_TYPE; nullopt: the descriptor is refused
  bool asleep = false;
  std::optional<Bytes> smart{};        // SMART_RCV_DRIVE_DATA's values sector
  std::optional<Bytes> device_log{};   // StorageDeviceProtocolSpecificProperty, log 02h
  std::optional<Bytes> adapter_log{};  // StorageAdapterProtocolSpecificProperty, log 02h
  std::optional<Bytes> predict{};      // IOCTL_STORAGE_PREDICT_FAILURE
  std::optional<Bytes> temperature{};  // StorageDeviceTemperatureProperty
  DWORD refusal = ERROR_INVALID_FUNCTION;
  // SMART_SEND_DRIVE_COMMAND with RETURN STATUS: the cylinder registers the drive leaves;
  // nullopt: the driver refuses the command.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> verdict{};
};

// Answers as the disk does and writes down every call, by a short name.
class FakeKernel final : public platform::win32::DriveKernel {
 public:
  explicit FakeKernel(Disk disk) : disk_(std::move(disk)) {}

  const std::vector<std::string>& calls() const { return calls_; }
  int open_handles() const { return open_handles_; }

  HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share) override {
    const bool rw = access == (GENERIC_READ | GENERIC_WRITE);
    calls_.push_back(rw ? "open rw" : access == 0 ? "open 0" : "open ?");
    EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (std::wstring(name) != L"\\\\.\\PhysicalDrive0") {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    if (rw && !disk_.elevated) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    ++open_handles_;
    return rw ? kReadWrite : kNoAccess;
  }

  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                       DWORD out_size, DWORD* returned) override {
    EXPECT_TRUE(device == kReadWrite || device == kNoAccess);
    *returned = 0;
    const auto* in_bytes = static_cast<const std::uint8_t*>(in);
    if (code == SMART_RCV_DRIVE_DATA) {
      calls_.push_back(in_bytes[4] == platform::kReadAttributes ? "smart values"
                                                                : "smart thresholds");
      // The control code needs read-write access.
      if (device != kReadWrite) {
        return Refuse(ERROR_ACCESS_DENIED);
      }
      if (!disk_.smart) {
        return Refuse(disk_.refusal);
      }
      const Bytes sector = in_bytes[4] == platform::kReadAttributes ? *disk_.smart : Bytes(512);
      return Answer(sector, out, out_size, platform::kOutDataOffset, returned);
    }
    if (code == SMART_SEND_DRIVE_COMMAND) {
      const bool status = in_size == 33 && in_bytes[4] == RETURN_SMART_STATUS &&
                          in_bytes[7] == SMART_CYL_LOW && in_bytes[8] == SMART_CYL_HI &&
                          in_bytes[10] == 0xB0;
      calls_.push_back(status ? "smart status" : "smart send ?");
      if (device != kReadWrite) {
        return Refuse(ERROR_ACCESS_DENIED);
      }
      if (!status || !disk_.verdict) {
        return Refuse(disk_.refusal);
      }
      // IDEREGS as the drive left them: features, count, number, cylinder low and high, drive
      // and head, status in the command register, reserved.
      const Bytes regs = {0xDA,        0,    0, disk_.verdict->first, disk_.verdict->second,
                          in_bytes[9], 0x50, 0};
      return Answer(regs, out, out_size, platform::kOutDataOffset, returned);
    }
    if (code == IOCTL_STORAGE_PREDICT_FAILURE) {
      calls_.push_back("predict failure");
      return disk_.predict ? Answer(*disk_.predict, out, out_size, 0, returned)
                           : Refuse(disk_.refusal);
    }
    if (code == IOCTL_STORAGE_QUERY_PROPERTY) {
      EXPECT_GE(in_size, 12u);
      const std::uint32_t property = in_bytes[0];
      calls_.push_back("property " + std::to_string(property));
      switch (property) {
        case StorageDeviceProperty:
          return disk_.bus ? Answer(Descriptor(*disk_.bus), out, out_size, 0, returned)
                           : Refuse(disk_.refusal);
        case StorageDeviceProtocolSpecificProperty:
          return Log(disk_.device_log, in_bytes, out, out_size, returned);
        case StorageAdapterProtocolSpecificProperty:
          return Log(disk_.adapter_log, in_bytes, out, out_size, returned);
        case StorageDeviceTemperatureProperty:
          return disk_.temperature ? Answer(*disk_.temperature, out, out_size, 0, returned)
                                   : Refuse(disk_.refusal);
        default:
          return Refuse(ERROR_INVALID_FUNCTION);
      }
    }
    calls_.push_back("ioctl ?");
    return Refuse(ERROR_INVALID_FUNCTION);
  }

  BOOL GetDevicePowerState(HANDLE device, BOOL* on) override {
    EXPECT_TRUE(device == kReadWrite || device == kNoAccess);
    calls_.push_back("power state");
    *on = disk_.asleep ? FALSE : TRUE;
    return TRUE;
  }

  BOOL CloseHandle(HANDLE handle) override {
    EXPECT_TRUE(handle == kReadWrite || handle == kNoAccess);
    calls_.push_back("close");
    --open_handles_;
    return TRUE;
  }

 private:
  static inline const HANDLE kReadWrite = reinterpret_cast<HANDLE>(0x1000);
  static inline const HANDLE kNoAccess = reinterpret_cast<HANDLE>(0x2000);

  static BOOL Refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
  }

  static BOOL Answer(const Bytes& bytes, void* out, DWORD out_size, std::size_t at,
                     DWORD* returned) {
    if (at + bytes.size() > out_size) {
      return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(out) + at);
    *returned = static_cast<DWORD>(at + bytes.size());
    return TRUE;
  }

  // STORAGE_DEVICE_DESCRIPTOR without strings.
  static Bytes Descriptor(std::uint32_t bus) {
    Bytes answer(36, 0);
    Put32(answer, 0, 1);
    Put32(answer, 4, 36);
    Put32(answer, 28, bus);
    return answer;
  }

  // STORAGE_PROTOCOL_DATA_DESCRIPTOR around the log, written over the request, as the driver
  // does; only for the health log request.
  BOOL Log(const std::optional<Bytes>& log, const std::uint8_t* in, void* out, DWORD out_size,
           DWORD* returned) const {
    const bool health = in[8] == ProtocolTypeNvme && in[12] == NVMeDataTypeLogPage && in[16] == 2;
    if (!log || !health) {
      return Refuse(disk_.refusal);
    }
    Bytes answer(48, 0);
    Put32(answer, 0, 48);
    Put32(answer, 4, 48);
    Put32(answer, 8, ProtocolTypeNvme);
    Put32(answer, 12, NVMeDataTypeLogPage);
    Put32(answer, 16, 2);
    Put32(answer, 24, 40);
    Put32(answer, 28, 512);
    answer.insert(answer.end(), log->begin(), log->end());
    return Answer(answer, out, out_size, 0, returned);
  }

  Disk disk_;
  std::vector<std::string> calls_;
  int open_handles_ = 0;
};

struct Case {
  const char* name;
  Disk disk;
  std::vector<std::string> calls;
  AnswerSource source;
  std::optional<std::uint8_t> celsius;  // attribute 194's (or 190's) first raw byte
  bool unprivileged;
  bool standby;
  // Each query a drive without rights was asked, and a part of what it said.
  std::vector<std::pair<std::string, std::string>> attempts;
  std::optional<bool> failing{};  // the drive's verdict in the answer report
};

std::vector<Case> Cases() {
  const std::vector<std::string> kNoRightsOpen = {"open rw", "open 0", "property 0"};
  const auto plus = [&kNoRightsOpen](std::vector<std::string> rest) {
    std::vector<std::string> calls = kNoRightsOpen;
    calls.insert(calls.end(), rest.begin(), rest.end());
    calls.push_back("close");
    return calls;
  };
  std::vector<Case> cases;
  cases.push_back({"NVMe on the in-box driver: the health log answers",
                   {.bus = BusTypeNvme,
                    .device_log = HealthLog(311),
                    .temperature = TemperatureAnswer({{0, 38}})},
                   plus({"property 50"}),
                   AnswerSource::kNvmeLog,
                   38,
                   true,
                   false,
                   {{"NVMe log", "answered 38 C"}}});
  cases.push_back(
      {"NVMe whose driver serves the log only to the adapter query",
       {.bus = BusTypeNvme, .adapter_log = HealthLog(313)},
       plus({"property 50", "property 49"}),
       AnswerSource::kNvmeLog,
       40,
       true,
       false,
       {{"NVMe log", "not supported by the driver"}, {"NVMe log (adapter)", "answered 40 C"}}});
  cases.push_back({"NVMe whose logs are refused: the temperature property answers",
                   {.bus = BusTypeNvme, .temperature = TemperatureAnswer({{1, 44}, {0, 39}})},
                   plus({"property 50", "property 49", "property 52"}),
                   AnswerSource::kStorageTemperature,
                   39,
                   true,
                   false,
                   {{"NVMe log", "refused"},
                    {"NVMe log (adapter)", "refused"},
                    {"storage temperature property", "answered 39 C"}}});
  cases.push_back({"SATA on the in-box AHCI driver: the predict-failure sector answers",
                   {.bus = BusTypeSata, .predict = PredictFailureAnswer(AttributeSector(194, 41))},
                   plus({"power state", "predict failure"}),
                   AnswerSource::kPredictFailure,
                   41,
                   true,
                   false,
                   {{"power state", "awake"}, {"predict-failure sector", "attribute table"}}});
  cases.push_back(
      {"SATA whose table has only attribute 190",
       {.bus = BusTypeAta, .predict = PredictFailureAnswer(AttributeSector(190, 36), 1)},
       plus({"power state", "predict failure"}),
       AnswerSource::kPredictFailure,
       36,
       true,
       false,
       {{"power state", "awake"}, {"predict-failure sector", "predicts its failure"}}});
  cases.push_back({"SATA whose table lacks a temperature; the property is refused",
                   {.bus = BusTypeSata,
                    .predict = PredictFailureAnswer(AttributeSector(0, 0)),
                    .refusal = ERROR_NOT_SUPPORTED},
                   plus({"power state", "predict failure", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"power state", "awake"},
                    {"predict-failure sector", "neither attribute 194 nor 190"},
                    {"storage temperature property", "refused: not supported (error 50)"}}});
  cases.push_back({"SATA asleep: nothing is sent after the power state",
                   {.bus = BusTypeSata,
                    .asleep = true,
                    .predict = PredictFailureAnswer(AttributeSector(194, 41)),
                    .temperature = TemperatureAnswer({{0, 41}})},
                   plus({"power state"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   true,
                   {{"power state", "asleep: nothing sent"}}});
  cases.push_back({"a driver that refuses every query",
                   {.refusal = ERROR_INVALID_FUNCTION},
                   plus({"power state", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"storage descriptor", "refused: not supported by the driver (error 1)"},
                    {"power state", "awake"},
                    {"storage temperature property", "refused: not supported by the driver"}}});
  cases.push_back({"a USB disk: the temperature property only",
                   {.bus = BusTypeUsb, .temperature = TemperatureAnswer({{0, 33}})},
                   plus({"power state", "property 52"}),
                   AnswerSource::kStorageTemperature,
                   33,
                   true,
                   false,
                   {{"power state", "awake"}, {"storage temperature property", "answered 33 C"}}});
  cases.push_back({"an answer whose InfoCount runs past the buffer",
                   {.bus = BusTypeUsb,
                    .temperature =
                        [] {
                          Bytes answer = TemperatureAnswer({{0, 33}});
                          Put16(answer, 12, 40);
                          return answer;
                        }()},
                   plus({"power state", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"power state", "awake"},
                    {"storage temperature property", "InfoCount 40 runs past the answer"}}});
  cases.push_back({"a sensor that reports -273",
                   {.bus = BusTypeNvme, .temperature = TemperatureAnswer({{0, -273}})},
                   plus({"property 50", "property 49", "property 52"}),
                   AnswerSource::kNone,
                   std::nullopt,
                   true,
                   false,
                   {{"NVMe log", "refused"},
                    {"NVMe log (adapter)", "refused"},
                    {"storage temperature property", "no plausible temperature (-273 C)"}}});
  cases.push_back(
      {"elevated SATA: the table, then the drive's verdict; no query of the rightless path",
       {.elevated = true,
        .bus = BusTypeSata,
        .smart = AttributeSector(194, 42),
        .predict = PredictFailureAnswer(AttributeSector(194, 99)),
        .temperature = TemperatureAnswer({{0, 99}}),
        .verdict = std::pair{std::uint8_t{SMART_CYL_LOW}, std::uint8_t{SMART_CYL_HI}}},
       {"open rw", "power state", "smart values", "smart status", "power state", "smart thresholds",
        "close"},
       AnswerSource::kAtaSmart,
       42,
       false,
       false,
       {},
       false});
  cases.push_back({"elevated SATA whose drive says a threshold is exceeded",
                   {.elevated = true,
                    .bus = BusTypeSata,
                    .smart = AttributeSector(194, 42),
                    .verdict = std::pair{std::uint8_t{0xF4}, std::uint8_t{0x2C}}},
                   {"open rw", "power state", "smart values", "smart status", "power state",
                    "smart thresholds", "close"},
                   AnswerSource::kAtaSmart,
                   42,
                   false,
                   false,
                   {},
                   true});
  cases.push_back(
      {"elevated SATA whose driver refuses RETURN STATUS: verdict unknown, reading kept",
       {.elevated = true, .bus = BusTypeSata, .smart = AttributeSector(194, 42)},
       {"open rw", "power state", "smart values", "smart status", "power state", "smart thresholds",
        "close"},
       AnswerSource::kAtaSmart,
       42,
       false,
       false,
       {},
       std::nullopt});
  cases.push_back({"elevated SATA whose driver hands back registers of neither answer",
                   {.elevated = true,
                    .bus = BusTypeSata,
                    .smart = AttributeSector(194, 42),
                    .verdict = std::pair{std::uint8_t{0}, std::uint8_t{0}}},
                   {"open rw", "power state", "smart values", "smart status", "power state",
                    "smart thresholds", "close"},
                   AnswerSource::kAtaSmart,
                   42,
                   false,
                   false,
                   {},
                   std::nullopt});
  cases.push_back(
      {"elevated SATA asleep: not woken",
       {.elevated = true, .bus = BusTypeSata, .asleep = true, .smart = AttributeSector(194, 42)},
       {"open rw", "power state", "property 0", "power state", "close"},
       AnswerSource::kNone,
       std::nullopt,
       false,
       true,
       {},
       std::nullopt});
  cases.push_back(
      {"elevated NVMe in a low-power state: read all the same",
       {.elevated = true, .bus = BusTypeNvme, .asleep = true, .device_log = HealthLog(310)},
       {"open rw", "power state", "property 0", "smart values", "property 50", "power state",
        "close"},
       AnswerSource::kNvmeLog,
       37,
       false,
       false,
       {}});
  return cases;
}

const TSmartAttribute* Temperature(const TZibSmartArray& list) {
  for (const std::uint8_t id : {std::uint8_t{194}, std::uint8_t{190}}) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [id](const TSmartAttribute& a) { return a.Id == id; });
    if (found != list.end()) {
      return &*found;
    }
  }
  return nullptr;
}

TEST(Win32DriveIo, AnswersByRightsBusAndPowerState) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    FakeKernel kernel(c.disk);
    const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
    TZibSmartArray list;
    ASSERT_EQ(QuerySmartAttributes(0, list, *io), TSmartOpen::Opened);
    EXPECT_EQ(kernel.calls(), c.calls);
    EXPECT_EQ(kernel.open_handles(), 0);
    EXPECT_EQ(io->LastOpenFailure(),
              c.disk.elevated ? OpenFailure::kNone : OpenFailure::kAccessDenied);

    const platform::AnswerReport report = io->LastAnswer();
    EXPECT_EQ(report.source, c.source);
    EXPECT_EQ(report.unprivileged, c.unprivileged);
    EXPECT_EQ(report.standby, c.standby);
    if (c.disk.elevated) {
      EXPECT_EQ(report.failing, c.failing);
    }
    ASSERT_EQ(report.attempts.size(), c.attempts.size());
    for (std::size_t k = 0; k < c.attempts.size(); ++k) {
      EXPECT_EQ(report.attempts[k].query, c.attempts[k].first);
      EXPECT_NE(report.attempts[k].outcome.find(c.attempts[k].second), std::string::npos)
          << report.attempts[k].outcome;
    }

    const TSmartAttribute* temperature = Temperature(list);
    if (c.celsius) {
      ASSERT_NE(temperature, nullptr);
      EXPECT_EQ(temperature->RawData[0], *c.celsius);
      EXPECT_EQ(temperature->Threshold, 0);
    } else {
      EXPECT_EQ(temperature, nullptr);
    }
  }
}

TEST(Win32DriveIo, PredictFailureTableReachesTheReaderWhole) {
  FakeKernel kernel(
      Disk{.bus = BusTypeSata, .predict = PredictFailureAnswer(AttributeSector(194, 41))});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  TZibSmartArray list;
  ASSERT_EQ(QuerySmartAttributes(0, list, *io), TSmartOpen::Opened);
  const std::vector<std::uint8_t> ids = {9, 194, 5};
  ASSERT_EQ(list.size(), ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    EXPECT_EQ(list[k].Id, ids[k]);
    EXPECT_EQ(list[k].Current, 100);
    EXPECT_EQ(list[k].Threshold, 0) << "no thresholds without rights";
  }
  EXPECT_EQ(list[0].RawData[0], 0x34);
}

TEST(Win32DriveIo, NoSuchDriveIsNotOpenedWithoutRights) {
  FakeKernel kernel(Disk{});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  EXPECT_EQ(io->OpenDevice("\\\\.\\PhysicalDrive7"), platform::DriveHandle::kInvalid);
  EXPECT_EQ(io->LastOpenFailure(), OpenFailure::kNoSuchDrive);
  EXPECT_EQ(kernel.calls(), (std::vector<std::string>{"open rw"}));
}

TEST(Win32DriveIo, DescribesWithoutRights) {
  FakeKernel kernel(Disk{.bus = BusTypeNvme});
  const std::unique_ptr<platform::IDriveIo> io = platform::win32::MakeDriveIo(kernel);
  const std::optional<platform::DriveFacts> facts = io->DescribeDrive("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->transport, "nvme");
  EXPECT_EQ(kernel.calls(), (std::vector<std::string>{"open 0", "property 0", "close"}));
}

}  // namespace
