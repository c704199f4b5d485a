// What a long run must keep flat, as this process's own system reports it.
#pragma once

namespace bench {

struct ProcessStats {
  long resident_kb = -1;   // resident set (Linux) / working set (Windows)
  long private_kb = -1;    // unshared resident pages (Linux) / private bytes (Windows)
  long handles = -1;       // open file descriptors (Linux) / kernel handles (Windows)
  long gdi_objects = -1;   // Windows only
  long user_objects = -1;  // Windows only
};

/// This process, now; -1 for what the system does not count.
ProcessStats CurrentProcessStats();

/// Processor time this process (all its threads) has used so far, in seconds. The refresh is
/// timed on it: the machines that run the bench are shared, and wall time there counts the
/// other programs' turns too.
double ProcessCpuSeconds();

}  // namespace bench
