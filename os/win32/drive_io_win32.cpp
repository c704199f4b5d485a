// Windows drive I/O: the SMART control code of the disk class driver, used as the system offers
// it, and for NVMe drives, which refuse it, the storage query for the NVMe health log.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "formats/nvme.h"
#include "formats/storage_device.h"
#include "formats/temperature_sector.h"
#include "os/drive_io.h"
#include "os/win32/scoped_win32.h"

namespace platform {
namespace {

using win32::ScopedFile;

// The blocks travel to the driver as they are, so they must be the system's structures exactly.
static_assert(sizeof(SENDCMDINPARAMS) == kSmartInBlockSize);
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) == kInFeaturesOffset);
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == kInDriveNumberOffset);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == kOutDataOffset);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) + READ_ATTRIBUTE_BUFFER_SIZE ==
              kSmartOutBlockSize);
static_assert(SMART_RCV_DRIVE_DATA == 0x7C088);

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

// DriveHandle carries the HANDLE's bits; INVALID_HANDLE_VALUE is all ones, as is kInvalid.
HANDLE ToHandle(DriveHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

DriveHandle FromHandle(HANDLE handle) {
  return static_cast<DriveHandle>(reinterpret_cast<std::intptr_t>(handle));
}

void PutSector(const SmartSector& sector, SmartOutBlock& out) {
  std::copy(sector.begin(), sector.end(), out.begin() + kOutDataOffset);
}

std::optional<nvme::HealthLogBytes> ReadHealthLog(HANDLE handle) {
  nvme::StorageQueryBytes buffer = nvme::HealthLogStorageQuery();
  DWORD returned = 0;
  // One buffer in and out, as the storage class driver expects for protocol-specific queries.
  if (!DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, buffer.data(),
                       static_cast<DWORD>(buffer.size()), buffer.data(),
                       static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
    return std::nullopt;
  }
  const std::size_t length = std::min<std::size_t>(returned, buffer.size());
  return nvme::HealthLogFromStorageAnswer(std::span(buffer.data(), length));
}

class Win32DriveIo final : public IDriveIo {
 public:
  DriveHandle OpenDevice(const std::string& path) override {
    // Read-write access is what the SMART control code demands; it is also why the program
    // needs administrator rights.
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      last_failure_ = (error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD)
                          ? OpenFailure::kAccessDenied
                          : OpenFailure::kNoSuchDrive;
      return DriveHandle::kInvalid;
    }
    last_failure_ = OpenFailure::kNone;
    // From here the caller owns it, until CloseDevice.
    return FromHandle(file.release());
  }

  OpenFailure LastOpenFailure() const override { return last_failure_; }

  bool SmartRcvDriveData(DriveHandle handle, const SmartInBlock& in, SmartOutBlock& out) override {
    const bool values = in[kInFeaturesOffset] == kReadAttributes;
    const bool thresholds = in[kInFeaturesOffset] == kReadThresholds;
    const auto key = static_cast<std::intptr_t>(handle);
    if (values) {
      last_answer_ = {};
      from_log_.erase(key);
    }
    // A spun-down disk reports a low-power state here without being woken; any command would
    // spin it up.
    BOOL on = TRUE;
    if (GetDevicePowerState(ToHandle(handle), &on) && !on) {
      if (values) {
        last_answer_.standby = true;
      }
      return false;
    }
    if (thresholds && from_log_.contains(key)) {
      out.fill(0);
      PutSector(TemperatureThresholdsSector(), out);
      return true;
    }
    DWORD returned = 0;
    // The driver only reads the input buffer; the API merely lacks const.
    const bool answered =
        DeviceIoControl(ToHandle(handle), SMART_RCV_DRIVE_DATA,
                        const_cast<std::uint8_t*>(in.data()), static_cast<DWORD>(in.size()),
                        out.data(), static_cast<DWORD>(out.size()), &returned, nullptr) != FALSE;
    if (values && answered) {
      last_answer_.source = AnswerSource::kAtaSmart;
    }
    if (answered || !values) {
      return answered;
    }
    // The NVMe driver refuses the ATA request but hands out the drive's health log.
    const std::optional<nvme::HealthLogBytes> log = ReadHealthLog(ToHandle(handle));
    if (!log) {
      return false;
    }
    const nvme::HealthLog health = nvme::DecodeHealthLog(*log);
    out.fill(0);
    PutSector(TemperatureValuesSector(nvme::CelsiusByteFromKelvin(health.composite_kelvin)), out);
    last_answer_.source = AnswerSource::kNvmeLog;
    last_answer_.health = health;
    from_log_.insert(key);
    return true;
  }

  AnswerReport LastAnswer() const override { return last_answer_; }

  void CloseDevice(DriveHandle handle) override {
    from_log_.erase(static_cast<std::intptr_t>(handle));
    ScopedFile closed(ToHandle(handle));
  }

  std::optional<DriveFacts> DescribeDrive(const std::string& path) const override {
    // No access asked for: describing a disk needs no administrator rights.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return std::nullopt;
    }
    const ScopedFile file(handle);
    storage::PropertyQueryBytes query = storage::DevicePropertyQuery();
    std::array<std::uint8_t, 1024> answer{};
    DWORD returned = 0;
    if (!DeviceIoControl(file.get(), IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                         static_cast<DWORD>(query.size()), answer.data(),
                         static_cast<DWORD>(answer.size()), &returned, nullptr)) {
      return DriveFacts{};
    }
    const std::optional<storage::DeviceDescription> description = storage::DecodeDeviceDescriptor(
        std::span(answer.data(), std::min<std::size_t>(returned, answer.size())));
    if (!description) {
      return DriveFacts{};
    }
    return DriveFacts{description->model, std::string(storage::BusTypeName(description->bus))};
  }

  std::string DescribeDevice(const std::string& path) const override { return path; }

 private:
  OpenFailure last_failure_ = OpenFailure::kNone;
  AnswerReport last_answer_;
  std::set<std::intptr_t> from_log_;  // open handles whose values came from the NVMe log
};

}  // namespace

IDriveIo& SystemDriveIo() {
  static Win32DriveIo io;
  return io;
}

}  // namespace platform
