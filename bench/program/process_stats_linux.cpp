/*
 * Reads memory and descriptor counts from /proc/self and processor time from a POSIX clock; the
 * GDI and user counts stay at -1.
 */
#include <dirent.h>

#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/program/process_stats.h"

namespace bench {

ProcessStats CurrentProcessStats() {
  ProcessStats s;
  // "Rss:   12345 kB" lines after the first (address range) line.
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  long private_kb = 0;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string key;
    long kb = 0;
    // The address-range line drops out here: its second field, the permissions, does not parse as
    // a number.
    if (!(fields >> key >> kb))
      continue;
    if (key == "Rss:")
      s.resident_kb = kb;
    else if (key == "Private_Clean:" || key == "Private_Dirty:")
      private_kb += kb;
  }
  s.private_kb = private_kb;
  if (DIR* dir = opendir("/proc/self/fd")) {
    // With descriptors 0, 1 and 2 open, opendir adds a fourth entry, so n is 4 and handles becomes
    // 3.
    long n = 0;
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.')
        ++n;
    }
    closedir(dir);
    s.handles = n - 1;  // the directory being read
  }
  return s;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
