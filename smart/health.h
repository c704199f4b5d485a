// Whether a drive is starting to fail, judged from what a refresh already holds: the attribute
// list (values against their thresholds), an NVMe drive's health log, and the drive's own
// verdict where the system gives one. Pure: no drive is asked anything here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/nvme.h"
#include "smart/USmart.h"

enum class THealthVerdict { Good, Failing };

/// One sign of failure.
struct THealthReason {
  enum class Kind {
    DriveVerdict,  // the drive (or the system on its behalf) says it is failing
    PreFailure,    // a pre-failure attribute at or below its threshold: `id`, `value`, `limit`
    NvmeWarning,   // critical-warning bits set: `value` holds them
    NvmeSpare,     // available spare `value` below its threshold `limit` (percent)
    NvmeWornOut,   // percentage used `value` at 100 or more
  };
  Kind kind = Kind::DriveVerdict;
  std::uint8_t id = 0;
  std::uint8_t value = 0;
  std::uint8_t limit = 0;
  friend bool operator==(const THealthReason&, const THealthReason&) = default;
};

/// Counts that only grow on a drive that loses sectors; nullopt where the drive has none.
struct THealthCounters {
  std::optional<std::uint64_t> reallocated;    // attribute 5, raw
  std::optional<std::uint64_t> pending;        // attribute 197, raw
  std::optional<std::uint64_t> uncorrectable;  // attribute 198, raw
  std::optional<platform::nvme::Counter128> media_errors;
  friend bool operator==(const THealthCounters&, const THealthCounters&) = default;
};

struct THealth {
  THealthVerdict verdict = THealthVerdict::Good;
  std::vector<THealthReason> reasons;  // empty exactly when the verdict is Good
  THealthCounters counters;
};

/// Flags bit 0 of an attribute: its falling to the threshold predicts a failure.
inline constexpr std::uint16_t kPreFailureFlag = 0x0001;

/// Judges the drive. `list` is the reader's list, `log` the NVMe health log when the drive
/// answered with one, `drive_failing` the drive's own verdict when known. A threshold of 0
/// means the attribute has no limit and never fails.
THealth EvaluateHealth(const TZibSmartArray& list,
                       const std::optional<platform::nvme::HealthLog>& log,
                       std::optional<bool> drive_failing);

enum class THealthCounter { Reallocated, Pending, Uncorrectable, MediaErrors };

/// Which counters grew from `before` to `now`, in the order above; a counter unknown on either
/// side (the first reading, a drive that stopped saying) has not grown.
std::vector<THealthCounter> GrownCounters(const THealthCounters& before,
                                          const THealthCounters& now);

/// The raw count of attributes 5, 197 and 198: the six raw bytes, little-endian.
std::uint64_t RawCount(const TSmartAttribute& attribute);

/// One reason in English, for the companion tool.
std::string DescribeReason(const THealthReason& reason);
