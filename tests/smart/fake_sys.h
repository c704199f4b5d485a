// A fake of the kernel's views in a temporary folder, laid out as the kernel lays them out: the
// devices live under sys/devices, and sys/block, sys/class/block and sys/dev/block are relative
// symbolic links into it, so following links and taking parents works as on a real system.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

namespace smart_test {

namespace fs = std::filesystem;

struct DiskOptions {
  std::string size = "1000215216";
  std::string removable = "0";
};

class FakeSys {
 public:
  FakeSys() {
    root_ = fs::temp_directory_path() / ("varnok-sys-" + std::to_string(std::random_device{}()) +
                                         std::to_string(std::random_device{}()));
    for (const char* dir :
         {"sys/devices", "sys/block", "sys/class/block", "sys/dev/block", "dev"}) {
      fs::create_directories(root_ / dir);
    }
  }
  ~FakeSys() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  FakeSys(const FakeSys&) = delete;
  FakeSys& operator=(const FakeSys&) = delete;

  const fs::path& root() const { return root_; }
  fs::path sys() const { return root_ / "sys"; }
  fs::path dev() const { return root_ / "dev"; }
  fs::path mountinfo() const { return root_ / "mountinfo"; }

  /// A whole disk at sys/devices/<parent>/<name> with its device/ link to sys/devices/<parent>.
  fs::path Disk(const std::string& parent, const std::string& name, const std::string& numbers,
                const DiskOptions& options = {}) {
    fs::path dir = sys() / "devices" / parent / name;
    fs::create_directories(dir);
    Write(dir / "size", options.size + "\n");
    Write(dir / "removable", options.removable + "\n");
    Link(dir / "device", sys() / "devices" / parent);
    Register(name, dir, numbers, /*whole=*/true);
    return dir;
  }

  /// A partition inside a disk made by Disk (or a stacked device).
  fs::path Partition(const fs::path& disk, const std::string& name, const std::string& numbers) {
    fs::path dir = disk / name;
    fs::create_directories(dir);
    Write(dir / "partition", "1\n");
    Register(name, dir, numbers, /*whole=*/false);
    return dir;
  }

  /// A device-mapper or md device over `members` (folders made by Disk, Partition or Stacked).
  fs::path Stacked(const std::string& name, const std::string& numbers,
                   std::initializer_list<fs::path> members) {
    fs::path dir = sys() / "devices" / "virtual" / "block" / name;
    fs::create_directories(dir / "slaves");
    Write(dir / "size", "2000000\n");
    Write(dir / "removable", "0\n");
    for (const fs::path& member : members) {
      Link(dir / "slaves" / member.filename(), member);
    }
    Register(name, dir, numbers, /*whole=*/true);
    return dir;
  }

  void Mountinfo(const std::string& text) { Write(mountinfo(), text); }

  /// A mountinfo line mounting `source` (device `numbers`) on `mount_point`.
  static std::string MountLine(const std::string& numbers, const std::string& mount_point,
                               const std::string& type, const std::string& source) {
    return "25 1 " + numbers + " / " + mount_point + " rw,relatime shared:1 - " + type + " " +
           source + " rw\n";
  }

  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  /// A relative symbolic link at `at` to `target`, as sysfs makes them.
  static void Link(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    fs::remove(at);  // a device that comes back replaces its old links
    fs::create_directory_symlink(fs::relative(target, at.parent_path()), at);
  }

 private:
  void Register(const std::string& name, const fs::path& dir, const std::string& numbers,
                bool whole) {
    if (whole) {
      Link(sys() / "block" / name, dir);
    }
    Link(sys() / "class" / "block" / name, dir);
    Link(sys() / "dev" / "block" / numbers, dir);
  }

  fs::path root_;
};

}  // namespace smart_test
