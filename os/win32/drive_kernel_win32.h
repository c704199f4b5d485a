// The four system calls the Windows drive backend makes, behind one seam: the program uses the
// system's own; a test hands the backend a fake kernel that answers as a given driver would,
// since no test machine (and not Wine) has the drivers whose answers matter.
#pragma once

#include <windows.h>

#include <memory>

#include "os/drive_io.h"

namespace platform::win32 {

class DriveKernel {
 public:
  virtual ~DriveKernel() = default;
  /// CreateFileW(name, access, share, no security, OPEN_EXISTING, no attributes, no template);
  /// on failure INVALID_HANDLE_VALUE, with the reason for GetLastError().
  virtual HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share) = 0;
  /// DeviceIoControl without OVERLAPPED; on failure FALSE, with the reason for GetLastError().
  virtual BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                               DWORD out_size, DWORD* returned) = 0;
  virtual BOOL GetDevicePowerState(HANDLE device, BOOL* on) = 0;
  virtual BOOL CloseHandle(HANDLE handle) = 0;
};

/// The system's own calls; lives forever.
DriveKernel& SystemDriveKernel();

/// The drive backend on `kernel`, which must outlive it.
std::unique_ptr<IDriveIo> MakeDriveIo(DriveKernel& kernel);

}  // namespace platform::win32
