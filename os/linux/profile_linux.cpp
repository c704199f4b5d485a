#include "os/linux/profile_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/profile_text.h"
#include "os/linux/unique_fd.h"
#include "os/profile.h"

namespace platform {
namespace {

using linux_io::kMaxProfileFileSize;
using linux_io::UniqueFd;
namespace text = profile_text;

// Linux follows at most this many links in one path; so do we.
constexpr int kMaxLinks = 40;

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file a write must change: `path` with every symbolic link on its last part followed,
// also to a target that does not exist yet (which the write then creates). Links in the
// folders above are left to the system, which follows them anyway. Null for a loop.
std::optional<std::string> ResolveLinks(std::string path) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return path;
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 256);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size())
      return std::nullopt;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (!next.starts_with('/'))
      next = ParentOf(path) + "/" + next;
    path = std::move(next);
  }
  return std::nullopt;
}

// Reads the whole file, sized by what fstat said (expected) and growing if the file has grown
// since, but never past limit. Sizing the buffer by the limit instead would touch a megabyte of
// memory for every few-hundred-byte settings file.
bool ReadAll(int fd, std::string& out, std::size_t expected, std::size_t limit) {
  out.assign(std::min(expected, limit) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == out.size()) {
      if (out.size() > limit)
        return false;  // grown past the limit since it was measured
      out.resize(std::min(out.size() * 2, limit + 1));
    }
    const ssize_t got = ::read(fd, out.data() + length, out.size() - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      break;
    length += static_cast<std::size_t>(got);
  }
  out.resize(length);
  return true;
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

bool WriteAllAt(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    at += static_cast<off_t>(put);
  }
  return true;
}

// The new contents, as pieces of the old text and new bytes, written out in order.
using Pieces = std::vector<std::string_view>;

bool WritePieces(int fd, const Pieces& pieces) {
  return std::all_of(pieces.begin(), pieces.end(),
                     [fd](std::string_view piece) { return WriteAll(fd, piece); });
}

// Makes `fd` hold exactly `pieces`, written over what it held; fsynced.
bool OverwriteWith(int fd, const Pieces& pieces) {
  off_t at = 0;
  for (const std::string_view piece : pieces) {
    if (!WriteAllAt(fd, piece, at))
      return false;
    at += static_cast<off_t>(piece.size());
  }
  return ::ftruncate(fd, at) == 0 && ::fsync(fd) == 0;
}

// A new file beside `target`, removed again unless it was renamed into place or kept.
class SideFile {
 public:
  SideFile(const std::string& target, std::string_view suffix, mode_t mode) {
    static unsigned counter = 0;
    const std::string stem = ParentOf(target) + "/." + BaseOf(target) + ".";
    for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
      path_ = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      path_.append(suffix);
      fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
      if (!fd_ && errno != EEXIST)
        break;
    }
    if (!fd_)
      path_.clear();
  }
  ~SideFile() {
    fd_.reset();
    if (!kept_ && !path_.empty())
      ::unlink(path_.c_str());
  }
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool valid() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }

  /// Closes the file and renames it over `target`; false leaves the target untouched.
  bool RenameOver(const std::string& target) {
    if (::close(fd_.release()) != 0)
      return false;
    if (::rename(path_.c_str(), target.c_str()) != 0)
      return false;
    kept_ = true;
    return true;
  }
  /// Leaves the file where it is when this object goes.
  void Keep() { kept_ = true; }

 private:
  UniqueFd fd_;
  std::string path_;
  bool kept_ = false;
};

// A private copy of a file too big to hold in memory, mapped read-only. Nobody else can reach
// the copy (it has no name), so nothing can shorten it under the mapping.
class MappedCopy {
 public:
  MappedCopy() = default;
  ~MappedCopy() {
    if (data_ != nullptr)
      ::munmap(data_, size_);
  }
  MappedCopy(const MappedCopy&) = delete;
  MappedCopy& operator=(const MappedCopy&) = delete;

  bool Make(int source, const std::string& folder) {
    fd_.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd_) {
      std::error_code error;
      const std::string temp = std::filesystem::temp_directory_path(error).string();
      if (!error)
        fd_.reset(::open(temp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    }
    if (!fd_ || !Copy(source))
      return false;
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0 || info.st_size <= 0)
      return false;
    size_ = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
    if (data == MAP_FAILED)
      return false;
    data_ = data;
    return true;
  }
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  // To the end of the source as it is now, in the kernel where it can.
  bool Copy(int source) {
    off_t from = 0;
    for (;;) {
      ssize_t copied = ::copy_file_range(source, &from, fd_.get(), nullptr, 1 << 30, 0);
      if (copied < 0 && errno == EINTR)
        continue;
      if (copied < 0 &&
          (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        copied = ::sendfile(fd_.get(), source, &from, 1 << 30);
      }
      if (copied < 0)
        return false;
      if (copied == 0)
        return true;
    }
  }

  UniqueFd fd_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// The file as it was before a write.
struct OldFile {
  bool exists = false;
  UniqueFd fd;
  struct stat info {};
  std::string small;  // the bytes of a file up to the size limit
  MappedCopy big;     // those of a larger one
  std::string_view bytes;
};

// Opens and reads the file at `target` (links already followed); false when it cannot be read
// or is no regular file, and then nothing may be written either.
bool OpenOld(const std::string& target, OldFile& old) {
  // Non-blocking, so that a FIFO or device of that name cannot hold the program up.
  old.fd.reset(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!old.fd) {
    // A missing file in an existing folder is an empty profile.
    return errno == ENOENT && IsDirectory(ParentOf(target));
  }
  if (::fstat(old.fd.get(), &old.info) != 0 || !S_ISREG(old.info.st_mode))
    return false;
  old.exists = true;
  if (static_cast<unsigned long long>(old.info.st_size) <= kMaxProfileFileSize &&
      ReadAll(old.fd.get(), old.small, static_cast<std::size_t>(old.info.st_size),
              kMaxProfileFileSize)) {
    old.bytes = old.small;
    return true;
  }
  if (!old.big.Make(old.fd.get(), ParentOf(target)))
    return false;
  old.bytes = old.big.bytes();
  return true;
}

// The system refuses a file marked read-only even to an administrator: here, a file nobody may
// write is refused to root too.
bool MayWrite(const std::string& target, const OldFile& old) {
  if ((old.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

std::vector<std::string> XattrNames(int fd) {
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0)
      return names;
    std::vector<char> list(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE)
      continue;  // grew in between
    if (got < 0)
      return names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
      const std::string name(list.data() + i);
      i += name.size() + 1;
      if (!name.empty())
        names.push_back(name);
    }
    return names;
  }
  return names;
}

bool CopyXattr(int from, int to, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0)
      return errno == ENODATA;  // gone in between: nothing to copy
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE)
      continue;
    if (got < 0)
      return false;
    return ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) == 0;
  }
  return false;
}

// Gives the new file exactly the old one's owner, extended attributes (ACLs among them) and
// mode; false when any of them cannot be had.
bool CopyMetadata(const OldFile& old, int to) {
  struct stat now {};
  if (::fstat(to, &now) != 0)
    return false;
  if ((now.st_uid != old.info.st_uid || now.st_gid != old.info.st_gid) &&
      ::fchown(to, old.info.st_uid, old.info.st_gid) != 0) {
    return false;
  }
  const std::vector<std::string> wanted = XattrNames(old.fd.get());
  // The new file may have been given attributes of its own (a folder's default ACL).
  for (const std::string& name : XattrNames(to)) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  for (const std::string& name : wanted) {
    if (!CopyXattr(old.fd.get(), to, name))
      return false;
  }
  // Last: an ACL sets the group bits, and the owner's change clears set-id bits.
  return ::fchmod(to, old.info.st_mode & 07777) == 0;
}

enum class Outcome { kDone, kFailed, kInPlace };

// Writes the new contents to a new file and renames it over the old one, so that at every
// moment the name holds either whole.
Outcome ReplaceByRename(const std::string& target, const Pieces& pieces, const OldFile& old) {
  // 0666 before the umask: a new settings file gets the same mode as any other new file.
  SideFile temp(target, ".tmp", old.exists ? 0600 : 0666);
  if (!temp.valid())
    return old.exists ? Outcome::kInPlace : Outcome::kFailed;
  if (old.exists && !CopyMetadata(old, temp.fd()))
    return Outcome::kInPlace;
  if (!WritePieces(temp.fd(), pieces) || ::fsync(temp.fd()) != 0 || !temp.RenameOver(target))
    return Outcome::kFailed;
  // Make the rename itself durable; the new contents are in place either way.
  UniqueFd dir(::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir)
    ::fsync(dir.get());
  return Outcome::kDone;
}

// Writes the new contents into the file itself: every name and every attribute of it stays.
// Until they are on the disk, the old contents wait in a backup file beside it (where the
// folder takes one); a failed write puts them back, and the backup stays if even that fails.
bool WriteInPlace(const std::string& target, const Pieces& pieces, const OldFile& old) {
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  if (!fd)
    return false;
  SideFile backup(target, ".bak", 0600);
  if (backup.valid() && (!WriteAll(backup.fd(), old.bytes) || ::fsync(backup.fd()) != 0))
    return false;
  if (OverwriteWith(fd.get(), pieces))
    return true;
  if (!OverwriteWith(fd.get(), {old.bytes}))
    backup.Keep();
  return false;
}

// The pid of a side file's writer, from a name of exactly the form SideFile gives it beside
// the file named `base`: ".<base>.<pid>-<counter>.tmp" or ".bak"; nullopt for any other name.
std::optional<pid_t> SideFileWriter(std::string_view name, std::string_view base) {
  const auto digits = [&name]() -> std::optional<long long> {
    std::size_t n = 0;
    long long value = 0;
    while (n < name.size() && name[n] >= '0' && name[n] <= '9' && n < 18) {
      value = value * 10 + (name[n] - '0');
      ++n;
    }
    if (n == 0 || (n < name.size() && name[n] >= '0' && name[n] <= '9'))
      return std::nullopt;
    name.remove_prefix(n);
    return value;
  };
  if (!name.starts_with('.') || name.substr(1, base.size()) != base)
    return std::nullopt;
  name.remove_prefix(1 + base.size());
  if (!name.starts_with('.'))
    return std::nullopt;
  name.remove_prefix(1);
  const std::optional<long long> pid = digits();
  if (!pid || *pid <= 0 || *pid > INT_MAX || !name.starts_with('-'))
    return std::nullopt;
  name.remove_prefix(1);
  if (!digits() || (name != ".tmp" && name != ".bak"))
    return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// A writer killed between making its side file and removing it leaves the file behind for
// good; the next write that succeeds clears those whose writer no longer runs. Only regular
// files of exactly our naming go, and nothing of a writer that may still be running: one that
// exists (also as another user's, EPERM) keeps its files.
void RemoveLeftovers(const std::string& target) {
  const std::string folder = ParentOf(target);
  const std::string base = BaseOf(target);
  const linux_io::UniqueDir dir(::opendir(folder.c_str()));
  if (!dir)
    return;
  std::vector<std::string> dead;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::optional<pid_t> writer = SideFileWriter(entry->d_name, base);
    if (!writer || *writer == ::getpid())
      continue;
    if (::kill(*writer, 0) == 0 || errno != ESRCH)
      continue;
    dead.emplace_back(entry->d_name);
  }
  const int dir_fd = ::dirfd(dir.get());
  for (const std::string& name : dead) {
    struct stat info {};
    if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      ::unlinkat(dir_fd, name.c_str(), 0);
  }
}

// Where root writes a settings file that does not exist yet in a folder of another user's
// (sudo -E keeps the user's HOME), the file is that user's, or the user could never write it.
void GiveNewFileToFolderOwner(const std::string& target) {
  if (::geteuid() != 0)
    return;
  struct stat folder {};
  struct stat file {};
  if (::stat(ParentOf(target).c_str(), &folder) != 0 || folder.st_uid == 0 ||
      ::lstat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != 0) {
    return;
  }
  ::lchown(target.c_str(), folder.st_uid, folder.st_gid);
}

class LinuxProfile final : public IProfile {
 public:
  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size,
                                       const std::string& file) override {
    // Non-blocking, so that a FIFO or device of that name cannot hold the program up.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    std::string bytes;
    if (!fd) {
      // A missing file in an existing folder is an empty profile; anything else is unreadable.
      if (errno == ENOENT && IsDirectory(ParentOf(file)))
        return text::GetString("", section, key, default_value, size);
      return text::UnreadableDefault(default_value, size);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > kMaxProfileFileSize ||
        !ReadAll(fd.get(), bytes, static_cast<std::size_t>(info.st_size), kMaxProfileFileSize)) {
      return text::UnreadableDefault(default_value, size);
    }
    if (text::DetectEncoding(bytes) != text::Encoding::kBytes)
      bytes = text::Decode(bytes).text;
    return text::GetString(bytes, section, key, default_value, size);
  }

  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) override {
    const std::optional<std::string> target = ResolveLinks(file);
    if (!target)
      return false;
    OldFile old;
    if (!OpenOld(*target, old))
      return false;

    // The new contents as pieces: untouched stretches of the old bytes around the change, so
    // that even a large file is streamed rather than copied in memory.
    Pieces pieces;
    text::Edit edit;
    std::string encoded;
    const text::Encoding encoding = text::DetectEncoding(old.bytes);
    if (encoding == text::Encoding::kBytes) {
      edit = text::PlanSetString(old.bytes, section, key, value);
      if (old.exists && !edit.Changes())
        return true;  // as the system: the value is there already, whatever the file's rights
      pieces = {old.bytes.substr(0, edit.at), edit.insert, old.bytes.substr(edit.at + edit.erase)};
    } else {
      if (old.bytes.size() > kMaxProfileFileSize)
        return false;
      const text::DecodedText decoded = text::Decode(old.bytes);
      edit = text::PlanSetString(decoded.text, section, key, value);
      if (!edit.Changes())
        return true;
      encoded = text::Encode(decoded, text::Apply(decoded.text, edit));
      pieces = {encoded};
    }

    if (old.exists && !MayWrite(*target, old))
      return false;
    if (!Write(*target, pieces, old))
      return false;
    if (!old.exists)
      GiveNewFileToFolderOwner(*target);
    RemoveLeftovers(*target);
    return true;
  }

 private:
  static bool Write(const std::string& target, const Pieces& pieces, const OldFile& old) {
    // A file with other names must change under all of them: only writing in place does that.
    if (old.exists && old.info.st_nlink > 1)
      return WriteInPlace(target, pieces, old);
    switch (ReplaceByRename(target, pieces, old)) {
      case Outcome::kDone:
        return true;
      case Outcome::kInPlace:
        return WriteInPlace(target, pieces, old);
      case Outcome::kFailed:
        break;
    }
    return false;
  }
};

}  // namespace

IProfile& SystemProfile() {
  static LinuxProfile profile;
  return profile;
}

}  // namespace platform
