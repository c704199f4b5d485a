// The real services of this system wired together, for the composition root and backend tests.
#pragma once

#include <memory>

#include "os/drive_io.h"
#include "os/profile.h"
#include "os/shell_notify.h"
#include "ui/system.h"
#include "vcl/desktop.h"
#include "vcl/services.h"
#include "vcl/widgetset.h"

namespace platform {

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
