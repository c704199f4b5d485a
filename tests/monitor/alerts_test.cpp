// The warnings over scripted sequences of refreshes: which refresh raises which notification,
// what it says, and what the tip carries meanwhile.
#include "monitor/alerts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "os/codepage.h"

namespace {

using Kind = THealthReason::Kind;

// One refresh of a script: the shown temperature (none: no reading) and the health judgement.
struct Step {
  // Passed to Refresh as it is. An empty value must leave the heat state alone: 72, none, 72
  // raises one notification, not two.
  std::optional<float> shown;
  // Empty when nothing could be judged, which differs from Good: Good ends a failing spell, while
  // an empty value keeps it.
  std::optional<THealth> health;
};

// With the default argument the counters carry no counts, so such a refresh can neither raise a
// worsening nor replace the counts seen before it.
THealth Good(THealthCounters counters = {}) {
  return {THealthVerdict::Good, {}, counters};
}

// Gives the verdict and its reasons together. The reasons matter for the texts only; whether a
// notification is raised depends on entering the failing state, not on which reasons are listed.
THealth Failing(std::vector<THealthReason> reasons, THealthCounters counters = {}) {
  return {THealthVerdict::Failing, std::move(reasons), counters};
}

// Per refresh, the kinds of notification raised, as letters: H hot, F failing, W worsening.
std::vector<std::string> Script(const std::vector<Step>& steps, TAlertSettings switches = {}) {
  // A new object for each script, so no table row inherits the hot or failing state, or the last
  // counts, of the row before it.
  TAlerts alerts;
  // Set before the first refresh, so the switches hold for the whole script. The default settings
  // must have both kinds of warning on, since the tables below rely on them for H, F and W alike.
  alerts.SetSwitches(switches);
  std::vector<std::string> raised;
  for (const Step& step : steps) {
    std::string letters;
    // The letters keep the order in which Refresh returns the notifications, so an expected "HF"
    // also pins that the heat comes first.
    for (const TAlert& alert : alerts.Refresh(step.shown, step.health)) {
      // Whatever is neither Hot nor Failing reads as W; a further kind would need its own letter
      // here, or it would pass for a worsening.
      letters += alert.Kind == TAlertKind::Hot       ? "H"
                 : alert.Kind == TAlertKind::Failing ? "F"
                                                     : "W";
    }
    // Pushed even when empty: a quiet refresh takes its place as "", which keeps the result in
    // step with the script.
    raised.push_back(letters);
  }
  return raised;
}

// Every step is healthy and without counts, so heat is the only thing that can raise a
// notification in these scripts.
std::vector<Step> Temperatures(std::initializer_list<float> values) {
  std::vector<Step> steps;
  for (float t : values)
    steps.push_back({t, Good()});
  return steps;
}

using Raised = std::vector<std::string>;

// The heat state has two bounds. 70 enters it and raises; 71, 69 and 66 stay inside it; 64 is
// below 65 and leaves it, so the next 70 raises again.
TEST(Alerts, HotOnEnteringAndAgainOnlyAfterCoolingBelow65) {
  EXPECT_EQ(Script(Temperatures({69, 70, 71, 69, 66, 64, 70})),
            (Raised{"", "H", "", "", "", "", "H"}));
}

TEST(Alerts, HotTable) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Raised raised;
  };
  // The rows fix both edges: entering at exactly 70, and leaving only strictly below 65. Readings
  // between the two never change the state, whichever side they are reached from.
  const Case cases[] = {
      {"hot at start", Temperatures({75, 75, 75}), {"H", "", ""}},
      {"hovering at the bound nags once",
       Temperatures({70, 69, 70, 69, 70}),
       {"H", "", "", "", ""}},
      {"65 does not re-arm", Temperatures({70, 65, 70}), {"H", "", ""}},
      {"64 re-arms", Temperatures({70, 64, 70}), {"H", "", "H"}},
      {"100 (a limited 255) is hot", Temperatures({100}), {"H"}},
      {"no reading keeps the state",
       {{72, Good()}, {std::nullopt, std::nullopt}, {72, Good()}},
       {"H", "", ""}},
      {"cool all along", Temperatures({29, 30, 64, 69}), {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Script(c.steps), c.raised);
  }
}

TEST(Alerts, HealthTable) {
  // For a PreFailure reason the numbers are the attribute, its value and its threshold: attribute
  // 5 stands at 30 against 36, as the text test further down spells out.
  const THealthReason attribute{Kind::PreFailure, 5, 30, 36};
  const THealthReason verdict{Kind::DriveVerdict};
  // For an NvmeWarning the middle number holds the warning bits; the other two stay zero.
  const THealthReason nvme{Kind::NvmeWarning, 0, 0x04, 0};
  // Zeros that are present, unlike the empty counters of Good(). They give the later sets
  // something to grow from, so 0 to 2 counts as a worsening.
  const THealthCounters base{0, 0, 0, platform::nvme::Counter128{0, 0}};
  // Each set from here on keeps the growth of the one before and adds to one counter, so every W
  // in the growing script has a single cause.
  const THealthCounters more_reallocated{2, 0, 0, platform::nvme::Counter128{0, 0}};
  const THealthCounters more_pending{2, 1, 0, platform::nvme::Counter128{0, 0}};
  const THealthCounters more_media{2, 1, 0, platform::nvme::Counter128{3, 0}};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Raised raised;
  };
  // Failing is raised on entering the state, so it needs a Good in between to be raised again. A
  // worsening has no such state: it compares the counts with the last known ones, and can
  // therefore come while failing goes on, as in the last row.
  const Case cases[] = {
      {"healthy", {{40, Good()}, {40, Good()}}, {"", ""}},
      {"failing once while it lasts",
       {{40, Good()}, {40, Failing({attribute})}, {40, Failing({attribute})}},
       {"", "F", ""}},
      {"failing from the start", {{40, Failing({verdict})}, {40, Failing({verdict})}}, {"F", ""}},
      {"verdict off then on again raises again",
       {{40, Failing({verdict})}, {40, Good()}, {40, Failing({verdict})}},
       {"F", "", "F"}},
      {"another reason while failing raises nothing",
       {{40, Failing({verdict})}, {40, Failing({verdict, nvme})}},
       {"F", ""}},
      {"NVMe warning bits", {{40, Good()}, {40, Failing({nvme})}}, {"", "F"}},
      {"no reading keeps failing quiet",
       {{40, Failing({nvme})}, {std::nullopt, std::nullopt}, {40, Failing({nvme})}},
       {"F", "", ""}},
      {"steady counts", {{40, Good(base)}, {40, Good(base)}, {40, Good(base)}}, {"", "", ""}},
      {"growing counts raise each time they grow",
       {{40, Good(base)},
        {40, Good(more_reallocated)},
        {40, Good(more_reallocated)},
        {40, Good(more_pending)},
        {40, Good(more_media)}},
       {"", "W", "", "W", "W"}},
      {"a refresh without counts keeps the last ones",
       {{40, Good(base)}, {40, Good()}, {40, Good(more_reallocated)}},
       {"", "", "W"}},
      {"hot and failing together, hot first",
       {{72, Failing({attribute}, base)}, {72, Failing({attribute}, more_reallocated)}},
       {"HF", "W"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Script(c.steps), c.raised);
  }
}

TEST(Alerts, SwitchesTable) {
  const THealthReason verdict{Kind::DriveVerdict};
  // The second step both turns failing and moves the first counter from 1 to 2. The 60 then cools
  // the disk below 65, so that the last 72 can raise the heat again.
  const std::vector<Step> steps = {{72, Good({1, 0, 0, {}})},
                                   {72, Failing({verdict}, {2, 0, 0, {}})},
                                   {60, Good()},
                                   {72, Good()}};
  // The first switch governs H, the second governs F and W together. With both on, the second
  // refresh gives "FW", failing ahead of worsening.
  EXPECT_EQ(Script(steps, {true, true}), (Raised{"H", "FW", "", "H"}));
  EXPECT_EQ(Script(steps, {false, true}), (Raised{"", "FW", "", ""}));
  EXPECT_EQ(Script(steps, {true, false}), (Raised{"H", "", "", "H"}));
  EXPECT_EQ(Script(steps, {false, false}), (Raised{"", "", "", ""}));
}

TEST(Alerts, TheTipCarriesANoteWhileFailing) {
  TAlerts alerts;
  // The note begins with a space, so it can be put straight after a tip. It is in code page 932,
  // as the tip is.
  const std::string note = platform::Cp932ToUtf8(" \x8C\xCC\x8F\xE1\x82\xCC\x92\x9B\x8C\xF3");
  // Ties the escaped bytes to readable text, so the comparisons below rest on a checked value.
  EXPECT_EQ(note, " 故障の兆候");
  // Judge is called directly, because the note depends on the health alone and needs no
  // temperature.
  alerts.Judge(Good());
  EXPECT_EQ(alerts.TipNote(), "");
  alerts.Judge(Failing({{Kind::DriveVerdict}}));
  EXPECT_EQ(platform::Cp932ToUtf8(alerts.TipNote()), note);
  alerts.Judge(std::nullopt);
  EXPECT_EQ(platform::Cp932ToUtf8(alerts.TipNote()), note) << "unknown is not healed";
  alerts.Judge(Good());
  EXPECT_EQ(alerts.TipNote(), "");

  TAlerts quiet;
  quiet.SetSwitches({true, false});
  quiet.Judge(Failing({{Kind::DriveVerdict}}));
  EXPECT_EQ(quiet.TipNote(), "") << "health warnings off: the tip stays as it was";
}

TEST(Alerts, TheTextsSayWhatHappened) {
  TAlerts alerts;
  // These are the first counts seen, so the 4 is only a starting point: two notifications come,
  // heat and failing, and no worsening.
  auto raised = alerts.Refresh(73, Failing({{Kind::PreFailure, 5, 30, 36}}, {4, 0, 0, {}}));
  // Fatal on purpose, since the lines below index the result.
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(platform::Cp932ToUtf8(raised[0].Title), "ディスクが高温です");
  EXPECT_EQ(platform::Cp932ToUtf8(raised[0].Text), "ディスクの温度が 73℃ になりました。");
  EXPECT_EQ(platform::Cp932ToUtf8(raised[1].Title), "ディスクに故障の兆候があります");
  EXPECT_EQ(platform::Cp932ToUtf8(raised[1].Text),
            "属性 5 の値 30 がしきい値 36 以下です。早めにバックアップしてください。");

  // Still failing, so that is not raised again, and 60 is not hot. The counts went from 4 to 9 and
  // from 0 to 2, which gives one notification with a sentence for each; the third counter did not
  // move and is not mentioned.
  raised = alerts.Refresh(60, Failing({{Kind::PreFailure, 5, 30, 36}}, {9, 2, 0, {}}));
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(raised[0].Title), "ディスクの不良セクタが増えています");
  EXPECT_EQ(platform::Cp932ToUtf8(raised[0].Text),
            "代替処理済みセクタが 4 から 9 に増えました。"
            "代替待ちセクタが 0 から 2 に増えました。早めにバックアップしてください。");
}

TEST(Alerts, EachReasonReadsInJapanese) {
  struct Case {
    THealthReason reason;
    const char* text;
  };
  // Each kind uses the numbers differently: DriveVerdict none, NvmeWarning its bits in two
  // hexadecimal digits (5 reads 0x05), the spare and wear kinds as percentages.
  const Case cases[] = {
      {{Kind::DriveVerdict}, "ディスク自身が故障を予告しています。"},
      {{Kind::PreFailure, 197, 1, 2}, "属性 197 の値 1 がしきい値 2 以下です。"},
      {{Kind::NvmeWarning, 0, 0x05, 0}, "NVMe の重大な警告 0x05 が出ています。"},
      {{Kind::NvmeSpare, 0, 4, 10}, "予備領域 4% がしきい値 10% を下回りました。"},
      {{Kind::NvmeWornOut, 0, 104, 100}, "使用率が 104% に達しました。"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::Cp932ToUtf8(AlertReasonText(c.reason)), c.text);
}

TEST(Alerts, RefreshHealthIsNoneOnlyWhenNothingWasRead) {
  // No attributes and a default report: nothing to judge, hence no value rather than Good.
  EXPECT_FALSE(RefreshHealth({}, {}).has_value());
  platform::AnswerReport failing;
  // The drive's own flag is enough for a judgement, even with an empty attribute list.
  failing.failing = true;
  ASSERT_TRUE(RefreshHealth({}, failing).has_value());
  EXPECT_EQ(RefreshHealth({}, failing)->verdict, THealthVerdict::Failing);
  // One harmless attribute counts as something read, so the same default report now gives Good.
  const TZibSmartArray list = {{194, 0x22, 100, 100, 0, {38}}};
  ASSERT_TRUE(RefreshHealth(list, {}).has_value());
  EXPECT_EQ(RefreshHealth(list, {})->verdict, THealthVerdict::Good);
}

}  // namespace
