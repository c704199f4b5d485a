/*
 * Keeps one global bundle of service pointers that scopes swap in and out, and hands out
 * references through accessors that throw std::logic_error while their pointer is null.
 */
#include "os/services.h"

#include <stdexcept>
#include <string>

#include "os/drive_io.h"
#include "os/profile.h"
#include "os/shell_notify.h"

namespace platform {
namespace {
// Set and read on the user-interface thread only.
OsServices g_services;

template <class T>
T& Require(T* p, const char* what) {
  // A null drive, for example, throws "No drive has been set up".
  if (p == nullptr)
    throw std::logic_error(std::string("No ") + what + " has been set up");
  return *p;
}
}  // namespace

const OsServices& CurrentOsServices() {
  return g_services;
}

OsServicesScope::OsServicesScope(const OsServices& services) : previous_(g_services) {
  g_services = services;
}

// Scopes must end in reverse order: if an outer one ended first, the inner one would later
// reinstate the outer's bundle.
OsServicesScope::~OsServicesScope() {
  g_services = previous_;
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
