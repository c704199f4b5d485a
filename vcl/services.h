// The process-wide services the program's units reach (WidgetSet(), Desktop(), ShellNotify(),
// Profile(), DriveIo()), installed together as one bundle. The composition root installs the
// real ones; tests install fakes the same way. The OS half is kept by os/services.h, so the
// layers below the component layer find their services without knowing this one.
#pragma once

#include "os/services.h"

namespace platform {

class IWidgetSet;
class IDesktop;

/// One pointer per service; a null member means "not available in this process".
struct Services {
  IWidgetSet* widget_set = nullptr;
  IDesktop* desktop = nullptr;
  IShellNotify* shell = nullptr;
  IProfile* profile = nullptr;
  IDriveIo* drive = nullptr;
};

/// The bundle in force; every member null before the first ServicesScope.
Services CurrentServices();

/// Installs a bundle for its own lifetime and puts the previous one back when it ends, so scopes
/// nest (a test fixture inside a test program). The services must outlive the scope.
class ServicesScope {
 public:
  explicit ServicesScope(const Services& services);
  ~ServicesScope();
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;

 private:
  IWidgetSet* previous_widget_set_;
  IDesktop* previous_desktop_;
  OsServicesScope os_;
};

}  // namespace platform
