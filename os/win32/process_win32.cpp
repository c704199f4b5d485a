#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <string>

#include "os/process.h"
#include "os/win32/wide_text.h"

namespace platform {

void HardenProcess() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::string ExecutablePath() {
  // The wide name: a folder whose name the system code page cannot spell ("日本語テスト" on an
  // English system) comes through whole, where the narrow call would give "?" for it.
  // GetModuleFileNameW truncates without saying so other than by filling the whole buffer, so
  // grow the buffer until the path fits (long paths reach 32767 characters).
  constexpr std::size_t kLongestPath = 32768;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return win32::ToUtf8(path);
    }
    if (path.size() >= kLongestPath)
      return {};
    path.resize(path.size() * 2);
  }
}

std::string SettingsFilePath(const std::string& beside_executable) {
  return beside_executable;
}

void PrepareSettingsFile(const std::string&) {}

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
