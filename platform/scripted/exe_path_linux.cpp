/*
 * Gives the running program's path from the /proc/self/exe link, or empty on failure.
 */
#include <filesystem>
#include <system_error>

#include "platform/scripted/drive_io_scripted.h"

namespace platform {

std::string ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace platform
