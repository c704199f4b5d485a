// Windows drive I/O: the SMART control code of the disk class driver, used as the system offers
// it, and for NVMe drives, which refuse it, the storage query for the NVMe health log. Where the
// read-write open is refused for want of rights, the queries every user may send on a handle
// opened with no access at all: the NVMe health log, the predict-failure sector of an ATA disk,
// and the temperature property. Every system call goes through the DriveKernel seam.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/nvme.h"
#include "formats/predict_failure.h"
#include "formats/storage_device.h"
#include "formats/storage_query.h"
#include "formats/temperature_sector.h"
#include "os/drive_io.h"
#include "os/scoped.h"
#include "os/win32/drive_kernel_win32.h"
#include "os/win32/wide_text.h"

namespace platform {
namespace {

using win32::DriveKernel;

// The blocks travel to the driver as they are, so they must be the system's structures exactly.
static_assert(sizeof(SENDCMDINPARAMS) == kSmartInBlockSize);
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) == kInFeaturesOffset);
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == kInDriveNumberOffset);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == kOutDataOffset);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) + READ_ATTRIBUTE_BUFFER_SIZE ==
              kSmartOutBlockSize);
static_assert(SMART_RCV_DRIVE_DATA == 0x7C088);
// The drive's verdict: RETURN STATUS goes out through the send code and comes back as the IDEREGS
// the drive left, in bBuffer.
static_assert(SMART_SEND_DRIVE_COMMAND == 0x7C084);
static_assert(RETURN_SMART_STATUS == kReturnStatus);
static_assert(SMART_CYL_LOW == kSmartCylLow && SMART_CYL_HI == kSmartCylHi);
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) + offsetof(IDEREGS, bCylLowReg) ==
              kInCylLowOffset);
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) + offsetof(IDEREGS, bCommandReg) ==
              kInCommandOffset);
static_assert(sizeof(IDEREGS) == kStatusRegsSize);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) + sizeof(IDEREGS) == kStatusOutBlockSize);
static_assert(offsetof(IDEREGS, bCylLowReg) == kRegsCylLowOffset);
static_assert(offsetof(IDEREGS, bCylHighReg) == kRegsCylHighOffset);

// The NVMe health log request is built as bytes in formats/nvme; these are the structures it
// stands for.
static_assert(offsetof(STORAGE_PROPERTY_QUERY, PropertyId) == nvme::kQueryPropertyIdOffset);
static_assert(offsetof(STORAGE_PROPERTY_QUERY, QueryType) == nvme::kQueryTypeOffset);
static_assert(offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters) ==
              nvme::kQueryProtocolDataOffset);
static_assert(sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA) == nvme::kProtocolDataSize);
static_assert(sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR) == nvme::kDescriptorSize);
static_assert(offsetof(STORAGE_PROTOCOL_DATA_DESCRIPTOR, ProtocolSpecificData) ==
              nvme::kQueryProtocolDataOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolType) == nvme::kProtocolTypeOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, DataType) == nvme::kDataTypeOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestValue) ==
              nvme::kRequestValueOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestSubValue) ==
              nvme::kRequestSubValueOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataOffset) ==
              nvme::kDataOffsetOffset);
static_assert(offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataLength) ==
              nvme::kDataLengthOffset);
static_assert(StorageDeviceProtocolSpecificProperty ==
              static_cast<int>(nvme::kStorageDeviceProtocolSpecificProperty));
static_assert(PropertyStandardQuery == static_cast<int>(nvme::kPropertyStandardQuery));
static_assert(ProtocolTypeNvme == static_cast<int>(nvme::kProtocolTypeNvme));
static_assert(NVMeDataTypeLogPage == static_cast<int>(nvme::kNvmeDataTypeLogPage));

static_assert(sizeof(STORAGE_PROPERTY_QUERY) == storage::kPropertyQuerySize);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset) ==
              storage::kDescriptorVendorIdOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset) ==
              storage::kDescriptorProductIdOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) == storage::kDescriptorBusTypeOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties) ==
              storage::kDescriptorFixedSize);
static_assert(StorageDeviceProperty == 0 && BusTypeNvme == 0x11 && BusTypeSata == 0x0B);
static_assert(BusTypeAta == 0x03 && BusTypeAtapi == 0x02);

// The queries of a handle opened without rights, built in formats/storage_query and
// formats/predict_failure. The temperature descriptor has no declaration in these headers; its
// layout is checked on golden bytes (tests/formats).
static_assert(IOCTL_STORAGE_QUERY_PROPERTY == storage::kIoctlStorageQueryProperty);
static_assert(IOCTL_STORAGE_PREDICT_FAILURE == storage::kIoctlStoragePredictFailure);
static_assert(StorageAdapterProtocolSpecificProperty ==
              static_cast<int>(storage::kStorageAdapterProtocolSpecificProperty));
static_assert(StorageDeviceProtocolSpecificProperty ==
              static_cast<int>(storage::kStorageDeviceProtocolSpecificProperty));
static_assert(StorageDeviceTemperatureProperty ==
              static_cast<int>(storage::kStorageDeviceTemperatureProperty));
static_assert(sizeof(STORAGE_PREDICT_FAILURE) == storage::kPredictFailureSize);
static_assert(offsetof(STORAGE_PREDICT_FAILURE, PredictFailure) ==
              storage::kPredictFailureFlagOffset);
static_assert(offsetof(STORAGE_PREDICT_FAILURE, VendorSpecific) ==
              storage::kPredictFailureDataOffset);

// DriveHandle carries the HANDLE's bits; INVALID_HANDLE_VALUE is all ones, as is kInvalid.
HANDLE ToHandle(DriveHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

DriveHandle FromHandle(HANDLE handle) {
  return static_cast<DriveHandle>(reinterpret_cast<std::intptr_t>(handle));
}

// A handle from the kernel goes back to the same kernel.
struct KernelCloseFree {
  DriveKernel* kernel = nullptr;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  void operator()(HANDLE h) const { kernel->CloseHandle(h); }
};
using KernelFile = Scoped<HANDLE, KernelCloseFree>;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The names the companion tool shows for the queries of a handle without rights.
constexpr const char* kDescriptorQuery = "storage descriptor";
constexpr const char* kPowerStateQuery = "power state";
constexpr const char* kNvmeLogQuery = "NVMe log";
constexpr const char* kAdapterNvmeLogQuery = "NVMe log (adapter)";
constexpr const char* kPredictFailureQuery = "predict-failure sector";
constexpr const char* kTemperatureQuery = "storage temperature property";

constexpr std::uint32_t kBusNvme = BusTypeNvme;
constexpr std::uint32_t kBusAta = BusTypeAta;
constexpr std::uint32_t kBusSata = BusTypeSata;
constexpr std::uint32_t kBusAtapi = BusTypeAtapi;

bool IsAtaBus(std::uint32_t bus) {
  return bus == kBusAta || bus == kBusSata || bus == kBusAtapi;
}

// The power state spares only ATA disks: a command would spin a sleeping one up, while an NVMe
// drive manages its own low-power states and answers in any of them. A bus the system does not
// name is treated as ATA, so an unknown disk is never woken.
bool PowerStateCounts(std::optional<std::uint32_t> bus) {
  return !bus || IsAtaBus(*bus);
}

std::string Refusal(DWORD error) {
  const std::string code = " (error " + std::to_string(error) + ")";
  switch (error) {
    case ERROR_INVALID_FUNCTION:
      return "refused: not supported by the driver" + code;
    case ERROR_NOT_SUPPORTED:
      return "refused: not supported" + code;
    case ERROR_ACCESS_DENIED:
      return "refused: access denied" + code;
    case ERROR_INVALID_PARAMETER:
      return "refused: invalid parameter" + code;
    case ERROR_GEN_FAILURE:
      return "refused: the device failed" + code;
    case ERROR_IO_DEVICE:
      return "refused: I/O device error" + code;
    default:
      return "refused" + code;
  }
}

void PutSector(const SmartSector& sector, SmartOutBlock& out) {
  std::copy(sector.begin(), sector.end(), out.begin() + kOutDataOffset);
}

// What a thresholds request on a handle answers after its values request.
enum class Thresholds {
  kDrive,      // ask the drive (the elevated path)
  kSingle,     // the one attribute 194 of a log, property or sensor: threshold 0
  kZeroTable,  // the predict-failure table: threshold 0 in every slot
};

struct HandleState {
  bool unprivileged = false;
  Thresholds thresholds = Thresholds::kDrive;
  bool bus_asked = false;
  std::optional<std::uint32_t> bus;  // STORAGE_BUS_TYPE, when the descriptor answered
};

class Win32DriveIo final : public IDriveIo {
 public:
  explicit Win32DriveIo(DriveKernel& kernel) : kernel_(kernel) {}

  DriveHandle OpenDevice(const std::string& path) override {
    const std::wstring name = win32::ToUtf16(path);
    // Read-write access is what the SMART control code demands; it is also why the program
    // needs administrator rights for it.
    KernelFile file(kernel_.CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll),
                    KernelCloseFree{&kernel_});
    if (file) {
      last_failure_ = OpenFailure::kNone;
      states_[Key(file.get())] = HandleState{};
      // From here the caller owns it, until CloseDevice.
      return FromHandle(file.release());
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_PRIVILEGE_NOT_HELD) {
      last_failure_ = OpenFailure::kNoSuchDrive;
      return DriveHandle::kInvalid;
    }
    last_failure_ = OpenFailure::kAccessDenied;
    // No access at all: every user may open a disk so, and the queries below need no more.
    file.reset(kernel_.CreateFileW(name.c_str(), 0, kShareAll));
    if (!file) {
      return DriveHandle::kInvalid;
    }
    HandleState& state = states_[Key(file.get())];
    state = HandleState{};
    state.unprivileged = true;
    return FromHandle(file.release());
  }

  OpenFailure LastOpenFailure() const override { return last_failure_; }

  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override {
    const bool values = in[kInFeaturesOffset] == kReadAttributes;
    const bool thresholds = in[kInFeaturesOffset] == kReadThresholds;
    HandleState& state = states_[Key(ToHandle(handle))];
    if (values) {
      last_answer_ = {};
      last_answer_.unprivileged = state.unprivileged;
      state.thresholds = Thresholds::kDrive;
    }
    if (state.unprivileged) {
      if (values) {
        return AnswerWithoutRights(ToHandle(handle), state, out);
      }
      return thresholds && AnswerThresholds(state, out);
    }
    // A spun-down ATA disk reports a low-power state here without being woken; any command
    // would spin it up.
    BOOL on = TRUE;
    if (kernel_.GetDevicePowerState(ToHandle(handle), &on) && !on &&
        PowerStateCounts(BusOf(ToHandle(handle), state))) {
      if (values) {
        last_answer_.standby = true;
      }
      return false;
    }
    if (thresholds && AnswerThresholds(state, out)) {
      return true;
    }
    DWORD returned = 0;
    // The driver only reads the input buffer; the API merely lacks const.
    const bool answered =
        kernel_.DeviceIoControl(ToHandle(handle), SMART_RCV_DRIVE_DATA,
                                const_cast<std::uint8_t*>(in.data()), static_cast<DWORD>(in.size()),
                                out.data(), static_cast<DWORD>(out.size()), &returned) != FALSE;
    if (values && answered) {
      last_answer_.source = AnswerSource::kAtaSmart;
      // The disk just answered its table, so it is awake: one more command does not wake it.
      last_answer_.failing = AskSmartStatus(ToHandle(handle), in);
    }
    if (answered || !values) {
      return answered;
    }
    // The NVMe driver refuses the ATA request but hands out the drive's health log.
    const std::optional<nvme::HealthLogBytes> log =
        ReadHealthLog(ToHandle(handle), nvme::HealthLogStorageQuery(), nullptr);
    if (!log) {
      return false;
    }
    const nvme::HealthLog health = nvme::DecodeHealthLog(*log);
    out.fill(0);
    PutSector(TemperatureValuesSector(nvme::CelsiusByteFromKelvin(health.composite_kelvin)), out);
    last_answer_.source = AnswerSource::kNvmeLog;
    last_answer_.health = health;
    state.thresholds = Thresholds::kSingle;
    return true;
  }

  AnswerReport LastAnswer() const override { return last_answer_; }

  void CloseDevice(DriveHandle handle) override {
    states_.erase(Key(ToHandle(handle)));
    KernelFile closed(ToHandle(handle), KernelCloseFree{&kernel_});
  }

  std::optional<DriveFacts> DescribeDrive(const std::string& path) const override {
    // No access asked for: describing a disk needs no administrator rights.
    const KernelFile file(kernel_.CreateFileW(win32::ToUtf16(path).c_str(), 0, kShareAll),
                          KernelCloseFree{&kernel_});
    if (!file) {
      return std::nullopt;
    }
    const std::optional<storage::DeviceDescription> description = Describe(file.get());
    if (!description) {
      return DriveFacts{};
    }
    return DriveFacts{description->model, std::string(storage::BusTypeName(description->bus))};
  }

  std::string DescribeDevice(const std::string& path) const override { return path; }

 private:
  static std::intptr_t Key(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

  void Note(const char* query, std::string outcome) {
    last_answer_.attempts.push_back({query, std::move(outcome)});
  }

  // The storage descriptor is built by the class driver when the disk arrives, so asking for it
  // sends the disk nothing.
  std::optional<storage::DeviceDescription> Describe(HANDLE handle, DWORD* error = nullptr) const {
    storage::PropertyQueryBytes query = storage::DevicePropertyQuery();
    std::array<std::uint8_t, 1024> answer{};
    DWORD returned = 0;
    if (!kernel_.DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                                 static_cast<DWORD>(query.size()), answer.data(),
                                 static_cast<DWORD>(answer.size()), &returned)) {
      if (error != nullptr) {
        *error = GetLastError();
      }
      return std::nullopt;
    }
    return storage::DecodeDeviceDescriptor(
        std::span(answer.data(), std::min<std::size_t>(returned, answer.size())));
  }

  // Asked once per handle, and on the elevated path only when the disk reports a low-power
  // state, so an awake disk's refresh sends what it always sent.
  std::optional<std::uint32_t> BusOf(HANDLE handle, HandleState& state) {
    if (!state.bus_asked) {
      state.bus_asked = true;
      DWORD error = 0;
      const std::optional<storage::DeviceDescription> description = Describe(handle, &error);
      if (description) {
        state.bus = description->bus;
      } else if (state.unprivileged) {
        Note(kDescriptorQuery, error != 0 ? Refusal(error) : "answered no descriptor");
      }
    }
    return state.bus;
  }

  // The drive's own verdict (SMART RETURN STATUS), on the drive and IDE position of the values
  // request `values`; nullopt where the driver refuses it or hands no registers back.
  std::optional<bool> AskSmartStatus(HANDLE handle, const SmartInBlock& values) {
    SmartInBlock in = ReturnStatusInBlock(values[kInDriveHeadOffset], values[kInDriveNumberOffset]);
    StatusOutBlock out{};
    DWORD returned = 0;
    if (!kernel_.DeviceIoControl(handle, SMART_SEND_DRIVE_COMMAND, in.data(),
                                 static_cast<DWORD>(in.size()), out.data(),
                                 static_cast<DWORD>(out.size()), &returned)) {
      return std::nullopt;
    }
    return DecodeStatusOutBlock(std::span(out.data(), std::min<std::size_t>(returned, out.size())));
  }

  bool AnswerThresholds(const HandleState& state, SmartOutBlock& out) const {
    switch (state.thresholds) {
      case Thresholds::kDrive:
        return false;
      case Thresholds::kSingle:
        out.fill(0);
        PutSector(TemperatureThresholdsSector(), out);
        return true;
      case Thresholds::kZeroTable:
        out.fill(0);
        return true;
    }
    return false;
  }

  // `query` names the attempt on a handle without rights; nullptr on the elevated path, which
  // keeps no record.
  std::optional<nvme::HealthLogBytes> ReadHealthLog(HANDLE handle, nvme::StorageQueryBytes buffer,
                                                    const char* query) {
    DWORD returned = 0;
    // One buffer in and out, as the storage class driver expects for protocol-specific queries.
    if (!kernel_.DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &returned)) {
      if (query != nullptr) {
        Note(query, Refusal(GetLastError()));
      }
      return std::nullopt;
    }
    const std::size_t length = std::min<std::size_t>(returned, buffer.size());
    std::optional<nvme::HealthLogBytes> log =
        nvme::HealthLogFromStorageAnswer(std::span(buffer.data(), length));
    if (!log && query != nullptr) {
      Note(query,
           "answered something other than the health log (" + std::to_string(length) + " bytes)");
    }
    return log;
  }

  bool AnswerFromNvmeLog(HANDLE handle, HandleState& state, const nvme::StorageQueryBytes& query,
                         const char* name, SmartOutBlock& out) {
    const std::optional<nvme::HealthLogBytes> log = ReadHealthLog(handle, query, name);
    if (!log) {
      return false;
    }
    const nvme::HealthLog health = nvme::DecodeHealthLog(*log);
    // 0 K is a log whose temperature field was never filled in.
    if (health.composite_kelvin == 0) {
      Note(name, "answered without a temperature (0 K)");
      return false;
    }
    const std::uint8_t celsius = nvme::CelsiusByteFromKelvin(health.composite_kelvin);
    out.fill(0);
    PutSector(TemperatureValuesSector(celsius), out);
    last_answer_.source = AnswerSource::kNvmeLog;
    last_answer_.health = health;
    state.thresholds = Thresholds::kSingle;
    Note(name, "answered " + std::to_string(celsius) + " C");
    return true;
  }

  bool AnswerFromPredictFailure(HANDLE handle, HandleState& state, SmartOutBlock& out) {
    storage::PredictFailureBytes answer{};
    DWORD returned = 0;
    if (!kernel_.DeviceIoControl(handle, IOCTL_STORAGE_PREDICT_FAILURE, nullptr, 0, answer.data(),
                                 static_cast<DWORD>(answer.size()), &returned)) {
      Note(kPredictFailureQuery, Refusal(GetLastError()));
      return false;
    }
    const std::optional<storage::PredictFailure> decoded = storage::DecodePredictFailure(
        std::span(answer.data(), std::min<std::size_t>(returned, answer.size())));
    if (!decoded) {
      Note(kPredictFailureQuery, "answered too short (" + std::to_string(returned) + " bytes)");
      return false;
    }
    // Drivers of other disks fill the bytes with something of their own.
    if (!SectorHasTemperature(decoded->sector)) {
      Note(kPredictFailureQuery, "answered a sector listing neither attribute 194 nor 190");
      return false;
    }
    out.fill(0);
    PutSector(decoded->sector, out);
    last_answer_.source = AnswerSource::kPredictFailure;
    // The driver's own verdict: the warnings take it as the drive's.
    last_answer_.failing = decoded->predicting;
    state.thresholds = Thresholds::kZeroTable;
    Note(kPredictFailureQuery, decoded->predicting
                                   ? "answered the attribute table; the drive predicts its failure"
                                   : "answered the attribute table");
    return true;
  }

  bool AnswerFromTemperatureProperty(HANDLE handle, HandleState& state, SmartOutBlock& out) {
    storage::PropertyQueryBytes query = storage::TemperaturePropertyQuery();
    std::array<std::uint8_t, storage::kTemperatureAnswerSize> answer{};
    DWORD returned = 0;
    if (!kernel_.DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                                 static_cast<DWORD>(query.size()), answer.data(),
                                 static_cast<DWORD>(answer.size()), &returned)) {
      Note(kTemperatureQuery, Refusal(GetLastError()));
      return false;
    }
    const storage::TemperatureDescriptor decoded = storage::DecodeTemperatureDescriptor(
        std::span(answer.data(), std::min<std::size_t>(returned, answer.size())));
    if (decoded.problem != storage::TemperatureProblem::kNone) {
      Note(kTemperatureQuery, "answered, but " + storage::TemperatureProblemText(decoded));
      return false;
    }
    out.fill(0);
    PutSector(TemperatureValuesSector(storage::CelsiusByte(decoded.celsius)), out);
    last_answer_.source = AnswerSource::kStorageTemperature;
    state.thresholds = Thresholds::kSingle;
    Note(kTemperatureQuery, "answered " + std::to_string(decoded.celsius) + " C");
    return true;
  }

  // The queries in the order that costs the fewest and wakes nothing: by the disk's bus.
  bool AnswerWithoutRights(HANDLE handle, HandleState& state, SmartOutBlock& out) {
    const std::optional<std::uint32_t> bus = BusOf(handle, state);
    if (bus == kBusNvme) {
      return AnswerFromNvmeLog(handle, state, nvme::HealthLogStorageQuery(), kNvmeLogQuery, out) ||
             AnswerFromNvmeLog(handle, state, storage::AdapterHealthLogStorageQuery(),
                               kAdapterNvmeLogQuery, out) ||
             AnswerFromTemperatureProperty(handle, state, out);
    }
    // Every query below may reach the disk (the predict-failure request is a SMART command,
    // the temperature property becomes one or a LOG SENSE): a sleeping disk gets none of them.
    BOOL on = TRUE;
    if (!kernel_.GetDevicePowerState(handle, &on)) {
      Note(kPowerStateQuery, "unknown: " + Refusal(GetLastError()));
    } else if (!on) {
      Note(kPowerStateQuery, "asleep: nothing sent");
      last_answer_.standby = true;
      return false;
    } else {
      Note(kPowerStateQuery, "awake");
    }
    if (bus && IsAtaBus(*bus) && AnswerFromPredictFailure(handle, state, out)) {
      return true;
    }
    return AnswerFromTemperatureProperty(handle, state, out);
  }

  DriveKernel& kernel_;
  OpenFailure last_failure_ = OpenFailure::kNone;
  AnswerReport last_answer_;
  std::map<std::intptr_t, HandleState> states_;  // by open handle
};

}  // namespace

namespace win32 {

std::unique_ptr<IDriveIo> MakeDriveIo(DriveKernel& kernel) {
  return std::make_unique<Win32DriveIo>(kernel);
}

}  // namespace win32

IDriveIo& SystemDriveIo() {
  static Win32DriveIo io(win32::SystemDriveKernel());
  return io;
}

}  // namespace platform
