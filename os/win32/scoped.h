// Owning wrappers for Win32 handles: one move-only template, one alias per handle kind.
// No implicit conversion to the raw handle: every use says get(), so a handle never leaves its
// owner by accident.
#pragma once

#include <windows.h>

#include <utility>

namespace platform::win32 {

/// Owns one handle and frees it with Free when it goes out of scope or is replaced.
/// Free may carry state (ReleaseDC needs the window the DC came from).
template <class H, class Free>
class Scoped {
 public:
  Scoped() = default;
  explicit Scoped(H handle, Free free = Free{}) : handle_(handle), free_(std::move(free)) {}
  ~Scoped() { reset(); }

  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : handle_(other.release()), free_(std::move(other.free_)) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
      free_ = std::move(other.free_);
    }
    return *this;
  }

  H get() const { return handle_; }
  explicit operator bool() const { return handle_ != H{}; }
  /// Gives up ownership without freeing.
  H release() { return std::exchange(handle_, H{}); }
  /// Frees the current handle (if any) and takes `handle`.
  void reset(H handle = H{}) {
    H old = std::exchange(handle_, handle);
    if (old != H{})
      free_(old);
  }

 private:
  H handle_{};
  [[no_unique_address]] Free free_{};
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
/// A DC from GetDC/GetWindowDC goes back to the window it came from.
struct ReleaseDcFree {
  HWND window = nullptr;
  void operator()(HDC h) const { ReleaseDC(window, h); }
};

using ScopedWindow = Scoped<HWND, DestroyWindowFree>;
using ScopedIcon = Scoped<HICON, DestroyIconFree>;
using ScopedMenu = Scoped<HMENU, DestroyMenuFree>;
using ScopedFont = Scoped<HFONT, DeleteObjectFree>;
using ScopedBitmap = Scoped<HBITMAP, DeleteObjectFree>;
using ScopedBrush = Scoped<HBRUSH, DeleteObjectFree>;
using ScopedPen = Scoped<HPEN, DeleteObjectFree>;
using ScopedMemoryDc = Scoped<HDC, DeleteDcFree>;
using ScopedWindowDc = Scoped<HDC, ReleaseDcFree>;

}  // namespace platform::win32
