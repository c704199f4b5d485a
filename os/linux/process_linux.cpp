#include "os/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "os/linux/unique_fd.h"

namespace platform {
namespace {

constexpr std::string_view kFolderName = "varnok";
constexpr std::string_view kFileName = "quorvex.ini";

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The user's home: $HOME as the shell gives it, else the password database's entry.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); IsAbsolute(home))
    return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

std::string ConfigHome() {
  // The XDG base directory rules ignore a relative value, as if it were unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config))
    return config;
  const std::string home = HomeFolder();
  if (home.empty())
    return {};
  return home + (home.ends_with('/') ? "" : "/") + ".config";
}

// Who gets what the settings place needs created. Root run with another user's HOME (sudo -E)
// must not leave that user a folder or file owned by root, which the user could then neither
// write nor replace: what root creates there belongs to the owner of the nearest folder that
// already exists above it, when that is not root. nullopt: keep the creator's.
struct Owner {
  uid_t uid;
  gid_t gid;
};

std::optional<Owner> OwnerForNew(std::string folder) {
  if (::geteuid() != 0)
    return std::nullopt;
  for (int depth = 0; depth < 64 && !folder.empty(); ++depth) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
      if (info.st_uid == 0)
        return std::nullopt;
      return Owner{info.st_uid, info.st_gid};
    }
    if (errno != ENOENT && errno != ENOTDIR)
      return std::nullopt;
    const std::size_t slash = folder.find_last_not_of('/', folder.rfind('/'));
    if (slash == std::string::npos)
      return std::nullopt;
    folder.resize(slash + 1);
  }
  return std::nullopt;
}

void HandOver(int fd, const std::optional<Owner>& owner) {
  if (fd >= 0 && owner)
    ::fchown(fd, owner->uid, owner->gid);
}

// Makes one folder 0700 and hands it over; false when it could not be made.
bool MakeFolder(const std::string& folder, const std::optional<Owner>& owner) {
  if (::mkdir(folder.c_str(), 0700) != 0)
    return false;
  const linux_io::UniqueFd made(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  HandOver(made.get(), owner);
  return true;
}

// Creates `folder` and its missing parents, each new one 0700; existing ones are left alone.
void MakeFolders(const std::string& folder, const std::optional<Owner>& owner) {
  if (folder.empty() || MakeFolder(folder, owner) || errno == EEXIST)
    return;
  if (errno != ENOENT)
    return;
  const std::size_t slash = folder.find_last_not_of('/', folder.rfind('/'));
  if (slash == std::string::npos)
    return;
  MakeFolders(folder.substr(0, slash + 1), owner);
  MakeFolder(folder, owner);
}

}  // namespace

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

std::string SettingsFilePath(const std::string& beside_executable) {
  const std::string config = ConfigHome();
  if (config.empty())
    return beside_executable;
  std::string path = config;
  if (!path.ends_with('/'))
    path += '/';
  path.append(kFolderName);
  path += '/';
  path.append(kFileName);
  return path;
}

void PrepareSettingsFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash != std::string::npos && slash > 0 ? path.substr(0, slash) : "";
  const std::optional<Owner> owner = OwnerForNew(folder.empty() ? "." : folder);
  if (!folder.empty())
    MakeFolders(folder, owner);
  // O_EXCL: an existing file (or a symbolic link, dangling or not) is the user's and stays as
  // it is; the write follows a link to its target.
  const linux_io::UniqueFd created(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  HandOver(created.get(), owner);
}

}  // namespace platform
