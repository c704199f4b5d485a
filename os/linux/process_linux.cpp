#include "os/process.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

void HardenProcess() {}

std::string ExecutablePath() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error)
    return {};
  // When the executable is replaced while it runs (a package upgrade), the kernel reports the
  // old inode's name with this suffix; the settings belong beside the name the program has.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted) &&
      !std::filesystem::exists(path, error)) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

}  // namespace platform
