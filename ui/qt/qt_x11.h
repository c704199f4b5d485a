// The few window-manager hints Qt has no API for, written through the X server connection Qt
// already holds. Every function does nothing (or answers empty) on other display servers.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace platform::qt::x11 {

/// True when Qt talks to an X server (the xcb platform plugin).
bool Available();

/// Sends the requests for every atom this file uses without waiting for the answers, so that
/// the first window's hints cost no round trips later. Call once the application exists.
void AskForAtomsEarly();

/// For a top-level window that is not mapped: rewrites its _NET_WM_STATE so that the window
/// manager finds the skip-taskbar/skip-pager wish when it maps the window, and drops a stale
/// ABOVE / STAYS_ON_TOP left from an earlier showing when the window is no longer on top
/// (Qt only ever adds its own states to the property it finds). Creates the native window.
void PrepareUnmapped(QWidget& window, bool skip_taskbar, bool stays_on_top);

/// Takes resizing (and with it maximising) out of the window's _MOTIF_WM_HINTS: size hints
/// alone pin the size, but some window managers still offer a maximise box for them. Qt
/// rewrites the hints whenever the window's flags change, so call it again after that.
void DropResizeFunction(QWidget& window);

/// For a mapped top-level window: asks the window manager to add or remove
/// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
void RequestSkipTaskbar(QWidget& window, bool skip);

/// The atom names currently in the window's _NET_WM_STATE; empty without X or native window.
std::vector<std::string> NetWmState(QWidget& window);

/// Whether a window manager that follows the EWMH runs (it answers _NET_WM_STATE requests).
bool WindowManagerRunning();

}  // namespace platform::qt::x11
