#include "monitor/reading_state.h"

#include <ctime>

#include "smart/drive_temperature.h"

namespace {

using platform::NoReading;

// The texts, as code page 932 bytes (the tip's form on the wire); each line above shows one.
// ℃
constexpr std::string_view kDegree = "\x81\x8E";
// 待機中 and a space
constexpr std::string_view kAsleepNote = "\x91\xD2\x8B\x40\x92\x86 ";
// から
constexpr std::string_view kSince = "\x82\xA9\x82\xE7";
// ディスクが見つかりません
constexpr std::string_view kGoneNote =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82"
    "\xF1";
// 権限がありません
constexpr std::string_view kNoRightsNote =
    "\x8C\xA0\x8C\xC0\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// アクセスが拒否されました
constexpr std::string_view kBlockedNote =
    "\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82"
    "\xBD";
// 応答なし
constexpr std::string_view kSilentNote = "\x89\x9E\x93\x9A\x82\xC8\x82\xB5";
// 温度の項目なし
constexpr std::string_view kNoTemperatureNote =
    "\x89\xB7\x93\x78\x82\xCC\x8D\x80\x96\xDA\x82\xC8\x82\xB5";
// 分前の値
constexpr std::string_view kMinutesAgo = "\x95\xAA\x91\x4F\x82\xCC\x92\x6C";
// 時間前の値
constexpr std::string_view kHoursAgo = "\x8E\x9E\x8A\xD4\x91\x4F\x82\xCC\x92\x6C";
// ディスクは待機中です
constexpr std::string_view kAsleepFirst =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xCD\x91\xD2\x8B\x40\x92\x86\x82\xC5\x82\xB7";
// ディスクが応答しません
constexpr std::string_view kSilentFirst =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x89\x9E\x93\x9A\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
// ディスクが温度を報告しません
constexpr std::string_view kNoTemperatureFirst =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x89\xB7\x93\x78\x82\xF0\x95\xF1\x8D\x90\x82\xB5\x82"
    "\xDC\x82\xB9\x82\xF1";
// 管理者権限が必要です
constexpr std::string_view kNoRightsAdvice =
    "\x8A\xC7\x97\x9D\x8E\xD2\x8C\xA0\x8C\xC0\x82\xAA\x95\x4B\x97\x76\x82\xC5\x82\xB7";
// 管理者権限かdrivetempが必要
constexpr std::string_view kNoRightsOrModuleAdvice =
    "\x8A\xC7\x97\x9D\x8E\xD2\x8C\xA0\x8C\xC0\x82\xA9"
    "drivetemp\x82\xAA\x95\x4B\x97\x76";
// システムの設定
constexpr std::string_view kBlockedAdvice =
    "\x83\x56\x83\x58\x83\x65\x83\x80\x82\xCC\x90\xDD\x92\xE8";

std::string Degrees(std::uint8_t celsius) {
  return std::to_string(celsius) + std::string(kDegree);
}

std::string Clock(ClockTime t) {
  const std::string minute = std::to_string(t.minute);
  return std::to_string(t.hour) + ":" + (minute.size() < 2 ? "0" : "") + minute;
}

std::string Since(ClockTime t) {
  return Clock(t) + std::string(kSince);
}

std::string AgeText(std::chrono::seconds age) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
  // Two hours in minutes still read at a glance; beyond that hours say enough.
  if (minutes < 120) {
    return std::to_string(minutes) + std::string(kMinutesAgo);
  }
  return std::to_string(minutes / 60) + std::string(kHoursAgo);
}

// Beside the last temperature: why it is not current.
std::string Note(NoReading why, const std::optional<ClockTime>& asleep_since) {
  switch (why) {
    case NoReading::kAsleep:
      return std::string(kAsleepNote) + (asleep_since ? Since(*asleep_since) : std::string());
    case NoReading::kGone:
      return std::string(kGoneNote);
    case NoReading::kNoRights:
      return std::string(kNoRightsNote);
    case NoReading::kBlocked:
      return std::string(kBlockedNote);
    case NoReading::kNoTemperature:
      return std::string(kNoTemperatureNote);
    case NoReading::kNone:
    case NoReading::kSilent:
      break;
  }
  return std::string(kSilentNote);
}

// After the title, before any reading: the reason and, where the user can do something, what.
std::string FirstReason(const RefreshOutcome& outcome, const std::optional<ClockTime>& since) {
  switch (outcome.why) {
    case NoReading::kAsleep:
      return std::string(kAsleepFirst) + (since ? " (" + Since(*since) + ")" : std::string());
    case NoReading::kGone:
      return std::string(kGoneNote);
    case NoReading::kNoRights:
      return std::string(kNoRightsNote) + " (" +
             std::string(outcome.sensor_module_would_help ? kNoRightsOrModuleAdvice
                                                          : kNoRightsAdvice) +
             ")";
    case NoReading::kBlocked:
      return std::string(kBlockedNote) + " (" + std::string(kBlockedAdvice) + ")";
    case NoReading::kNoTemperature:
      return std::string(kNoTemperatureFirst);
    case NoReading::kNone:
    case NoReading::kSilent:
      break;
  }
  return std::string(kSilentFirst);
}

bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Cut to the shell's limit without splitting a two-byte character; only a long title needs it.
std::string Fit(std::string tip) {
  if (tip.size() <= kTipLimit) {
    return tip;
  }
  std::size_t end = 0;
  while (end < tip.size()) {
    const std::size_t next = end + (IsLeadByte(static_cast<unsigned char>(tip[end])) ? 2 : 1);
    if (next > kTipLimit) {
      break;
    }
    end = next;
  }
  tip.resize(end);
  return tip;
}

}  // namespace

RefreshOutcome OutcomeOf(const TZibSmartArray& list, const platform::AnswerReport& report) {
  RefreshOutcome outcome;
  if (const std::optional<DriveTemperature> t = DecideTemperature(list)) {
    outcome.celsius = t->shown;
    outcome.age = report.age;
    return outcome;
  }
  outcome.why = report.why == NoReading::kNone ? NoReading::kNoTemperature : report.why;
  outcome.sensor_module_would_help = report.sensor_module_would_help;
  return outcome;
}

ClockTime LocalClockNow() {
  const std::time_t now = std::time(nullptr);
  // The user-interface thread is the only caller, so the shared result of localtime is safe.
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) {
    return {};
  }
  return {local->tm_hour, local->tm_min};
}

platform::ArgbImage GreyedPicture(const platform::ArgbImage& picture) {
  platform::ArgbImage grey = picture;
  for (std::uint32_t& pixel : grey.pixels) {
    const std::uint32_t r = (pixel >> 16) & 0xFFu;
    const std::uint32_t g = (pixel >> 8) & 0xFFu;
    const std::uint32_t b = pixel & 0xFFu;
    // Rec. 601 brightness, raised into the upper half so that even a dark picture stays pale.
    const std::uint32_t level = 128 + (299 * r + 587 * g + 114 * b) / 2000;
    pixel = (pixel & 0xFF000000u) | (level << 16) | (level << 8) | level;
  }
  return grey;
}

ReadingStep NextReading(const ReadingState& previous, const RefreshOutcome& outcome, ClockTime now,
                        std::string_view title) {
  ReadingStep step;
  ReadingDisplay& display = step.display;
  if (outcome.celsius) {
    const std::uint8_t celsius = *outcome.celsius;
    step.state.last = celsius;
    display.gauge = static_cast<float>(celsius);
    if (!outcome.age || *outcome.age <= kReadingOldAfter) {
      display.current = true;
      display.tip = TemperatureTip(static_cast<float>(celsius));
      display.picture = ClassifyTemperature(static_cast<float>(celsius));
      return step;
    }
    // Old although just handed over: the needle shows it, the tip says how old it is and the
    // tray shows its picture grey.
    display.tip = Degrees(celsius) + " (" + AgeText(*outcome.age) + ")";
    display.picture = ClassifyTemperature(static_cast<float>(celsius));
    display.greyed = true;
    return step;
  }
  step.state = previous;
  if (outcome.why == NoReading::kAsleep) {
    if (!previous.asleep_since) {
      step.state.asleep_since = now;
    }
  } else {
    step.state.asleep_since.reset();
  }
  display.greyed = true;
  if (previous.last) {
    display.picture = ClassifyTemperature(static_cast<float>(*previous.last));
    display.tip =
        Fit(Degrees(*previous.last) + " (" + Note(outcome.why, step.state.asleep_since) + ")");
  } else {
    display.tip = Fit(std::string(title) + ": " + FirstReason(outcome, step.state.asleep_since));
  }
  return step;
}
