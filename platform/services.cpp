// The process-wide service instances. The composition root sets the real ones; tests set fakes.
#include "desktop.h"
#include "shell_notify.h"
#include "widgetset.h"

#include "Classes.h"

namespace platform {
namespace {
IWidgetSet* g_widget_set = nullptr;
IDesktop* g_desktop = nullptr;
IShellNotify* g_shell = nullptr;

template <class T>
T& Require(T* p, const char* what) {
  if (p == nullptr)
    throw Exception(std::string("No ") + what + " has been set up");
  return *p;
}
}  // namespace

IWidgetSet& WidgetSet() {
  return Require(g_widget_set, "user-interface backend");
}
void SetWidgetSet(IWidgetSet* widget_set) {
  g_widget_set = widget_set;
}
IDesktop& Desktop() {
  return Require(g_desktop, "desktop service");
}
void SetDesktop(IDesktop* desktop) {
  g_desktop = desktop;
}
IShellNotify& ShellNotify() {
  return Require(g_shell, "notification area");
}
void SetShellNotify(IShellNotify* shell) {
  g_shell = shell;
}

}  // namespace platform
