// A fake kernel for the Windows drive backend (os/win32/drive_kernel_win32.h) that answers as a
// Windows 10/11 disk and its driver do for a process with or without administrator rights, and
// the answers' bytes built from the documented layouts. Shared by the backend's unit test and
// the drive-queries bench, so both drive the same disks; header-only, as the bench is built
// without the test framework.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/drive_io.h"
#include "os/win32/drive_kernel_win32.h"

namespace fakes {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An ATA attribute table: power-on hours in slot 0, then `id` (194 or 190) at `celsius`, then
// the reallocated sector count; 0 for `id` leaves the temperature out.
inline Bytes AttributeSector(std::uint8_t id, std::uint8_t celsius) {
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
inline Bytes PredictFailureAnswer(const Bytes& sector, std::uint32_t predicting = 0) {
  Bytes answer(4, 0);
  Put32(answer, 0, predicting);
  answer.insert(answer.end(), sector.begin(), sector.end());
  return answer;
}

// STORAGE_TEMPERATURE_DATA_DESCRIPTOR with one entry per (index, celsius).
inline Bytes TemperatureAnswer(const std::vector<std::pair<std::uint16_t, std::int16_t>>& entries) {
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
inline Bytes HealthLog(std::uint16_t kelvin) {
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

// Answers as the disk does and, unless told not to, writes down every call by a short name.
// A call no real kernel would take from the backend (a handle it never gave out, a sharing mode
// other than read and write, a query block too short to hold its property) is written down in
// `misuse()` and refused.
class FakeDriveKernel final : public platform::win32::DriveKernel {
 public:
  explicit FakeDriveKernel(Disk disk, bool record_calls = true)
      : disk_(std::move(disk)), record_calls_(record_calls) {}

  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::string>& misuse() const { return misuse_; }
  int open_handles() const { return open_handles_; }

  HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share) override {
    const bool rw = access == (GENERIC_READ | GENERIC_WRITE);
    Record(rw ? "open rw" : access == 0 ? "open 0" : "open ?");
    if (share != static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE)) {
      misuse_.push_back("open with sharing mode " + std::to_string(share));
    }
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
    *returned = 0;
    if (!Ours(device, "DeviceIoControl")) {
      return Refuse(ERROR_INVALID_HANDLE);
    }
    const auto* in_bytes = static_cast<const std::uint8_t*>(in);
    if (code == SMART_RCV_DRIVE_DATA) {
      Record(in_bytes[4] == platform::kReadAttributes ? "smart values" : "smart thresholds");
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
      Record(status ? "smart status" : "smart send ?");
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
      Record("predict failure");
      return disk_.predict ? Answer(*disk_.predict, out, out_size, 0, returned)
                           : Refuse(disk_.refusal);
    }
    if (code == IOCTL_STORAGE_QUERY_PROPERTY) {
      if (in_size < 12) {
        misuse_.push_back("property query of " + std::to_string(in_size) + " bytes");
        return Refuse(ERROR_INVALID_PARAMETER);
      }
      const std::uint32_t property = in_bytes[0];
      Record("property " + std::to_string(property));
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
    Record("ioctl ?");
    return Refuse(ERROR_INVALID_FUNCTION);
  }

  BOOL GetDevicePowerState(HANDLE device, BOOL* on) override {
    if (!Ours(device, "GetDevicePowerState")) {
      return Refuse(ERROR_INVALID_HANDLE);
    }
    Record("power state");
    *on = disk_.asleep ? FALSE : TRUE;
    return TRUE;
  }

  BOOL CloseHandle(HANDLE handle) override {
    if (!Ours(handle, "CloseHandle")) {
      return Refuse(ERROR_INVALID_HANDLE);
    }
    Record("close");
    --open_handles_;
    return TRUE;
  }

 private:
  static inline const HANDLE kReadWrite = reinterpret_cast<HANDLE>(0x1000);
  static inline const HANDLE kNoAccess = reinterpret_cast<HANDLE>(0x2000);

  void Record(std::string call) {
    if (record_calls_) {
      calls_.push_back(std::move(call));
    }
  }

  bool Ours(HANDLE handle, const char* call) {
    if (handle == kReadWrite || handle == kNoAccess) {
      return true;
    }
    misuse_.push_back(std::string(call) + " on a handle never given out");
    return false;
  }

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
  bool record_calls_;
  std::vector<std::string> calls_;
  std::vector<std::string> misuse_;
  int open_handles_ = 0;
};

}  // namespace fakes
