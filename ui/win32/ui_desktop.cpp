// The desktop services on the real Win32 calls of the same names.
#include "ui/system.h"
#include "vcl/Graphics.h"  // before windows.h, whose macros would rewrite names in it
#include "vcl/desktop.h"

#include <windows.h>

namespace platform {
namespace {

HWND ToWindow(NativeHandle handle) {
  return reinterpret_cast<HWND>(handle);
}

class Win32Desktop final : public IDesktop {
 public:
  bool GetCursorPos(TPoint& point) override {
    POINT p{};
    if (!::GetCursorPos(&p))
      return false;
    point = TPoint{p.x, p.y};
    return true;
  }
  bool SetForegroundWindow(NativeHandle window) override {
    return ::SetForegroundWindow(ToWindow(window)) != FALSE;
  }
  std::int32_t GetWindowLongA(NativeHandle window, int index) override {
    return static_cast<std::int32_t>(::GetWindowLongA(ToWindow(window), index));
  }
  std::int32_t SetWindowLongA(NativeHandle window, int index, std::int32_t value) override {
    return static_cast<std::int32_t>(::SetWindowLongA(ToWindow(window), index, value));
  }
};

}  // namespace

std::unique_ptr<IDesktop> CreateSystemDesktop(IWidgetSet&) {
  return std::make_unique<Win32Desktop>();
}

}  // namespace platform
