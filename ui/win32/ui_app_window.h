// What the rest of the Win32 platform code (the notification area) may use of the Win32
// user-interface backend: the control behind a window, the application window, and a way to
// see the application window's messages.
#pragma once

#include <windows.h>

#include <functional>

class TWinControl;

namespace platform::win32 {

/// The control whose native window is `window`, or null (unknown windows, windows of other
/// programs, or when no Win32 backend exists).
TWinControl* ControlOfWindow(HWND window);

/// The application's hidden top-level owner window (created on first use); null when no Win32
/// backend exists. Being unowned and top-level, it receives broadcasts such as the shell's
/// registered "TaskbarCreated" message, which owned or child windows never see.
HWND ApplicationWindow();

/// Sees one message of the application window before the backend handles it. Returns true when
/// it handled the message, with the answer in `result`; false lets the backend go on.
/// Called on the UI thread, inside the backend's exception guard.
using MessageHook =
    std::function<bool(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)>;

/// Adds a hook for the application window's messages; hooks run in the order they were added.
/// Returns an id for RemoveApplicationMessageHook, or 0 when no Win32 backend exists.
int AddApplicationMessageHook(MessageHook hook);
/// Removes a hook; unknown ids are ignored. Safe to call from inside a hook.
void RemoveApplicationMessageHook(int id);

}  // namespace platform::win32
