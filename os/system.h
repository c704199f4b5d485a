// The real services of this system, for the composition root (app/) and backend tests.
#pragma once

#include <memory>

#include "formats/image_decode.h"
#include "os/desktop.h"
#include "os/drive_io.h"
#include "os/profile.h"
#include "os/services.h"
#include "os/shell_notify.h"
#include "os/widgetset.h"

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

/// The system's user interface, desktop and notification area, built in the order they depend
/// on each other, with this system's profile functions and the given drive (null: none); installed
/// as the process-wide services for the object's lifetime.
class SystemServices {
 public:
  explicit SystemServices(IDriveIo* drive);
  ~SystemServices();
  SystemServices(const SystemServices&) = delete;
  SystemServices& operator=(const SystemServices&) = delete;

  IWidgetSet& widget_set() { return *widget_set_; }
  IDesktop& desktop() { return *desktop_; }
  IShellNotify& shell() { return *shell_; }

 private:
  std::unique_ptr<IWidgetSet> widget_set_;
  std::unique_ptr<IDesktop> desktop_;
  std::unique_ptr<IShellNotify> shell_;
  std::unique_ptr<ServicesScope> scope_;
};

}  // namespace platform
