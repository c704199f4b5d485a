#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/scripted/drive_io_scripted.h"

namespace platform {

std::string ExecutablePath() {
  // The API truncates silently, so grow the buffer until the path fits.
  constexpr std::size_t kLongestPath = 32768;
  std::string path(MAX_PATH, '\0');
  while (path.size() <= kLongestPath) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
  return {};
}

}  // namespace platform
