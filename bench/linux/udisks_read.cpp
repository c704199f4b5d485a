// One refresh's reading from udisksd, as the drive backend makes it: `udisks_read DISK COUNT
// PAUSE_MS` reads DISK COUNT times on one reader, PAUSE_MS apart, and prints each read's wall
// time. bench/udisks_read.sh runs it under strace against a udisksd on a private bus, for the
// system calls of the first read (connecting), of each later one, and of the pauses between.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "os/linux/udisks.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: udisks_read DISK COUNT PAUSE_MS\n", stderr);
    return 1;
  }
  const std::string disk = argv[1];
  const int count = std::atoi(argv[2]);
  const std::chrono::milliseconds pause(std::atoi(argv[3]));
  platform::linux_drive::UdisksReader reader;
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      std::this_thread::sleep_for(pause);
    }
    const auto start = std::chrono::steady_clock::now();
    const platform::linux_drive::UdisksReading reading =
        reader.Read(disk, disk.starts_with("nvme"));
    const auto spent =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    if (!reading.celsius) {
      ++failures;
    }
    std::printf("udisks_read read=%d us=%.0f celsius=%s\n", i, spent.count(),
                reading.celsius ? std::to_string(*reading.celsius).c_str() : "-");
  }
  return failures == 0 ? 0 : 2;
}
