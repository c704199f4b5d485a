// Screen resolution: per-window DPI where the system has it (Windows 10 1607 and later),
// the screen's logical DPI elsewhere.
#include "ui/win32/ui_internal.h"

namespace platform::win32 {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class Fn>
Fn User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr)
    return nullptr;
  FARPROC proc = GetProcAddress(user32, name);
  // void(*)() is the one function type that casts to and from any other without complaint.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

int ScreenDpi() {
  ScopedWindowDc screen(GetDC(nullptr), ReleaseDcFree{nullptr});
  const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int DpiOf(HWND window) {
  static const GetDpiForWindowFn get_dpi_for_window =
      User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (window != nullptr && get_dpi_for_window != nullptr) {
    const UINT dpi = get_dpi_for_window(window);
    if (dpi > 0)
      return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

void ClientToFrame(RECT& rect, DWORD style, DWORD ex_style, int dpi) {
  static const AdjustWindowRectExForDpiFn adjust_for_dpi =
      User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  if (adjust_for_dpi != nullptr &&
      adjust_for_dpi(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi)) != FALSE)
    return;
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

}  // namespace platform::win32
