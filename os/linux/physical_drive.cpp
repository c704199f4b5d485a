/*
 * Turns a Windows physical-drive path into a number and works out from the kernel's sysfs and
 * mount table which disk each number means. To find the root disk, the mount table yields a device
 * number or source node, that leads to a sysfs device folder, and the folder is followed down
 * through partitions and stacked devices to whole disks. DriveNumbering::Disks puts that disk at
 * the front of the naturally sorted list and remembers it in first_, the only state kept between
 * calls. The remaining functions read one disk's attributes by its block name. Whatever cannot be
 * read comes back as nullopt, false or an empty result.
 */
#include "os/linux/physical_drive.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "os/linux/unique_fd.h"

namespace platform::linux_drive {
namespace {

constexpr std::string_view kPrefix = "\\\\.\\PhysicalDrive";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Returns `from` itself when no digit stands there, so callers may use the result as an offset
// without a check.
std::size_t DigitRunEnd(std::string_view s, std::size_t from) {
  while (from < s.size() && IsDigit(s[from])) {
    ++from;
  }
  return from;
}

// -1, 0, 1 for two digit runs by value, without converting: runs can outgrow any integer.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  // Leading zeros are dropped; a run of zeros alone becomes empty and so counts as less than any
  // other value.
  const auto significant = [](std::string_view run) {
    const std::size_t first = run.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : run.substr(first);
  };
  const std::string_view sa = significant(a);
  const std::string_view sb = significant(b);
  // Without leading zeros the longer run is the larger number: "10" beats "9" although '1' sorts
  // before '9'.
  if (sa.size() != sb.size()) {
    return sa.size() < sb.size() ? -1 : 1;
  }
  // Both runs have the same length here, so text order is number order.
  const int by_digits = sa.compare(sb);
  if (by_digits != 0) {
    return by_digits < 0 ? -1 : 1;
  }
  // Same value: fewer leading zeros first, so the order stays strict ("1" before "01").
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  return 0;
}

// Far beyond any real mount table; a bound so a runaway file cannot exhaust memory.
constexpr std::size_t kMountinfoLimit = 4 << 20;
constexpr std::size_t kAttributeLimit = 64;
// Stacked devices nest a few levels (LVM on LUKS on md); a loop in a broken tree stops here.
constexpr int kMaxStackDepth = 16;

// Reads up to the end instead of asking for the size first, since files under /proc report a size
// of 0. The last chunk may overshoot `limit` and is then cut back.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  // The last, partly filled chunk puts the stream in a failed state though its bytes are good, so
  // gcount decides and not the stream itself.
  while (text.size() < limit && in.read(buffer, sizeof buffer).gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (text.size() > limit) {
    text.resize(limit);
  }
  return text;
}

// True when the sysfs attribute reads exactly `value` (its newline aside).
bool AttributeSays(const std::filesystem::path& path, std::string_view value) {
  // A missing attribute counts as "does not say so", so in ListWholeDisks a disk without, say, a
  // "hidden" file stays in the list.
  std::optional<std::string> text = ReadAttribute(path, kAttributeLimit);
  if (!text) {
    return false;
  }
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) {
    text->pop_back();
  }
  return *text == value;
}

std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) {
      break;
    }
    // For the last field find gives npos, which min turns into the end of the line.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// Walks from a block device down to the disks that carry it and appends their names, possibly more
// than once: a RAID over two partitions of one disk reaches that disk twice. WholeDisksBeneath
// removes the repeats.
void CollectWholeDisks(const std::filesystem::path& device, int depth,
                       std::vector<std::string>& disks) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The path must be resolved first: entries in /sys/class/block and in "slaves" are links, and
  // only the real path has the disk as the parent folder of its partition.
  const fs::path real = fs::canonical(device, error);
  if (error || depth > kMaxStackDepth) {
    return;
  }
  // A partition's folder lies inside its disk's: .../block/sda/sda1 has a "partition" file, so the
  // walk goes on at .../block/sda.
  if (fs::exists(real / "partition", error)) {
    CollectWholeDisks(real.parent_path(), depth + 1, disks);
    return;
  }
  bool stacked = false;
  fs::directory_iterator it(real / "slaves", error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    stacked = true;
    CollectWholeDisks(it->path(), depth + 1, disks);
  }
  // Nothing below it, or no "slaves" folder at all, means this is a disk itself. A stacked device
  // such as dm-0 is never added, only what it rests on.
  if (!stacked) {
    disks.push_back(real.filename().string());
  }
}

}  // namespace

std::optional<int> ParsePhysicalDrivePath(std::string_view path) {
  // The bare prefix is refused here because all_of below is true for an empty run, which would
  // then come out as drive 0.
  if (path.size() <= kPrefix.size() ||
      !EqualsIgnoringCase(path.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  const std::string_view digits = path.substr(kPrefix.size());
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return std::nullopt;
  }
  // "0" passes but "01" does not, so a drive number has just one spelling.
  if (digits.size() > 1 && digits[0] == '0') {
    return std::nullopt;
  }
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so the value is at most INT_MAX before the next multiplication and
    // cannot overflow a long long, however many digits follow.
    if (value > INT_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<int>(value);
}

// Strict order for names in which digit runs count as numbers: "nvme2n1" comes before "nvme10n1"
// because 2 < 10, where plain text order would put '1' before '2'. It is used as the comparison
// for std::sort, so equal names must give false.
bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t a_end = DigitRunEnd(a, i);
      const std::size_t b_end = DigitRunEnd(b, j);
      const int order = CompareDigitRuns(a.substr(i, a_end - i), b.substr(j, b_end - j));
      if (order != 0) {
        return order < 0;
      }
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) {
      // Compared as unsigned, so that bytes above 127 sort after ASCII whether or not char is
      // signed.
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    }
    ++i;
    ++j;
  }
  // One name has run out: the shorter comes first ("sda" before "sda1"), and two equal names give
  // 0 < 0, false.
  return (a.size() - i) < (b.size() - j);
}

bool IsNeverNumbered(std::string_view name) {
  constexpr std::string_view kPrefixes[] = {"loop", "ram", "zram", "nbd", "fd", "sr", "md", "dm-"};
  if (std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                  [name](std::string_view prefix) { return name.starts_with(prefix); })) {
    return true;
  }
  // mmcblk0boot0, mmcblk0boot1: the boot areas of an eMMC chip, beside its real disk mmcblk0.
  constexpr std::string_view kMmc = "mmcblk";
  if (name.starts_with(kMmc)) {
    // For "mmcblk0boot0" the digits end at 7 and "boot0" is left, so it is skipped; for "mmcblk0"
    // nothing is left and the disk stays.
    const std::size_t after_number = DigitRunEnd(name, kMmc.size());
    return name.substr(after_number).starts_with("boot");
  }
  return false;
}

// An empty folder gives an empty list; nullopt means it could not be opened or the listing broke
// off, so a partial list is not taken for a full one.
std::optional<std::vector<std::string>> FolderNames(const std::filesystem::path& dir) {
  const linux_io::UniqueDir stream(::opendir(dir.c_str()));
  if (!stream) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it has
  // to be cleared beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  if (errno != 0) {
    return std::nullopt;
  }
  return names;
}

// Makes one successful read of at most `limit` bytes, and longer text is cut without notice. An
// empty attribute gives an empty string, not nullopt. The open flags keep a FIFO from blocking the
// open and a terminal from becoming the controlling one.
std::optional<std::string> ReadAttribute(const std::filesystem::path& path, std::size_t limit) {
  const linux_io::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    return std::nullopt;
  }
  std::string text(limit, '\0');
  ssize_t got = 0;
  do {
    got = ::read(fd.get(), text.data(), text.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::vector<std::string> ListWholeDisks(const std::string& sys_block) {
  std::optional<std::vector<std::string>> names = FolderNames(sys_block);
  if (!names) {
    return {};
  }
  std::vector<std::string> disks;
  const std::filesystem::path folder(sys_block);
  for (std::string& name : *names) {
    // Size 0 is what a drive without a medium shows, such as an empty card reader.
    if (!name.empty() && name[0] != '.' && !IsNeverNumbered(name) &&
        !AttributeSays(folder / name / "hidden", "1") &&
        !AttributeSays(folder / name / "removable", "1") &&
        !AttributeSays(folder / name / "size", "0")) {
      disks.push_back(std::move(name));
    }
  }
  std::sort(disks.begin(), disks.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return disks;
}

// The search goes on after a match because a later mount on "/" covers the earlier ones; the last
// matching line wins.
std::optional<RootMount> FindRootMount(std::string_view mountinfo) {
  std::optional<RootMount> found;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and keep the loop
    // running forever.
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    // id parent major:minor root mount-point options [optional fields...] - type source options
    const std::vector<std::string_view> fields = SplitSpaces(line);
    // Five fields are also what makes begin() + 5 below a valid position.
    if (fields.size() < 5 || fields[4] != "/") {
      continue;
    }
    // After the "-": file system type, source, super-block options.
    const auto separator = std::find(fields.begin() + 5, fields.end(), "-");
    std::string source;
    // With "- ext4 /dev/sda2 rw" the distance is 4 and the source stands two after the dash. With
    // fewer than three fields the source stays empty and the device number is still returned.
    if (std::distance(separator, fields.end()) >= 3) {
      source = std::string(*(separator + 2));
    }
    found = RootMount{std::string(fields[2]), std::move(source)};
  }
  return found;
}

std::vector<std::string> WholeDisksBeneath(const std::filesystem::path& device) {
  std::vector<std::string> disks;
  CollectWholeDisks(device, 0, disks);
  std::sort(disks.begin(), disks.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  // unique only drops neighbours, so it relies on the sort above.
  disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
  return disks;
}

// When the root file system spans several disks, the first of them in natural order is returned.
std::optional<std::string> FindRootDisk(const SystemRoots& roots) {
  namespace fs = std::filesystem;
  const std::optional<std::string> text = ReadSmallFile(roots.mountinfo, kMountinfoLimit);
  if (!text) {
    return std::nullopt;
  }
  const std::optional<RootMount> root = FindRootMount(*text);
  if (!root) {
    return std::nullopt;
  }
  std::error_code error;
  // For device number 8:2 this is <sys>/dev/block/8:2, the kernel's link to the device folder.
  fs::path device = fs::path(roots.sys) / "dev" / "block" / root->device_number;
  if (root->device_number.find('/') != std::string::npos || !fs::exists(device, error)) {
    // btrfs and others report an anonymous device number; the mount's source still names the
    // node, often through a link such as /dev/mapper/vg-root -> ../dm-1.
    constexpr std::string_view kDev = "/dev/";
    if (!root->source.starts_with(kDev)) {
      return std::nullopt;
    }
    const fs::path node =
        fs::canonical(fs::path(roots.dev) / root->source.substr(kDev.size()), error);
    if (error) {
      return std::nullopt;
    }
    // Only the resolved node's last name counts: a link ending at dm-1 leads to
    // <sys>/class/block/dm-1.
    device = fs::path(roots.sys) / "class" / "block" / node.filename();
    if (!fs::exists(device, error)) {
      return std::nullopt;
    }
  }
  const std::vector<std::string> disks = WholeDisksBeneath(device);
  if (disks.empty()) {
    return std::nullopt;
  }
  return disks.front();
}

std::string DiskModel(const std::string& sys, const std::string& disk) {
  // The name must be a single path component; this keeps the path built from it inside
  // <sys>/block.
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return {};
  }
  std::optional<std::string> text =
      ReadAttribute(std::filesystem::path(sys) / "block" / disk / "device" / "model", 256);
  if (!text) {
    return {};
  }
  const std::size_t first = text->find_first_not_of(" \t\n");
  if (first == std::string::npos) {
    return {};
  }
  const std::size_t last = text->find_last_not_of(" \t\n");
  return text->substr(first, last - first + 1);
}

std::string DiskTransport(const std::string& sys, const std::string& disk) {
  namespace fs = std::filesystem;
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return {};
  }
  // These two are told by name alone, before sysfs is touched.
  if (disk.starts_with("nvme")) {
    return "nvme";
  }
  if (disk.starts_with("mmcblk")) {
    return "mmc";
  }
  std::error_code error;
  const fs::path real = fs::canonical(fs::path(sys) / "block" / disk, error);
  if (error) {
    return {};
  }
  // The first bus on the way from the root decides: a SATA disk in a USB case is "usb".
  for (const fs::path& part : real) {
    const std::string name = part.string();
    // A digit must follow the prefix directly, so "ata1" is a bus but "ata_port" is not.
    const auto numbered = [&name](std::string_view prefix) {
      return name.size() > prefix.size() && name.starts_with(prefix) &&
             IsDigit(name[prefix.size()]);
    };
    if (numbered("usb")) {
      return "usb";
    }
    if (numbered("ata")) {
      return "ata";
    }
    if (numbered("virtio")) {
      return "virtio";
    }
  }
  // A separate pass, because SATA and USB disks have a hostN folder on their path too; it may
  // decide only after no bus was found on the whole path.
  for (const fs::path& part : real) {
    if (part.string().starts_with("host") && IsDigit(part.string().back())) {
      return "scsi";
    }
  }
  return {};
}

bool IsRotational(const std::string& sys, const std::string& disk) {
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return false;
  }
  const std::optional<std::string> text =
      ReadAttribute(std::filesystem::path(sys) / "block" / disk / "queue" / "rotational", 8);
  // A missing or unreadable attribute counts as not rotational.
  return text && text->starts_with('1');
}

std::string DiskIdentity(const std::string& sys, const std::string& disk) {
  if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.') {
    return {};
  }
  const std::filesystem::path block = std::filesystem::path(sys) / "block" / disk;
  // NVMe namespaces carry their name on the block device, SCSI and ATA disks on the device;
  // vpd_pg80 is the unit serial page of disks that report no serial attribute.
  for (const std::filesystem::path& attribute :
       {block / "wwid", block / "device" / "wwid", block / "device" / "serial",
        block / "device" / "vpd_pg80"}) {
    std::optional<std::string> text = ReadAttribute(attribute, 256);
    if (!text) {
      continue;
    }
    // Padding is trimmed from the end only. An attribute that holds nothing else counts as absent,
    // and the next one is tried.
    while (!text->empty() &&
           (text->back() == '\n' || text->back() == ' ' || text->back() == '\0')) {
      text->pop_back();
    }
    if (!text->empty()) {
      // The attribute's name goes in front, so a serial never equals a wwid that happens to have
      // the same text.
      return attribute.filename().string() + ":" + *text;
    }
  }
  return {};
}

// Lists the disks with the remembered one at index 0 and the others in natural order behind it.
// The list is read afresh at each call; only the choice of the first disk lasts.
std::vector<std::string> DriveNumbering::Disks() {
  std::vector<std::string> disks = ListWholeDisks(roots_.sys + "/block");
  if (!first_) {
    // First use: the disk of the root file system, else the first by name. Remembered with
    // its identity, so that neither a disk plugged in later nor one that takes over its name
    // can become drive 0 during this run.
    auto first = std::find(disks.begin(), disks.end(), FindRootDisk(roots_).value_or(""));
    // The root disk can be known and still not be listed, for example when it is removable.
    if (first == disks.end()) {
      first = disks.begin();
    }
    // With no disks nothing is remembered, so the next call chooses again.
    if (first == disks.end()) {
      return disks;
    }
    // Must come before the rotate, after which `first` points at a different name.
    first_ = Chosen{*first, DiskIdentity(roots_.sys, *first)};
    // Moves one entry to the front and keeps the others in order: sda, sdb, sdc with sdb chosen
    // becomes sdb, sda, sdc.
    std::rotate(disks.begin(), first, first + 1);
    return disks;
  }
  const auto is_first = [this](const std::string& name) {
    return first_->identity.empty() ? name == first_->name
                                    : DiskIdentity(roots_.sys, name) == first_->identity;
  };
  // Most often still under its old name: that one is asked first.
  auto first = std::find(disks.begin(), disks.end(), first_->name);
  // If the disk comes back as sdc and another one is now sda, the identity no longer fits sda and
  // the whole list is searched for it. A disk without an identity can only be known by its name,
  // so there is nothing to search for.
  if (first == disks.end() || !is_first(*first)) {
    first =
        first_->identity.empty() ? disks.end() : std::find_if(disks.begin(), disks.end(), is_first);
  }
  if (first == disks.end()) {
    // The chosen disk is gone: an empty name holds its place, so that the others do not move up by
    // one and become drive 0. Callers must expect an empty entry at the front.
    disks.insert(disks.begin(), std::string());
    return disks;
  }
  // Stores the name it goes by now, so the next call finds it at the first try.
  first_->name = *first;
  std::rotate(disks.begin(), first, first + 1);
  return disks;
}

}  // namespace platform::linux_drive
