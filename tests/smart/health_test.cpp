// The health judgement over tables of attributes, NVMe logs and drive verdicts, and the growth
// of the bad-sector counts between two judgements.
#include "smart/health.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = THealthReason::Kind;
using platform::nvme::Counter128;
using platform::nvme::HealthLog;

// Bit 0 is what separates the two words: 0x33 has it set and 0x32 does not, all other bits being
// equal. A row that swaps one constant for the other therefore tests the pre-failure bit alone.
constexpr std::uint16_t kPreFail = 0x0033;  // pre-failure, online, performance, ...
constexpr std::uint16_t kAdvisory = 0x0032;

// Passes `current` twice, so the third and fourth fields are equal in every attribute built here
// and no row can tell which of the two was judged. Raw bytes default to zero, which keeps the
// counters out of the verdict rows.
TSmartAttribute Attr(std::uint8_t id, std::uint16_t flags, std::uint8_t current,
                     std::uint8_t threshold, std::array<std::uint8_t, 6> raw = {}) {
  return {id, flags, current, current, threshold, raw};
}

// The base for the log rows, with each value clear of its limit: spare 100 against a threshold of
// 10, and 3 % used against 100. A row changes only the fields it is about, so a reason that turns
// up can come from nothing else.
HealthLog Healthy() {
  HealthLog log;
  log.available_spare = 100;
  log.spare_threshold = 10;
  log.percentage_used = 3;
  return log;
}

// The inputs of one judgement and the reasons expected from it. An empty list or an absent log
// means that source gave nothing, and an absent verdict means unknown, which is distinct from
// false.
struct Case {
  const char* name;
  TZibSmartArray list;
  std::optional<HealthLog> log;
  std::optional<bool> verdict;
  // Compared as a whole vector, so order counts as well as content.
  std::vector<THealthReason> reasons;
};

// The rows sit on both sides of each limit because the comparisons differ. An attribute fails at
// its threshold (36 against 36), while NVMe spare fails only below it (9 against 10, but not 10
// against 10), and wear fails from 100 upwards.
TEST(Health, VerdictAndReasonsTable) {
  HealthLog spare_low = Healthy();
  spare_low.available_spare = 9;
  HealthLog spare_at = Healthy();
  spare_at.available_spare = 10;
  HealthLog spare_no_limit = Healthy();
  // Zero spare against a zero threshold must stay healthy, since 0 is not below 0.
  spare_no_limit.available_spare = 0;
  spare_no_limit.spare_threshold = 0;
  HealthLog warning = Healthy();
  warning.critical_warning = 0x04;  // reliability degraded
  HealthLog temperature_bit = Healthy();
  temperature_bit.critical_warning = 0x02;
  HealthLog worn = Healthy();
  worn.percentage_used = 100;
  HealthLog worn_past = Healthy();
  worn_past.percentage_used = 255;
  HealthLog nearly_worn = Healthy();
  nearly_worn.percentage_used = 99;

  const Case cases[] = {
      {"healthy table", {Attr(1, kPreFail, 100, 6), Attr(5, kPreFail, 100, 36)}, {}, {}, {}},
      {"pre-failure above its threshold", {Attr(5, kPreFail, 37, 36)}, {}, {}, {}},
      {"pre-failure at its threshold",
       {Attr(5, kPreFail, 36, 36)},
       {},
       {},
       {{Kind::PreFailure, 5, 36, 36}}},
      {"pre-failure below its threshold",
       {Attr(1, kPreFail, 100, 6), Attr(3, kPreFail, 20, 21)},
       {},
       {},
       {{Kind::PreFailure, 3, 20, 21}}},
      {"threshold 0 never fails", {Attr(5, kPreFail, 0, 0)}, {}, {}, {}},
      {"advisory attribute below its threshold is no failure",
       {Attr(199, kAdvisory, 1, 50)},
       {},
       {},
       {}},
      {"every failing attribute is a reason",
       {Attr(5, kPreFail, 1, 36), Attr(10, kPreFail, 50, 97)},
       {},
       {},
       {{Kind::PreFailure, 5, 1, 36}, {Kind::PreFailure, 10, 50, 97}}},
      {"drive verdict on", {Attr(1, kPreFail, 100, 6)}, {}, true, {{Kind::DriveVerdict}}},
      {"drive verdict off", {Attr(1, kPreFail, 100, 6)}, {}, false, {}},
      {"drive verdict unknown", {}, {}, {}, {}},
      {"healthy NVMe log", {}, Healthy(), {}, {}},
      {"NVMe critical warning", {}, warning, {}, {{Kind::NvmeWarning, 0, 0x04, 0}}},
      {"NVMe temperature warning bit", {}, temperature_bit, {}, {{Kind::NvmeWarning, 0, 0x02, 0}}},
      {"NVMe spare below threshold", {}, spare_low, {}, {{Kind::NvmeSpare, 0, 9, 10}}},
      {"NVMe spare at threshold", {}, spare_at, {}, {}},
      {"NVMe spare threshold 0", {}, spare_no_limit, {}, {}},
      {"NVMe percentage used 100", {}, worn, {}, {{Kind::NvmeWornOut, 0, 100, 100}}},
      {"NVMe percentage used 255", {}, worn_past, {}, {{Kind::NvmeWornOut, 0, 255, 100}}},
      {"NVMe percentage used 99", {}, nearly_worn, {}, {}},
      {"verdict first, then attributes, then the log",
       {Attr(5, kPreFail, 1, 36)},
       warning,
       true,
       {{Kind::DriveVerdict}, {Kind::PreFailure, 5, 1, 36}, {Kind::NvmeWarning, 0, 0x04, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const THealth health = EvaluateHealth(c.list, c.log, c.verdict);
    EXPECT_EQ(health.reasons, c.reasons);
    // The overall verdict is derived from the expected reasons, so each row also checks that one
    // reason is enough for Failing and that none means Good.
    EXPECT_EQ(health.verdict, c.reasons.empty() ? THealthVerdict::Good : THealthVerdict::Failing);
  }
}

// Raw bytes are read with the lowest first: 0x10, 0x02 gives 0x0210 = 528, and 0x01 in the sixth
// byte gives 1 shifted left by 40 bits. Attribute 5 appears twice and the first entry must win, or
// the count would be 0xFF.
TEST(Health, CountersComeFromTheRawBytesAndTheLog) {
  HealthLog log = Healthy();
  log.media_errors = {7, 1};
  const TZibSmartArray list = {
      Attr(5, kPreFail, 100, 36, {0x10, 0x02, 0, 0, 0, 0}),
      Attr(197, kAdvisory, 100, 0, {3, 0, 0, 0, 0, 0}),
      Attr(198, kAdvisory, 100, 0, {0, 0, 0, 0, 0, 0x01}),
      Attr(5, kPreFail, 100, 36, {0xFF, 0, 0, 0, 0, 0}),  // a damaged table's second 5
  };
  const THealth health = EvaluateHealth(list, log, {});
  EXPECT_EQ(health.counters.reallocated, 0x0210u);
  EXPECT_EQ(health.counters.pending, 3u);
  EXPECT_EQ(health.counters.uncorrectable, 0x010000000000u);
  EXPECT_EQ(health.counters.media_errors, (Counter128{7, 1}));

  // Attribute 194 carries a raw value but feeds none of the counters, and there is no log, so the
  // result must equal a default-constructed set.
  const THealth none = EvaluateHealth({Attr(194, 0x22, 100, 0, {38})}, {}, {});
  EXPECT_EQ(none.counters, THealthCounters{});
}

// Growth needs a reading on both sides and a higher value now. Pending going from 0 to 1 counts,
// so a zero is a real reading, whereas a default-constructed side reports nothing in either
// direction.
TEST(Health, GrowthTable) {
  const THealthCounters base{5, 0, 0, Counter128{2, 0}};
  struct Growth {
    const char* name;
    THealthCounters before;
    THealthCounters now;
    std::vector<THealthCounter> grown;
  };
  const Growth cases[] = {
      {"steady", base, base, {}},
      {"reallocated grows", base, {6, 0, 0, Counter128{2, 0}}, {THealthCounter::Reallocated}},
      {"pending and uncorrectable grow",
       base,
       {5, 1, 2, Counter128{2, 0}},
       {THealthCounter::Pending, THealthCounter::Uncorrectable}},
      {"pending falls back (a sector was remapped)", {5, 3, 0, {}}, {5, 0, 0, {}}, {}},
      {"media errors grow in the high word",
       base,
       {5, 0, 0, Counter128{0, 1}},
       {THealthCounter::MediaErrors}},
      {"first reading is not growth", {}, base, {}},
      {"a count the drive stopped giving is not growth", base, {}, {}},
  };
  for (const Growth& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GrownCounters(c.before, c.now), c.grown);
  }
}

// Whole strings are compared, so a change of wording or number format shows up here. The warning
// byte prints as two upper-case hex digits, hence 0x0C rather than 0xC.
TEST(Health, EveryReasonReadsInEnglishForTheTool) {
  EXPECT_EQ(DescribeReason({Kind::DriveVerdict}), "the drive reports that it is failing");
  EXPECT_EQ(DescribeReason({Kind::PreFailure, 5, 1, 36}),
            "pre-failure attribute 5 at 1, at or below its threshold 36");
  EXPECT_EQ(DescribeReason({Kind::NvmeWarning, 0, 0x0C, 0}), "NVMe critical warning 0x0C");
  EXPECT_EQ(DescribeReason({Kind::NvmeSpare, 0, 9, 10}),
            "NVMe available spare 9 % below its threshold 10 %");
  EXPECT_EQ(DescribeReason({Kind::NvmeWornOut, 0, 120, 100}),
            "NVMe percentage used 120 %: rated life reached");
}

}  // namespace
