/*
 * Gets the same figures from Win32 process queries. A failed memory or handle query leaves its
 * fields at -1, while a failed time query gives 0 seconds.
 */
#include <windows.h>
// after windows.h
#include <psapi.h>

#include "bench/program/process_stats.h"

namespace bench {

ProcessStats CurrentProcessStats() {
  ProcessStats s;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  // The size tells the call that the longer EX structure was passed, the one with PrivateUsage;
  // hence also the cast.
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof memory)) {
    s.resident_kb = static_cast<long>(memory.WorkingSetSize / 1024);
    s.private_kb = static_cast<long>(memory.PrivateUsage / 1024);
  }
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles))
    s.handles = static_cast<long>(handles);
  s.gdi_objects = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  s.user_objects = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  return s;
}

double ProcessCpuSeconds() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    return 0;
  // Joins the two 32-bit halves into one 64-bit count: high 1 and low 0 give 4294967296 ticks,
  // about 429.5 seconds.
  auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns units
}

}  // namespace bench
