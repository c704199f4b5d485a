#include "os/services.h"

#include <stdexcept>
#include <string>

#include "os/desktop.h"
#include "os/drive_io.h"
#include "os/profile.h"
#include "os/shell_notify.h"
#include "os/widgetset.h"

namespace platform {
namespace {
// Set and read on the user-interface thread only.
Services g_services;

template <class T>
T& Require(T* p, const char* what) {
  if (p == nullptr)
    throw std::logic_error(std::string("No ") + what + " has been set up");
  return *p;
}
}  // namespace

const Services& CurrentServices() {
  return g_services;
}

ServicesScope::ServicesScope(const Services& services) : previous_(g_services) {
  g_services = services;
}

ServicesScope::~ServicesScope() {
  g_services = previous_;
}

IWidgetSet& WidgetSet() {
  return Require(g_services.widget_set, "user-interface backend");
}
IDesktop& Desktop() {
  return Require(g_services.desktop, "desktop service");
}
IShellNotify& ShellNotify() {
  return Require(g_services.shell, "notification area");
}
IProfile& Profile() {
  return Require(g_services.profile, "profile service");
}
IDriveIo& DriveIo() {
  return Require(g_services.drive, "drive");
}

}  // namespace platform
