#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <string>

#include "os/process.h"

namespace platform {

void HardenProcess() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::string ExecutablePath() {
  // GetModuleFileNameA truncates without saying so other than by filling the whole buffer, so
  // grow the buffer until the path fits (long paths reach 32767 characters).
  constexpr std::size_t kLongestPath = 32768;
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= kLongestPath)
      return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace platform

// The C++ runtime's default reaction to an exception that nothing catches: it writes the
// exception's demangled type to standard error, then aborts. A windowed program has no standard
// error, and the demangler is some 48 KB of the static executable; linked in with HardenProcess,
// this takes its place and just aborts. (The program's own error reports are caught and shown
// long before this.)
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx
