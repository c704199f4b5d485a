// Ownership of one OS handle: one move-only template for every kind (file descriptors, Win32
// handles, GDI objects, conversion descriptors), with aliases beside each backend
// (os/win32/scoped_win32.h, os/linux/unique_fd.h).
//
// No implicit conversion to the raw handle: every use says get(), so a handle never leaves its
// owner by accident.
#pragma once

#include <utility>

namespace platform {

/// What a kind of handle uses for "none": the deleter's static Invalid() where it has one
/// (-1 for a file descriptor, INVALID_HANDLE_VALUE for a file HANDLE), otherwise the handle's
/// zero value (a null HWND, HICON, ...).
template <class H, class Free>
constexpr H InvalidHandle() {
  if constexpr (requires { Free::Invalid(); }) {
    return Free::Invalid();
  } else {
    return H{};
  }
}

/// Owns one handle and frees it with Free when it goes out of scope or is replaced. Free is
/// called only for a valid handle, and may carry state (ReleaseDC needs the window the DC came
/// from).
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

  static H Invalid() { return InvalidHandle<H, Free>(); }

  H get() const { return handle_; }
  explicit operator bool() const { return handle_ != Invalid(); }
  /// Gives up ownership without freeing; the caller frees what it gets.
  [[nodiscard]] H release() { return std::exchange(handle_, Invalid()); }
  /// Frees the current handle (if any) and takes `handle`.
  void reset(H handle = Invalid()) {
    H old = std::exchange(handle_, handle);
    if (old != Invalid())
      free_(old);
  }

 private:
  H handle_ = Invalid();
  [[no_unique_address]] Free free_{};
};

}  // namespace platform
