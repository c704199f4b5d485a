/*
 * Holds the process-wide service pointers without owning them: a ServicesScope swaps the backend
 * and desktop here and leaves the other three to its OsServicesScope member. Scopes must end in
 * reverse order of creation, or an ended scope's pointers come back into force.
 */
#include "vcl/services.h"

#include <stdexcept>
#include <string>

#include "vcl/desktop.h"
#include "vcl/widgetset.h"

namespace platform {
namespace {
// Set and read on the user-interface thread only.
IWidgetSet* g_widget_set = nullptr;
IDesktop* g_desktop = nullptr;
IApplicationEvents* g_application = nullptr;

// Turns a null pointer into a std::logic_error, such as "No desktop service has been set up",
// instead of dereferencing it.
template <class T>
T& Require(T* p, const char* what) {
  if (p == nullptr)
    throw std::logic_error(std::string("No ") + what + " has been set up");
  return *p;
}
}  // namespace

Services CurrentServices() {
  const OsServices& os = CurrentOsServices();
  return Services{.widget_set = g_widget_set,
                  .desktop = g_desktop,
                  .shell = os.shell,
                  .profile = os.profile,
                  .drive = os.drive};
}

// The initialisers save the old pointers before the body overwrites them. A null member replaces
// the old pointer too, so to change one service, start from CurrentServices().
ServicesScope::ServicesScope(const Services& services)
    : previous_widget_set_(g_widget_set),
      previous_desktop_(g_desktop),
      os_(OsServices{
          .shell = services.shell, .profile = services.profile, .drive = services.drive}) {
  g_widget_set = services.widget_set;
  g_desktop = services.desktop;
}

// The member os_ is destroyed after this body, so the OS services go back last.
ServicesScope::~ServicesScope() {
  g_widget_set = previous_widget_set_;
  g_desktop = previous_desktop_;
}

IWidgetSet& WidgetSet() {
  return Require(g_widget_set, "user-interface backend");
}
IDesktop& Desktop() {
  return Require(g_desktop, "desktop service");
}

// Not part of the bundle: a ServicesScope leaves this pointer as it is, and null is returned
// rather than thrown on.
IApplicationEvents* ApplicationEvents() {
  return g_application;
}
void SetApplicationEvents(IApplicationEvents* events) {
  g_application = events;
}

}  // namespace platform
