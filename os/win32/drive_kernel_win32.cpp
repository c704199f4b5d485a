/*
 * Passes the drive backend's calls straight to Windows through one stateless object, filling in
 * the arguments the seam leaves out.
 */
#include "os/win32/drive_kernel_win32.h"

namespace platform::win32 {
namespace {

class SystemKernel final : public DriveKernel {
 public:
  HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share) override {
    return ::CreateFileW(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                       DWORD out_size, DWORD* returned) override {
    // With no OVERLAPPED the call blocks until the driver finishes, and `returned` must not be
    // null.
    return ::DeviceIoControl(device, code, in, in_size, out, out_size, returned, nullptr);
  }
  // Without the leading :: this, like CloseHandle, would call itself endlessly.
  BOOL GetDevicePowerState(HANDLE device, BOOL* on) override {
    return ::GetDevicePowerState(device, on);
  }
  BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
};

}  // namespace

DriveKernel& SystemDriveKernel() {
  // Built before SystemDriveIo's static backend, which refers to it, so destroyed after it.
  static SystemKernel kernel;
  return kernel;
}

}  // namespace platform::win32
