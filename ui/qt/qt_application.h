// The Qt backend's application object and what it is made with.
#pragma once

#include <string>
#include <vector>

class QApplication;

namespace platform::qt {

/// The process's QApplication: the existing one, else one made now with the program's name as
/// its only argument (the program reads no arguments). `made` tells whether it was made by
/// this call; the caller that made it may own it. One made for RenderToImage alone is kept
/// for the rest of the process (Qt must not be torn down by static destructors).
QApplication& EnsureApplication(bool* made = nullptr);

/// The arguments that choose Qt's platform for the program: X11 first ("-platform",
/// "xcb;wayland") when an X server is named (DISPLAY) and the user chose no platform
/// (QT_QPA_PLATFORM), because the monitor window's task-bar, stacking and placement wishes
/// work only through X11 (on a Wayland desktop, through XWayland); none otherwise, leaving
/// Qt's own choice. A null value stands for an unset variable.
std::vector<std::string> PlatformArguments(const char* qt_qpa_platform, const char* display);

}  // namespace platform::qt
