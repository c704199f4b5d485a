// The display over scripted answer sequences: each step is what one refresh got, and each row
// says what the tray tip (code page 932 bytes, read back through the system's converter),
// the gauge and the tray picture are after it.
#include "monitor/reading_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "os/codepage.h"
#include "smart/drive_temperature.h"

namespace {

using platform::NoReading;
using std::chrono::minutes;
using std::chrono::seconds;

// The application icon: no reading has come yet.
constexpr std::optional<TemperatureClass> kAppIcon = std::nullopt;

// One refresh and the display expected after it. The state isn't listed, since it shows only
// through what the later steps display.
struct Step {
  RefreshOutcome got;
  // The hour and minute at which the refresh happens, given by the script so that the "asleep
  // since" texts are exact.
  ClockTime at;
  std::string tip_utf8;        // what the user reads
  // Differs from the length of the UTF-8 text: "41℃" is four bytes here, two digits and one
  // double-byte character.
  std::size_t tip_bytes;       // its length in code page 932
  std::optional<float> gauge;  // written this refresh; nullopt: left as it was
  std::optional<TemperatureClass> picture;
  // False for a missing reading and also for a cached one that is too old, even though the latter
  // still has a temperature and writes the gauge.
  bool current;
};

// The steps of a sequence share one state, so their order is part of the case.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Sets no age, so the reading counts as taken now.
RefreshOutcome Fresh(std::uint8_t celsius) {
  RefreshOutcome got;
  got.celsius = celsius;
  return got;
}
// A temperature that was measured earlier, by the given age.
RefreshOutcome Cached(std::uint8_t celsius, seconds age) {
  RefreshOutcome got = Fresh(celsius);
  got.age = age;
  return got;
}
// Leaves the temperature empty, which is what makes it a failed refresh. The module flag changes
// the wording only for missing rights with no earlier temperature to show.
RefreshOutcome None(NoReading why, bool module = false) {
  RefreshOutcome got;
  got.why = why;
  got.sensor_module_would_help = module;
  return got;
}

TEST(ReadingState, ScriptedSequences) {
  const ClockTime t0{13, 5};
  const ClockTime t1{13, 6};
  const ClockTime t2{14, 0};
  // The time of falling asleep is taken from the first refresh that finds the drive asleep and
  // kept until a reading comes: 13:06 still stands at 14:00, while the drive that woke at 9:02 is
  // asleep anew from 10:30. A cached value is current up to and including 20 minutes; one second
  // more makes it old, shown as 20 whole minutes. 119 minutes still reads in minutes, while 185
  // reads as 3 hours, rounded down.
  const Sequence sequences[] = {
      {"fresh", {{Fresh(41), t0, "41℃", 4, 41.0f, TemperatureClass::Normal, true}}},
      {"asleep after fresh: the last temperature, asleep since the first refresh that saw it",
       {{Fresh(41), t0, "41℃", 4, 41.0f, TemperatureClass::Normal, true},
        {None(NoReading::kAsleep), t1, "41℃ (待機中 13:06から)", 23, std::nullopt,
         TemperatureClass::Normal, false},
        {None(NoReading::kAsleep), t2, "41℃ (待機中 13:06から)", 23, std::nullopt,
         TemperatureClass::Normal, false},
        {Fresh(39), {14, 1}, "39℃", 4, 39.0f, TemperatureClass::Normal, true}}},
      {"asleep from the start, then awake, then asleep again from a new time",
       {{None(NoReading::kAsleep),
         {9, 0},
         "Varnok: ディスクは待機中です (9:00から)",
         39,
         std::nullopt,
         kAppIcon,
         false},
        {None(NoReading::kAsleep),
         {9, 1},
         "Varnok: ディスクは待機中です (9:00から)",
         39,
         std::nullopt,
         kAppIcon,
         false},
        {Fresh(29), {9, 2}, "29℃", 4, 29.0f, TemperatureClass::Cool, true},
        {None(NoReading::kAsleep),
         {10, 30},
         "29℃ (待機中 10:30から)",
         23,
         std::nullopt,
         TemperatureClass::Cool,
         false}}},
      {"gone and back",
       {{Fresh(41), t0, "41℃", 4, 41.0f, TemperatureClass::Normal, true},
        {None(NoReading::kGone), t1, "41℃ (ディスクが見つかりません)", 31, std::nullopt,
         TemperatureClass::Normal, false},
        {Fresh(42), t2, "42℃", 4, 42.0f, TemperatureClass::Normal, true}}},
      {"gone from the start",
       {{None(NoReading::kGone), t0, "Varnok: ディスクが見つかりません", 32, std::nullopt, kAppIcon,
         false}}},
      {"refused by policy",
       {{None(NoReading::kBlocked), t0, "Varnok: アクセスが拒否されました (システムの設定)", 49,
         std::nullopt, kAppIcon, false},
        {Fresh(75), t1, "75℃", 4, 75.0f, TemperatureClass::Hot, true},
        {None(NoReading::kBlocked), t2, "75℃ (アクセスが拒否されました)", 31, std::nullopt,
         TemperatureClass::Hot, false}}},
      {"no rights, with and without a sensor module to suggest",
       {{None(NoReading::kNoRights), t0, "Varnok: 権限がありません (管理者権限が必要です)", 47,
         std::nullopt, kAppIcon, false},
        {None(NoReading::kNoRights, true), t1,
         "Varnok: 権限がありません (管理者権限かdrivetempが必要)", 54, std::nullopt, kAppIcon,
         false},
        {Fresh(33), t2, "33℃", 4, 33.0f, TemperatureClass::Normal, true},
        {None(NoReading::kNoRights, true), t2, "33℃ (権限がありません)", 23, std::nullopt,
         TemperatureClass::Normal, false}}},
      {"answered nothing, no temperature attribute",
       {{None(NoReading::kSilent), t0, "Varnok: ディスクが応答しません", 30, std::nullopt, kAppIcon,
         false},
        {None(NoReading::kNoTemperature), t0, "Varnok: ディスクが温度を報告しません", 36,
         std::nullopt, kAppIcon, false},
        {Fresh(100), t1, "100℃", 5, 100.0f, TemperatureClass::Hot, true},
        {None(NoReading::kSilent), t2, "100℃ (応答なし)", 16, std::nullopt, TemperatureClass::Hot,
         false},
        {None(NoReading::kNoTemperature), t2, "100℃ (温度の項目なし)", 22, std::nullopt,
         TemperatureClass::Hot, false}}},
      {"cached reading: up to 20 minutes current, older says how old",
       {{Cached(38, minutes(20)), t0, "38℃", 4, 38.0f, TemperatureClass::Normal, true},
        {Cached(38, minutes(20) + seconds(1)), t1, "38℃ (20分前の値)", 17, 38.0f,
         TemperatureClass::Normal, false},
        {Cached(37, minutes(119)), t1, "37℃ (119分前の値)", 18, 37.0f, TemperatureClass::Normal,
         false},
        {Cached(37, minutes(185)), t2, "37℃ (3時間前の値)", 18, 37.0f, TemperatureClass::Normal,
         false},
        {None(NoReading::kAsleep), t2, "37℃ (待機中 14:00から)", 23, std::nullopt,
         TemperatureClass::Normal, false}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // Empty at the start of each sequence: no last temperature and no time of falling asleep.
    ReadingState state;
    int n = 0;
    for (const Step& step : sequence.steps) {
      // Adds the step's number to a failure message, counted from 0.
      SCOPED_TRACE(n++);
      // NextReading returns the new state beside the display, so the test has to carry it on
      // itself.
      const ReadingStep next = NextReading(state, step.got, step.at, "Varnok");
      EXPECT_EQ(platform::Cp932ToUtf8(next.display.tip), step.tip_utf8);
      // The byte count is checked apart from the text, because the shell's limit applies to these
      // bytes and not to the UTF-8 the test compares.
      EXPECT_EQ(next.display.tip.size(), step.tip_bytes);
      EXPECT_LE(next.display.tip.size(), kTipLimit);
      EXPECT_EQ(next.display.gauge, step.gauge);
      // The picture keeps the class of the last temperature when no reading comes; that the value
      // is old shows in the grey alone.
      EXPECT_EQ(next.display.picture, step.picture);
      EXPECT_EQ(next.display.current, step.current);
      EXPECT_EQ(next.display.greyed, !step.current);
      // Without this each step would look like the first refresh, and no earlier temperature could
      // appear.
      state = next.state;
    }
  }
}

TEST(ReadingState, TheTipNeverPassesTheShellsLimitNorSplitsACharacter) {
  const ReadingState none;
  // A long title: the reason is cut at a whole character.
  const std::string title(50, 'V');
  // The title and ": " take 52 bytes, which leaves 11. Five double-byte characters fill 10 of
  // them, giving 62; a sixth would make 64, so the last byte stays unused.
  const ReadingStep step = NextReading(none, None(NoReading::kNoRights, true), {23, 59}, title);
  EXPECT_EQ(step.display.tip.size(), 62u) << "a two-byte character would pass 63";
  EXPECT_EQ(platform::Cp932ToUtf8(step.display.tip), title + ": 権限があり");
  // The longest note beside the widest temperature.
  ReadingState hot;
  // 100 is the highest value shown, so it is the only one with three digits.
  hot.last = 100;
  // Covers every reason for a missing reading, at a time with the full five characters.
  for (const NoReading why : {NoReading::kAsleep, NoReading::kGone, NoReading::kNoRights,
                              NoReading::kBlocked, NoReading::kSilent, NoReading::kNoTemperature}) {
    const ReadingStep s = NextReading(hot, None(why, true), {23, 59}, "Varnok");
    EXPECT_LE(s.display.tip.size(), kTipLimit);
    // 0xEF is the first byte of the replacement character in UTF-8, which the converter would put
    // where a pair had been cut in half.
    EXPECT_EQ(platform::Cp932ToUtf8(s.display.tip).find('\xEF'), std::string::npos)
        << "no replacement character: every byte pair is a whole character";
  }
}

// What the refresh takes from a read: the shown temperature, or the reason.
struct OutcomeCase {
  const char* name;
  // What the drive's table held; empty when it gave none.
  TZibSmartArray list;
  platform::AnswerReport report;
  // Empty when no temperature is expected; then the reason below must say why.
  std::optional<std::uint8_t> celsius;
  NoReading why;
};

// Only the id and the first raw byte vary, as the temperature is taken from these two. The other
// fields are fixed filler.
TSmartAttribute Attribute(std::uint8_t id, std::uint8_t raw0) {
  return {id, 0x22, 100, 100, 0, {raw0, 0, 0, 0, 0, 0}};
}

TEST(ReadingState, OutcomeOfARead) {
  platform::AnswerReport asleep;
  // With an empty list the outcome takes its reason from the report.
  asleep.why = NoReading::kAsleep;
  platform::AnswerReport table;
  // Says that a table did arrive. A list without 194 or 190 then means that the drive reports no
  // temperature, not that it was silent.
  table.source = platform::AnswerSource::kAtaSmart;
  const OutcomeCase cases[] = {
      {"raw byte 120 shows as 100", {Attribute(194, 120)}, table, 100, NoReading::kNone},
      {"two 194s: the last",
       {Attribute(194, 40), Attribute(1, 0), Attribute(194, 75)},
       table,
       75,
       NoReading::kNone},
      {"190 only", {Attribute(9, 1), Attribute(190, 36)}, table, 36, NoReading::kNone},
      {"194 beats an earlier 190",
       {Attribute(190, 80), Attribute(194, 33)},
       table,
       33,
       NoReading::kNone},
      {"asleep", {}, asleep, std::nullopt, NoReading::kAsleep},
      {"a table without either",
       {Attribute(189, 38)},
       table,
       std::nullopt,
       NoReading::kNoTemperature},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One outcome for a whole read: of two 194s, 40 and then 75, only the last is kept, and a 190
    // counts only where there is no 194.
    const RefreshOutcome outcome = OutcomeOf(c.list, c.report);
    EXPECT_EQ(outcome.celsius, c.celsius);
    EXPECT_EQ(outcome.why, c.why);
  }
}

TEST(ReadingState, AGreyedPictureKeepsItsShapeAndLosesItsColour) {
  // Pixels are alpha, red, green, blue from the top byte down: an opaque one, a fully transparent
  // one and a half transparent one.
  platform::ArgbImage picture{3, 1, {0xFF00FF00u, 0x00000000u, 0x80FF0000u}};
  const platform::ArgbImage grey = GreyedPicture(picture);
  ASSERT_EQ(grey.width, 3);
  ASSERT_EQ(grey.height, 1);
  // Lime (0, 255, 0): 128 + 587 * 255 / 2000 = 202; red (255, 0, 0): 128 + 299 * 255 / 2000 = 166.
  EXPECT_EQ(grey.pixels, (std::vector<std::uint32_t>{0xFFCACACAu, 0x00808080u, 0x80A6A6A6u}));
}

}  // namespace
