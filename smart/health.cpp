/*
 * Turns an attribute list, an NVMe log and the drive's verdict into failure reasons and a set of
 * counters; the verdict follows from whether any reason was found. The counters don't influence
 * it: they let GrownCounters compare two evaluations. Nothing is kept between calls, so the caller
 * must hold on to the earlier counters.
 */
#include "smart/health.h"

#include <cstdio>
#include <tuple>

namespace {

using platform::nvme::Counter128;

constexpr std::uint8_t kReallocatedId = 5;
constexpr std::uint8_t kPendingId = 197;
constexpr std::uint8_t kUncorrectableId = 198;
constexpr std::uint8_t kWornOutPercent = 100;

// Equal or lower counts are not growth, and the presence tests must come first because they guard
// the dereferences.
bool Grew(const std::optional<std::uint64_t>& before, const std::optional<std::uint64_t>& now) {
  return before && now && *now > *before;
}

bool Grew(const std::optional<Counter128>& before, const std::optional<Counter128>& now) {
  // The high halves are compared first and the low halves only break a tie, so high 1, low 0
  // exceeds high 0 with any low.
  return before && now && std::tie(now->high, now->low) > std::tie(before->high, before->low);
}

// The pointer leads into the caller's `counters`, so writing through it fills that object; null
// means the identifier is not counted.
std::optional<std::uint64_t>* CounterOf(THealthCounters& counters, std::uint8_t id) {
  switch (id) {
    case kReallocatedId:
      return &counters.reallocated;
    case kPendingId:
      return &counters.pending;
    case kUncorrectableId:
      return &counters.uncorrectable;
    default:
      return nullptr;
  }
}

}  // namespace

std::uint64_t RawCount(const TSmartAttribute& attribute) {
  std::uint64_t count = 0;
  // Going from the last byte down leaves RawData[0] lowest: 02 01 00 00 00 00 gives 0x0102, or
  // 258. Testing before the decrement lets the unsigned index stop after 0.
  for (std::size_t k = attribute.RawData.size(); k-- > 0;) {
    count = (count << 8) | attribute.RawData[k];
  }
  return count;
}

THealth EvaluateHealth(const TZibSmartArray& list,
                       const std::optional<platform::nvme::HealthLog>& log,
                       std::optional<bool> drive_failing) {
  THealth health;
  if (drive_failing.value_or(false)) {
    health.reasons.push_back({THealthReason::Kind::DriveVerdict});
  }
  for (const TSmartAttribute& attribute : list) {
    if ((attribute.Flags & kPreFailureFlag) != 0 && attribute.Threshold != 0 &&
        attribute.Current <= attribute.Threshold) {
      health.reasons.push_back(
          {THealthReason::Kind::PreFailure, attribute.Id, attribute.Current, attribute.Threshold});
    }
    // The first of each counts: a table never lists an attribute twice, and a damaged one
    // that does must not make a count jump between two slots.
    std::optional<std::uint64_t>* counter = CounterOf(health.counters, attribute.Id);
    // Tests presence, not value: a first count of 0 is kept too.
    if (counter != nullptr && !*counter) {
      *counter = RawCount(attribute);
    }
  }
  if (log) {
    if (log->critical_warning != 0) {
      health.reasons.push_back({THealthReason::Kind::NvmeWarning, 0, log->critical_warning, 0});
    }
    // Strictly below, unlike the attribute test above: spare 10 against threshold 10 adds no
    // reason, 9 does.
    if (log->available_spare < log->spare_threshold) {
      health.reasons.push_back(
          {THealthReason::Kind::NvmeSpare, 0, log->available_spare, log->spare_threshold});
    }
    if (log->percentage_used >= kWornOutPercent) {
      health.reasons.push_back(
          {THealthReason::Kind::NvmeWornOut, 0, log->percentage_used, kWornOutPercent});
    }
    // Without a log this stays nullopt, so GrownCounters reports no growth for it.
    health.counters.media_errors = log->media_errors;
  }
  // Must follow every check that can add a reason.
  health.verdict = health.reasons.empty() ? THealthVerdict::Good : THealthVerdict::Failing;
  return health;
}

std::vector<THealthCounter> GrownCounters(const THealthCounters& before,
                                          const THealthCounters& now) {
  std::vector<THealthCounter> grown;
  if (Grew(before.reallocated, now.reallocated))
    grown.push_back(THealthCounter::Reallocated);
  if (Grew(before.pending, now.pending))
    grown.push_back(THealthCounter::Pending);
  if (Grew(before.uncorrectable, now.uncorrectable))
    grown.push_back(THealthCounter::Uncorrectable);
  if (Grew(before.media_errors, now.media_errors))
    grown.push_back(THealthCounter::MediaErrors);
  return grown;
}

std::string DescribeReason(const THealthReason& reason) {
  switch (reason.kind) {
    case THealthReason::Kind::DriveVerdict:
      return "the drive reports that it is failing";
    case THealthReason::Kind::PreFailure:
      return "pre-failure attribute " + std::to_string(reason.id) + " at " +
             std::to_string(reason.value) + ", at or below its threshold " +
             std::to_string(reason.limit);
    case THealthReason::Kind::NvmeWarning: {
      char bits[8];
      std::snprintf(bits, sizeof bits, "0x%02X", unsigned{reason.value});
      return std::string("NVMe critical warning ") + bits;
    }
    case THealthReason::Kind::NvmeSpare:
      return "NVMe available spare " + std::to_string(reason.value) + " % below its threshold " +
             std::to_string(reason.limit) + " %";
    case THealthReason::Kind::NvmeWornOut:
      return "NVMe percentage used " + std::to_string(reason.value) + " %: rated life reached";
  }
  // Reached only if `kind` holds a value outside the enumerators, since each case returns.
  return "unknown reason";
}
