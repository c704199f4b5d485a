// quorvex-smart [N]: shows what the reader gets from physical drive N (default 0), so a user can
// see why the tray shows no temperature: no rights, no such drive, or a drive that stays silent.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "os/drive_io.h"
#include "os/services.h"
#include "smart/USmart.h"

namespace {

enum ExitCode { kExitRead = 0, kExitUsage = 1, kExitSilent = 2, kExitNotOpened = 3 };

constexpr const char* kUsage =
    "usage: quorvex-smart [N]\n"
    "Reads the S.M.A.R.T. attribute table of physical drive N (default 0).\n"
    "Exit status: 0 read, 1 usage error, 2 drive answered nothing, 3 could not open.\n";

std::optional<int> ParseDrive(const char* text) {
  if (*text == '\0') {
    return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

void PrintTable(const TZibSmartArray& list) {
  std::printf("%-4s %3s %6s %3s %5s %3s %s\n", "slot", "id", "flags", "cur", "worst", "thr", "raw");
  for (std::size_t slot = 0; slot < list.size(); ++slot) {
    const TSmartAttribute& a = list[slot];
    std::printf("%4zu %3u 0x%04X %3u %5u %3u %02X %02X %02X %02X %02X %02X\n", slot, unsigned{a.Id},
                unsigned{a.Flags}, unsigned{a.Current}, unsigned{a.Worst}, unsigned{a.Threshold},
                unsigned{a.RawData[0]}, unsigned{a.RawData[1]}, unsigned{a.RawData[2]},
                unsigned{a.RawData[3]}, unsigned{a.RawData[4]}, unsigned{a.RawData[5]});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return kExitRead;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::optional<int> drive = argc == 2 ? ParseDrive(argv[1]) : std::optional<int>(0);
  if (!drive) {
    std::fprintf(stderr, "quorvex-smart: not a drive number: %s\n%s", argv[1], kUsage);
    return kExitUsage;
  }

  platform::ServicesScope services({.drive = &platform::SystemDriveIo()});
  platform::IDriveIo& io = platform::DriveIo();
  const std::string path = PhysicalDrivePath(*drive);
  const std::string device = io.DescribeDevice(path);
  if (device.empty() || device == path) {
    std::printf("device: %s\n", path.c_str());
  } else {
    std::printf("device: %s -> %s\n", path.c_str(), device.c_str());
  }
  std::fflush(stdout);

  TZibSmartArray list;
  if (QuerySmartAttributes(*drive, list, io) == TSmartOpen::NotOpened) {
    const char* why = "no such drive";
    switch (io.LastOpenFailure()) {
      case platform::OpenFailure::kAccessDenied:
        why = "needs administrator rights / root or CAP_SYS_RAWIO";
        break;
      case platform::OpenFailure::kBlocked:
        why = "access refused by the system's device policy, even with administrator rights";
        break;
      case platform::OpenFailure::kNone:
      case platform::OpenFailure::kNoSuchDrive:
        break;
    }
    std::fprintf(stderr, "quorvex-smart: cannot open %s: %s\n", path.c_str(), why);
    return kExitNotOpened;
  }
  if (list.empty()) {
    std::fprintf(stderr, "quorvex-smart: %s opened but the drive answered nothing\n", path.c_str());
    return kExitSilent;
  }
  PrintTable(list);
  return kExitRead;
}
