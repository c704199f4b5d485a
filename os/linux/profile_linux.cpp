#include "os/linux/profile_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "formats/profile_text.h"
#include "os/linux/unique_fd.h"
#include "os/profile.h"

namespace platform {
namespace {

using linux_io::kMaxProfileFileSize;
using linux_io::UniqueFd;

struct FileState {
  enum class Kind { kText, kMissing, kUnreadable };
  Kind kind = Kind::kUnreadable;
  std::string text;
  struct stat info {};
};

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileState ReadFile(const std::string& path) {
  FileState state;
  // Non-blocking, so that a FIFO or device of that name cannot hold the program up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    // A missing file in an existing folder is an empty profile; anything else cannot be read.
    if (errno == ENOENT && IsDirectory(ParentOf(path)))
      state.kind = FileState::Kind::kMissing;
    return state;
  }
  if (::fstat(fd.get(), &state.info) != 0 || !S_ISREG(state.info.st_mode) ||
      static_cast<unsigned long long>(state.info.st_size) > kMaxProfileFileSize) {
    return state;
  }
  std::string text(kMaxProfileFileSize + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return state;
    if (got == 0)
      break;
    length += static_cast<std::size_t>(got);
  }
  // The file may have grown since fstat.
  if (length > kMaxProfileFileSize)
    return state;
  text.resize(length);
  state.text = std::move(text);
  state.kind = FileState::Kind::kText;
  return state;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A temporary file beside the target that is removed unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(const std::string& target) {
    static unsigned counter = 0;
    const std::string dir = ParentOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
      path_ = dir + "/." + base + "." + std::to_string(::getpid()) + "-" +
              std::to_string(counter++) + ".tmp";
      // 0666 before the umask: a new settings file gets the same mode as any other new file.
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
      if (!fd_ && errno != EEXIST)
        break;
    }
  }
  ~TempFile() {
    fd_.reset();
    if (!committed_ && !path_.empty())
      ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool valid() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  /// Closes the file and renames it over `target`; false leaves the target untouched.
  bool CommitTo(const std::string& target) {
    if (::close(fd_.release()) != 0)
      return false;
    if (::rename(path_.c_str(), target.c_str()) != 0)
      return false;
    committed_ = true;
    return true;
  }

 private:
  UniqueFd fd_;
  std::string path_;
  bool committed_ = false;
};

// The file to replace: a settings path that is a symbolic link is written through to the file
// the link names, so the link stays a link.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
      return resolved;
  }
  return path;
}

// Writes `text` as the whole new content of `target` so that at every moment the file is either
// the old one or the new one, never a part of either.
bool ReplaceFile(const std::string& target, std::string_view text, const FileState& old) {
  TempFile temp(target);
  if (!temp.valid())
    return false;
  if (old.kind == FileState::Kind::kText) {
    if (::fchmod(temp.fd(), old.info.st_mode & 07777) != 0)
      return false;
    // Only possible with the rights to do so; a settings file written by an elevated run then
    // still belongs to the user who owned it.
    [[maybe_unused]] const int owner_kept = ::fchown(temp.fd(), old.info.st_uid, old.info.st_gid);
  }
  if (!WriteAll(temp.fd(), text) || ::fsync(temp.fd()) != 0)
    return false;
  if (!temp.CommitTo(target))
    return false;
  // Make the rename itself durable; the new content is already in place either way.
  UniqueFd dir(::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir)
    ::fsync(dir.get());
  return true;
}

class LinuxProfile final : public IProfile {
 public:
  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size,
                                       const std::string& file) override {
    const FileState state = ReadFile(file);
    if (state.kind == FileState::Kind::kUnreadable) {
      return profile_text::UnreadableDefault(default_value, size);
    }
    return profile_text::GetString(state.text, section, key, default_value, size);
  }

  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) override {
    const std::string target = ResolveTarget(file);
    const FileState old = ReadFile(target);
    // A file we cannot read (or that is far too big to be ours) cannot be rewritten without
    // losing what it holds.
    if (old.kind == FileState::Kind::kUnreadable)
      return false;
    // Replacing keeps working in a read-only file's folder, so ask what the real write would.
    if (old.kind == FileState::Kind::kText && ::access(target.c_str(), W_OK) != 0)
      return false;
    const std::string text = profile_text::SetString(old.text, section, key, value);
    if (old.kind == FileState::Kind::kText && text == old.text)
      return true;
    return ReplaceFile(target, text, old);
  }
};

}  // namespace

IProfile& SystemProfile() {
  static LinuxProfile profile;
  return profile;
}

}  // namespace platform
