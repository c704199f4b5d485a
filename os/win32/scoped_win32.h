// The Win32 handle kinds the backends own, each an alias of the one template in os/scoped.h.
#pragma once

#include <windows.h>

#include "os/scoped.h"

namespace platform::win32 {

using platform::Scoped;

/// A kernel object from CreateFile: "none" is INVALID_HANDLE_VALUE, not null.
struct CloseFileFree {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  void operator()(HANDLE h) const { CloseHandle(h); }
};
struct DestroyWindowFree {
  void operator()(HWND h) const { DestroyWindow(h); }
};
struct DestroyIconFree {
  void operator()(HICON h) const { DestroyIcon(h); }
};
struct DestroyMenuFree {
  void operator()(HMENU h) const { DestroyMenu(h); }
};
struct DeleteObjectFree {
  void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct DeleteDcFree {
  void operator()(HDC h) const { DeleteDC(h); }
};
struct FreeLibraryFree {
  void operator()(HMODULE h) const { FreeLibrary(h); }
};
/// A DC from GetDC/GetWindowDC goes back to the window it came from.
struct ReleaseDcFree {
  HWND window = nullptr;
  void operator()(HDC h) const { ReleaseDC(window, h); }
};
/// A DC from BeginPaint ends the paint of its window.
struct EndPaintFree {
  HWND window = nullptr;
  const PAINTSTRUCT* paint = nullptr;
  void operator()(HDC) const { EndPaint(window, paint); }
};

using ScopedFile = Scoped<HANDLE, CloseFileFree>;
using ScopedWindow = Scoped<HWND, DestroyWindowFree>;
using ScopedIcon = Scoped<HICON, DestroyIconFree>;
using ScopedMenu = Scoped<HMENU, DestroyMenuFree>;
using ScopedFont = Scoped<HFONT, DeleteObjectFree>;
using ScopedBitmap = Scoped<HBITMAP, DeleteObjectFree>;
using ScopedBrush = Scoped<HBRUSH, DeleteObjectFree>;
using ScopedPen = Scoped<HPEN, DeleteObjectFree>;
using ScopedMemoryDc = Scoped<HDC, DeleteDcFree>;
using ScopedWindowDc = Scoped<HDC, ReleaseDcFree>;
using ScopedPaintDc = Scoped<HDC, EndPaintFree>;
using ScopedModule = Scoped<HMODULE, FreeLibraryFree>;

}  // namespace platform::win32
