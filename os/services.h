// The process-wide OS services (ShellNotify(), Profile(), DriveIo()), installed together as one
// bundle. The component layer's own bundle (vcl/services.h) installs these along with the
// widget set and the desktop; a program without windows (the companion tool) installs only these.
#pragma once

namespace platform {

class IShellNotify;
class IProfile;
class IDriveIo;

/// One pointer per service; a null member means "not available in this process".
struct OsServices {
  IShellNotify* shell = nullptr;
  IProfile* profile = nullptr;
  IDriveIo* drive = nullptr;
};

/// The bundle in force; every member null before the first OsServicesScope.
const OsServices& CurrentOsServices();

/// Installs a bundle for its own lifetime and puts the previous one back when it ends, so scopes
/// nest (a test fixture inside a test program). The services must outlive the scope.
class OsServicesScope {
 public:
  explicit OsServicesScope(const OsServices& services);
  ~OsServicesScope();
  OsServicesScope(const OsServicesScope&) = delete;
  OsServicesScope& operator=(const OsServicesScope&) = delete;

 private:
  OsServices previous_;
};

}  // namespace platform
