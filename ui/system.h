// The entry points of this system's user-interface backend (ui/qt or ui/win32, chosen by CMake):
// what the composition root and the backend tests build the real services from.
#pragma once

#include <memory>

#include "formats/image_decode.h"
#include "os/shell_notify.h"
#include "vcl/desktop.h"
#include "vcl/widgetset.h"

class TCustomControl;

namespace platform {

/// The user-interface backend of this system (Win32 or Qt 6). Creates the toolkit's
/// application object if the system needs one; one per process.
std::unique_ptr<IWidgetSet> CreateSystemWidgetSet();
/// Cursor, foreground and window-style services working on the backend's windows.
std::unique_ptr<IDesktop> CreateSystemDesktop(IWidgetSet& widget_set);
/// The system's notification area, delivering mouse actions on an icon to the control whose
/// native window the icon block names, as message 1125 (wParam = uID, lParam = mouse message).
std::unique_ptr<IShellNotify> CreateSystemShellNotify(IWidgetSet& widget_set);

/// Paints a self-drawing control into an off-screen picture of width × height pixels (96 dpi,
/// unscaled), through the backend's real canvas; for tests of what the user sees.
ArgbImage RenderToImage(TCustomControl& control, int width, int height);

}  // namespace platform
