// The two systemd calls libdbus-1's static archive names, for the static build of the tool only.
// libdbus uses them only to listen on sockets systemd hands a bus daemon, which a client never
// does, and Debian ships libsystemd as a shared object alone; so here a process has been handed
// no sockets, as it has when systemd did not start it.
#include <cerrno>

extern "C" {

// NOLINTNEXTLINE(readability-identifier-naming): systemd's name
int sd_listen_fds(int /*unset_environment*/) {
  return 0;
}

// NOLINTNEXTLINE(readability-identifier-naming): systemd's name
int sd_is_socket(int /*fd*/, int /*family*/, int /*type*/, int /*listening*/) {
  return -ENOSYS;
}
}
