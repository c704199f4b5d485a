/*
 * Turns each refresh's health judgement and temperature into the balloon notifications due, firing
 * on changes rather than on states that merely persist. RefreshHealth builds the judgement, Judge
 * compares it with what earlier refreshes left and queues texts, and Take adds a hot warning and
 * hands over the queue. Judge has to run before TipNote and Take, since both read what it just
 * stored. When a caller skips Take, the queued texts wait for a later call. The texts are joined
 * from code page 932 fragments whose spaces are part of the sentence.
 */
#include "monitor/alerts.h"

#include <cstdio>

namespace {

// ディスクが高温です
constexpr char kHotTitle[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xAA\x8D\x82\x89\xB7\x82\xC5\x82\xB7";
// ディスクの温度が
constexpr char kHotHead[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCC\x89\xB7\x93x\x82\xAA ";
// ℃ になりました。
constexpr char kHotTail[] =
    "\x81\x8E \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
// ディスクに故障の兆候があります
constexpr char kFailingTitle[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xC9\x8C\xCC\x8F\xE1\x82\xCC\x92\x9B\x8C\xF3\x82\xAA\x82\xA0\x82\xE8\x82\xDC"
    "\x82\xB7";
// 早めにバックアップしてください。
constexpr char kBackup[] =
    "\x91\x81\x82\xDF\x82\xC9\x83o\x83"
    "b\x83N\x83"
    "A\x83"
    "b\x83v\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
// ディスク自身が故障を予告しています。
constexpr char kVerdict[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x8E\xA9\x90g\x82\xAA\x8C\xCC\x8F\xE1\x82\xF0\x97\x5C\x8D\x90\x82\xB5\x82\xC4\x82"
    "\xA2\x82\xDC\x82\xB7\x81"
    "B";
// 属性
constexpr char kAttributeHead[] = "\x91\xAE\x90\xAB ";
//  の値
constexpr char kAttributeValue[] = " \x82\xCC\x92l ";
//  がしきい値
constexpr char kAttributeLimit[] = " \x82\xAA\x82\xB5\x82\xAB\x82\xA2\x92l ";
//  以下です。
constexpr char kAttributeTail[] =
    " \x88\xC8\x89\xBA\x82\xC5\x82\xB7\x81"
    "B";
// NVMe の重大な警告
constexpr char kNvmeWarningHead[] =
    "NVMe \x82\xCC\x8F"
    "d\x91\xE5\x82\xC8\x8Cx\x8D\x90 ";
//  が出ています。
constexpr char kNvmeWarningTail[] =
    " \x82\xAA\x8Fo\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B";
// 予備領域
constexpr char kSpareHead[] = "\x97\x5C\x94\xF5\x97\xCC\x88\xE6 ";
// % がしきい値
constexpr char kSpareLimit[] = "% \x82\xAA\x82\xB5\x82\xAB\x82\xA2\x92l ";
// % を下回りました。
constexpr char kSpareTail[] =
    "% \x82\xF0\x89\xBA\x89\xF1\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
// 使用率が
constexpr char kWornHead[] = "\x8Eg\x97p\x97\xA6\x82\xAA ";
// % に達しました。
constexpr char kWornTail[] =
    "% \x82\xC9\x92"
    "B\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
// ディスクの不良セクタが増えています
constexpr char kGrowTitle[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCC\x95s\x97\xC7\x83Z\x83N\x83^"
    "\x82\xAA\x91\x9D\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// 代替処理済みセクタ
constexpr char kReallocated[] = "\x91\xE3\x91\xD6\x8F\x88\x97\x9D\x8D\xCF\x82\xDD\x83Z\x83N\x83^";
// 代替待ちセクタ
constexpr char kPending[] = "\x91\xE3\x91\xD6\x91\xD2\x82\xBF\x83Z\x83N\x83^";
// 回復不能セクタ
constexpr char kUncorrectable[] = "\x89\xF1\x95\x9C\x95s\x94\x5C\x83Z\x83N\x83^";
// メディアエラー
constexpr char kMediaErrors[] =
    "\x83\x81\x83"
    "f\x83"
    "B\x83"
    "A\x83G\x83\x89\x81[";
// が
constexpr char kGrowFrom[] = "\x82\xAA ";
//  から
constexpr char kGrowTo[] = " \x82\xA9\x82\xE7 ";
//  に増えました。
constexpr char kGrowTail[] =
    " \x82\xC9\x91\x9D\x82\xA6\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";
//  故障の兆候
constexpr char kTipNote[] = " \x8C\xCC\x8F\xE1\x82\xCC\x92\x9B\x8C\xF3";

// Four characters and the terminator fit the buffer for any byte: 4 gives "0x04", 255 gives
// "0xFF".
std::string Hex(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned{value});
  return text;
}

// An absent count reads as 0 in the sentence. The overload below does the same for the 128-bit
// media error count, which std::to_string cannot take.
std::string CountText(const std::optional<std::uint64_t>& count) {
  return std::to_string(count.value_or(0));
}

std::string CountText(const std::optional<platform::nvme::Counter128>& count) {
  return platform::nvme::ToDecimal(count.value_or(platform::nvme::Counter128{}));
}

// Names one counter with its old and new value, so before must still hold the counts from ahead of
// this refresh.
std::string GrowthText(THealthCounter counter, const THealthCounters& before,
                       const THealthCounters& now) {
  const auto sentence = [](const char* name, const std::string& from, const std::string& to) {
    return std::string(name) + kGrowFrom + from + kGrowTo + to + kGrowTail;
  };
  switch (counter) {
    case THealthCounter::Reallocated:
      return sentence(kReallocated, CountText(before.reallocated), CountText(now.reallocated));
    case THealthCounter::Pending:
      return sentence(kPending, CountText(before.pending), CountText(now.pending));
    case THealthCounter::Uncorrectable:
      return sentence(kUncorrectable, CountText(before.uncorrectable),
                      CountText(now.uncorrectable));
    case THealthCounter::MediaErrors:
      return sentence(kMediaErrors, CountText(before.media_errors), CountText(now.media_errors));
  }
  // Reached only by a value outside the cases above; it adds nothing to the text.
  return {};
}

// A count the drive did not give this time keeps its last known value, so a refresh answered
// from a sensor alone does not lose what the next full answer is compared with.
template <typename T>
void Keep(std::optional<T>& known, const std::optional<T>& now) {
  if (now)
    known = now;
}

}  // namespace

std::string AlertReasonText(const THealthReason& reason) {
  switch (reason.kind) {
    case THealthReason::Kind::DriveVerdict:
      return kVerdict;
    case THealthReason::Kind::PreFailure:
      // With id 5, value 30 and limit 36 the sentence says that attribute 5's value 30 is at or
      // below the threshold 36.
      return kAttributeHead + std::to_string(reason.id) + kAttributeValue +
             std::to_string(reason.value) + kAttributeLimit + std::to_string(reason.limit) +
             kAttributeTail;
    case THealthReason::Kind::NvmeWarning:
      return kNvmeWarningHead + Hex(reason.value) + kNvmeWarningTail;
    case THealthReason::Kind::NvmeSpare:
      return kSpareHead + std::to_string(reason.value) + kSpareLimit +
             std::to_string(reason.limit) + kSpareTail;
    case THealthReason::Kind::NvmeWornOut:
      return kWornHead + std::to_string(reason.value) + kWornTail;
  }
  return {};
}

void TAlerts::Judge(const std::optional<THealth>& health) {
  // Returning here leaves failing_, the known counts and the queue as they were.
  if (!health)
    return;
  const bool failing = health->verdict == THealthVerdict::Failing;
  // Only the step from not failing to failing queues a warning: failing, failing, fine, failing
  // gives two, at the first and the fourth judgement.
  if (failing && !failing_ && switches_.Health) {
    std::string text;
    for (const THealthReason& reason : health->reasons)
      text += AlertReasonText(reason);
    pending_.push_back({TAlertKind::Failing, kFailingTitle, text + kBackup});
  }
  // Stored even with the switch off, so turning it on while the disk is already failing raises no
  // late balloon, though TipNote shows its note at once.
  failing_ = failing;

  const std::vector<THealthCounter> grown = GrownCounters(counters_, health->counters);
  if (!grown.empty() && switches_.Health) {
    std::string text;
    for (const THealthCounter counter : grown)
      text += GrowthText(counter, counters_, health->counters);
    pending_.push_back({TAlertKind::Worsening, kGrowTitle, text + kBackup});
  }
  // Must follow the comparison and the texts, which need the old counts. If 8 was known and 10
  // arrives, the text says 8 to 10 and the next refresh compares with 10. This also runs with the
  // switch off, so growth seen then is not announced later.
  Keep(counters_.reallocated, health->counters.reallocated);
  Keep(counters_.pending, health->counters.pending);
  Keep(counters_.uncorrectable, health->counters.uncorrectable);
  Keep(counters_.media_errors, health->counters.media_errors);
}

std::string TAlerts::TipNote() const {
  // The note starts with a space because the caller appends it straight to the temperature tip.
  return failing_ && switches_.Health ? kTipNote : "";
}

std::vector<TAlert> TAlerts::Take(std::optional<float> shown) {
  std::vector<TAlert> alerts;
  if (shown) {
    // Readings of 71, 68, 72, 64, 70 warn at 71 and at the last 70: 68 does not re-arm, so 72
    // stays quiet, and 64 does. Without a shown temperature the arming stays unchanged.
    if (*shown >= kHotAlertFrom && hot_armed_) {
      // Disarmed before the switch is looked at, so a disk that got hot while the warning was off
      // must first cool below the lower bound.
      hot_armed_ = false;
      if (switches_.Hot) {
        alerts.push_back({TAlertKind::Hot, kHotTitle,
                          kHotHead + std::to_string(static_cast<int>(*shown)) + kHotTail});
      }
    } else if (*shown < kHotAlertRearmBelow) {
      hot_armed_ = true;
    }
  }
  // The hot warning comes first, then the queue in the order Judge filled it; clearing it keeps a
  // text from being shown twice.
  alerts.insert(alerts.end(), pending_.begin(), pending_.end());
  pending_.clear();
  return alerts;
}

std::optional<THealth> RefreshHealth(const TZibSmartArray& list,
                                     const platform::AnswerReport& answer) {
  // An empty list alone is not silence: the report's health or failing entry is enough for a
  // judgement.
  if (list.empty() && !answer.health && !answer.failing)
    return std::nullopt;
  return EvaluateHealth(list, answer.health, answer.failing);
}
