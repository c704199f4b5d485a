// Desktop services the program's units call by their system names.
#pragma once

#include <cstdint>

#include "vcl/widgetset.h"

struct TPoint;

namespace platform {

inline constexpr int kGwlExStyle = -20;                // GWL_EXSTYLE
inline constexpr std::int32_t kWsExToolWindow = 0x80;  // WS_EX_TOOLWINDOW

class IDesktop {
 public:
  virtual ~IDesktop() = default;
  /// The mouse cursor's position in screen pixels; false (point untouched) when unreadable.
  virtual bool GetCursorPos(TPoint& point) = 0;
  /// Asks for the window to become the foreground window; true when it did.
  virtual bool SetForegroundWindow(NativeHandle window) = 0;
  /// A window's long value (only the extended style is used); 0 when unknown.
  virtual std::int32_t GetWindowLongA(NativeHandle window, int index) = 0;
  /// Stores a window's long value and returns the previous one. On the application's owner
  /// window, the tool-window bit keeps every window of the program off the task bar.
  virtual std::int32_t SetWindowLongA(NativeHandle window, int index, std::int32_t value) = 0;
};

/// The process-wide desktop (see vcl/services.h).
IDesktop& Desktop();

}  // namespace platform
