// The gauge control against the headless backend: limiting, events, repaint requests, and the
// painter handing the layout's shapes to the canvas.
#include "vcl/AnalogMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/gauge/gauge_test_support.h"
#include "tests/support/fakes.h"

namespace {

// Drives a TAnalogMeter on a fake platform and watches it from three sides: the stored value, the
// events it raises and the repaints it requests. The fixture gives each test a configured meter
// whose handlers append their names to one list, so the order of events can be compared as well as
// their number. Tests clear that list and the platform's sync records after the setup steps whose
// effects they don't want to count. The painting tests bypass the platform and hand NativePaint a
// canvas that records each call.
class AnalogMeterTest : public testing::Test {
 protected:
  AnalogMeterTest() {
    meter = new TAnalogMeter(nullptr);
    gauge_test::ConfigureLikeMonitorWindow(*meter);
    meter->Handle();  // a native peer, so that repaint requests are recorded
    meter->onChange = Record("change");
    meter->onRiseAboveHigh = Record("riseAboveHigh");
    meter->onFallBelowHigh = Record("fallBelowHigh");
    meter->onRiseAboveLow = Record("riseAboveLow");
    meter->onFallBelowLow = Record("fallBelowLow");
    // Configuring the meter and creating its peer may have left records of their own; dropping
    // them lets Repaints count from zero in each test.
    platform_.ui.syncs.clear();
  }
  // The meter has no owner to free it, so the fixture must. This runs before the members are
  // destroyed, while platform_ and events still exist.
  ~AnalogMeterTest() override { meter->Free(); }

  // The handler captures the fixture and the name pointer, so the name must outlive the meter; the
  // string literals passed here do. Each call also checks that the sender is the meter itself.
  TNotifyEvent Record(const char* name) {
    return [this, name](TObject* sender) {
      EXPECT_EQ(sender, meter);
      events.emplace_back(name);
    };
  }

  int Repaints() const {
    int n = 0;
    for (const auto& [control, what] : platform_.ui.syncs) {
      // Other properties are synced through the same list, so both the control and the kind of
      // request have to match.
      if (control == meter && what == platform::Prop::Repaint)
        ++n;
    }
    return n;
  }

  // As a member it is built before the constructor body creates the meter and destroyed after the
  // destructor body frees it, so the meter never outlives its platform.
  fakes::FakePlatform platform_;
  TAnalogMeter* meter = nullptr;
  std::vector<std::string> events;
};

// ---------------------------------------------------------------------------------------------
// Value

struct LimitCase {
  // What the test passes to SetValue, which may lie outside the scale.
  float written;
  // What Value must return afterwards, on the window's scale of 0 to 100.
  float stored;
};

// Adds a parameter to the fixture, so each case starts with a fresh meter at 0.
class ValueLimitTest : public AnalogMeterTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(ValueLimitTest, StoresTheValueLimitedToTheScale) {
  meter->SetValue(GetParam().written);
  EXPECT_EQ(meter->Value(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueLimitTest,
                         testing::Values(LimitCase{38, 38}, LimitCase{150, 100},
                                         LimitCase{255, 100}, LimitCase{-5, 0},
                                         LimitCase{100.5f, 100}, LimitCase{0.25f, 0.25f},
                                         LimitCase{std::numeric_limits<float>::infinity(), 100},
                                         LimitCase{-std::numeric_limits<float>::infinity(), 0}));

TEST_F(AnalogMeterTest, StartsAtZeroWithTheComponentDefaults) {
  // A second meter is needed because the fixture's own has already been given the window's
  // settings.
  TAnalogMeter* fresh = new TAnalogMeter(nullptr);
  EXPECT_EQ(fresh->Value(), 0.0f);
  EXPECT_EQ(fresh->Min(), 0.0);
  EXPECT_EQ(fresh->Max(), 100.0);
  EXPECT_EQ(fresh->AngularRange(), 270);
  EXPECT_TRUE(fresh->ShowTicks());
  EXPECT_FALSE(fresh->ShowTicksScale());
  EXPECT_EQ(fresh->Caption(), "mV");
  EXPECT_TRUE(fresh->ShowZones());
  EXPECT_TRUE(fresh->TransparentZones());
  EXPECT_EQ(fresh->HighZoneColor(), clRed);
  EXPECT_TRUE(fresh->ShowValue());
  EXPECT_TRUE(fresh->ShowFrame());
  EXPECT_FALSE(fresh->LogScale());
  EXPECT_EQ(fresh->TickPrecision(), 7);
  EXPECT_EQ(fresh->ValuePrecision(), 7);
  fresh->Free();
}

TEST_F(AnalogMeterTest, ChangeRepaintsAndRaisesOnChangeOnce) {
  meter->SetValue(20);  // within the low zone, so no crossing
  EXPECT_EQ(Repaints(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"change"}));
}

TEST_F(AnalogMeterTest, UnchangedValueDoesNothingAtAll) {
  meter->SetValue(38);
  // The move from 0 to 38 has raised events and a repaint of its own; only the repeat below is
  // under test.
  platform_.ui.syncs.clear();
  events.clear();
  meter->SetValue(38);
  EXPECT_EQ(Repaints(), 0);
  EXPECT_TRUE(platform_.ui.syncs.empty());
  EXPECT_TRUE(events.empty());
  // Writes that limit to the stored number are unchanged values too.
  meter->SetValue(100);
  platform_.ui.syncs.clear();
  events.clear();
  // Both writes limit to the stored 100, so the comparison with the old value has to come after
  // limiting, not before it.
  meter->SetValue(150);
  meter->SetValue(255);
  EXPECT_EQ(Repaints(), 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(AnalogMeterTest, NanIsIgnored) {
  meter->SetValue(38);
  platform_.ui.syncs.clear();
  events.clear();
  // NaN compares unequal to every number, so a check for an unchanged value alone would let it
  // through. It must leave the value, the events and the screen as they were.
  meter->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(meter->Value(), 38.0f);
  EXPECT_EQ(Repaints(), 0);
  EXPECT_TRUE(events.empty());
}

// ---------------------------------------------------------------------------------------------
// Zone events (low zone: up to and including 30; high zone: from 70 on)

struct CrossingCase {
  // Where the needle starts. Getting there from 0 may raise crossings, which the test discards.
  float from;
  float to;
  // The expected names in order: change comes first, then the crossings as the needle meets them.
  std::vector<std::string> events;
};

// Each case runs on its own meter, so the zone reached by one case can't affect the next.
class ZoneEventTest : public AnalogMeterTest, public testing::WithParamInterface<CrossingCase> {};

TEST_P(ZoneEventTest, RaisesTheCrossingsInTheOrderTheNeedlePassesThem) {
  const CrossingCase& c = GetParam();
  meter->SetValue(c.from);
  // Without this, a start at 80 would leave its own rise events in front of those being compared.
  events.clear();
  meter->SetValue(c.to);
  EXPECT_EQ(events, c.events);
}

// Both bounds belong to the outer zones. So 29 to 30 stays in the low zone and 30 to 31 leaves it,
// while 69 to 70 enters the high zone. A jump across both bounds raises two crossings: upwards low
// before high, downwards high before low.
INSTANTIATE_TEST_SUITE_P(
    Crossings, ZoneEventTest,
    testing::Values(CrossingCase{20, 25, {"change"}}, CrossingCase{40, 60, {"change"}},
                    CrossingCase{80, 90, {"change"}},
                    CrossingCase{20, 50, {"change", "riseAboveLow"}},
                    CrossingCase{30, 31, {"change", "riseAboveLow"}},
                    CrossingCase{29, 30, {"change"}},
                    CrossingCase{31, 30, {"change", "fallBelowLow"}},
                    CrossingCase{50, 70, {"change", "riseAboveHigh"}},
                    CrossingCase{69, 70, {"change", "riseAboveHigh"}},
                    CrossingCase{70, 69, {"change", "fallBelowHigh"}},
                    CrossingCase{90, 50, {"change", "fallBelowHigh"}},
                    CrossingCase{10, 80, {"change", "riseAboveLow", "riseAboveHigh"}},
                    CrossingCase{80, 10, {"change", "fallBelowHigh", "fallBelowLow"}},
                    CrossingCase{10, 255, {"change", "riseAboveLow", "riseAboveHigh"}}));

TEST_F(AnalogMeterTest, HandlerSeesTheNewValue) {
  float seen = -1;
  // Replaces the recording handler with one that reads the meter back. The value must be stored
  // and limited before the event is raised, so the handler sees 100 and not 150.
  meter->onChange = [&](TObject*) { seen = meter->Value(); };
  meter->SetValue(150);
  EXPECT_EQ(seen, 100.0f);
}

TEST_F(AnalogMeterTest, UnassignedEventsAreFine) {
  meter->onChange = nullptr;
  meter->onRiseAboveLow = nullptr;
  meter->onRiseAboveHigh = nullptr;
  // Going from 0 to 90 passes both bounds, so all three cleared handlers come up in one call.
  meter->SetValue(90);
  EXPECT_EQ(meter->Value(), 90.0f);
}

// ---------------------------------------------------------------------------------------------
// Scale and appearance

TEST_F(AnalogMeterTest, NarrowingTheScaleLimitsTheStoredValue) {
  meter->SetValue(90);
  events.clear();
  // Narrowing the scale acts like a write: 90 is cut to 50 and the events follow. The high bound
  // stays at the value 70 instead of shrinking to 70 percent of 50, or 35, which is why 50 counts
  // as having fallen below it.
  meter->SetMax(50);
  EXPECT_EQ(meter->Value(), 50.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"change", "fallBelowHigh"}));
  meter->SetMin(60);  // Min above Max: the value stays between the two
  // With the ends reversed, the test accepts either end or anything between them, and so does not
  // fix which one wins.
  EXPECT_GE(meter->Value(), 50.0f);
  EXPECT_LE(meter->Value(), 60.0f);
}

TEST_F(AnalogMeterTest, ZonePercentAndValueAgree) {
  EXPECT_DOUBLE_EQ(meter->LowZone(), 30.0);
  EXPECT_DOUBLE_EQ(meter->LowZoneValue(), 30.0);
  EXPECT_DOUBLE_EQ(meter->HighZone(), 70.0);
  EXPECT_DOUBLE_EQ(meter->HighZoneValue(), 70.0);
  // On a scale of 0 to 100 percent and value are the same number and a mix-up would go unnoticed.
  // At 200 they part: 25 percent is 50, and the value 150 is 75 percent.
  meter->SetMax(200);
  meter->SetLowZone(25);
  EXPECT_DOUBLE_EQ(meter->LowZoneValue(), 50.0);
  meter->SetHighZoneValue(150);
  EXPECT_DOUBLE_EQ(meter->HighZone(), 75.0);
}

TEST_F(AnalogMeterTest, AppearanceChangesRepaintAndRepeatsDoNot) {
  meter->SetTickColor(clRed);
  meter->SetKnobSize(12);
  meter->SetCaption("mV");
  // One repaint per setter: the three changes are not merged into one request, and none of them
  // asks twice.
  EXPECT_EQ(Repaints(), 3);
  platform_.ui.syncs.clear();
  meter->SetTickColor(clRed);
  meter->SetKnobSize(12);
  meter->SetCaption("mV");
  EXPECT_EQ(Repaints(), 0);
  meter->SetColor(clWhite);
  EXPECT_EQ(Repaints(), 1);
}

TEST_F(AnalogMeterTest, SettingsCarryTheControlsCaptionAndColours) {
  // This is a copy, so changing its colour does nothing to the meter until SetFont hands it back.
  TFont font = meter->Font();
  font.Color = clMaroon;
  meter->SetFont(font);
  meter->SetColor(clSilver);
  meter->SetCaption("C");
  const gauge::GaugeSettings s = meter->Settings();
  EXPECT_EQ(s.Caption, "C");
  EXPECT_EQ(s.Color, clSilver);
  EXPECT_EQ(s.FontColor, clMaroon);
}

// ---------------------------------------------------------------------------------------------
// Painting: the shapes of the layout, in order, with the control's font

class RecordingCanvas : public TCanvas {
 public:
  // One drawing call: its kind, with the text added for text calls, and the colour in force at
  // that moment. Positions are not kept, so these tests check order and colour only.
  struct Call {
    std::string what;
    TColor color;
  };
  // The colour comes from the tool that the shape uses: the brush for filled shapes, the pen for
  // lines, the font for text. It is read during the call, since the painter may change it for the
  // next shape.
  void FillRect(const TRect&) override { calls.push_back({"fill", Brush.Color}); }
  void Line(TPoint, TPoint) override { calls.push_back({"line", Pen.Color}); }
  void Polygon(const std::vector<TPoint>&) override { calls.push_back({"polygon", Brush.Color}); }
  void Ellipse(const TRect&) override { calls.push_back({"ellipse", Brush.Color}); }
  void TextAt(int, int, const std::string& text) override {
    calls.push_back({"text " + text, Font.Color});
    fonts.push_back(Font);
  }
  // Notes the font set at the time of measuring and answers with fixed sizes, so the layout
  // doesn't depend on fonts installed on the machine.
  TSize TextExtent(const std::string& text) override {
    measured_with.push_back(Font);
    return gauge_test::Font12(text);
  }
  std::vector<Call> calls;
  std::vector<TFont> fonts;
  std::vector<TFont> measured_with;
};

TEST_F(AnalogMeterTest, PaintDrawsTheLayoutsShapesInOrder) {
  meter->SetValue(38);
  RecordingCanvas canvas;
  meter->NativePaint(canvas);

  std::vector<std::string> kinds;
  for (const auto& c : canvas.calls)
    kinds.push_back(c.what);
  // The order matters because later shapes cover earlier ones: the value's patch hides part of the
  // needle, and the hub is drawn last over the needle's end. The indexes used below count through
  // this list, with the band at 5 to 7, the needle at 20 and the value at 22.
  const std::vector<std::string> expected = {
      "fill",                                                         // background
      "fill",    "fill",    "fill",    "fill",                        // frame
      "polygon", "polygon", "polygon",                                // band
      "line",    "line",    "line",    "line",    "line",    "line",  // ticks
      "text 0",  "text 20", "text 40", "text 60", "text 80", "text 100",
      "line",                // needle
      "fill",    "text 38",  // value on its patch
      "ellipse"};            // hub
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(canvas.calls.front().color, clBtnFace);
  EXPECT_EQ(canvas.calls[5].color, clAqua);
  EXPECT_EQ(canvas.calls[6].color, clLime);
  EXPECT_EQ(canvas.calls[7].color, clRed);
  EXPECT_EQ(canvas.calls[20].color, clNavy);        // needle
  EXPECT_EQ(canvas.calls[21].color, clBtnFace);     // the value's patch
  EXPECT_EQ(canvas.calls[22].color, clWindowText);  // the value
  EXPECT_EQ(canvas.calls.back().color, clLime);     // hub at 38
  // Texts have to be measured with the font they are drawn in, or the layout would reserve the
  // wrong space.
  for (const TFont& f : canvas.measured_with) {
    EXPECT_EQ(f.Name, meter->Font().Name);
    EXPECT_EQ(f.Height, meter->Font().Height);
  }
  for (const TFont& f : canvas.fonts)
    EXPECT_EQ(f.Height, meter->Font().Height);
}

// Texts are measured once per font: repaints measure only texts not seen before, and a new font
// measures everything again (with that font).
TEST_F(AnalogMeterTest, RepaintsMeasureOnlyNewTextsUntilTheFontChanges) {
  meter->SetValue(38);
  RecordingCanvas first;
  meter->NativePaint(first);
  // The number of measurements with nothing remembered; the repaint after the font change must
  // reach the same number again.
  const std::size_t all = first.measured_with.size();
  ASSERT_GT(all, 6u);  // the six labels and the value at least

  RecordingCanvas same;
  // A new canvas doesn't reset what the meter remembers: sizes are kept by the meter, so this
  // paint measures nothing.
  meter->NativePaint(same);
  EXPECT_TRUE(same.measured_with.empty());

  meter->SetValue(52);
  RecordingCanvas moved;
  meter->NativePaint(moved);
  EXPECT_EQ(moved.measured_with.size(), 1u);  // "52" alone

  TFont bigger = meter->Font();
  bigger.Height = -20;
  meter->SetFont(bigger);
  RecordingCanvas refont;
  meter->NativePaint(refont);
  // The value has changed from "38" to "52", but the count is the same: the labels plus one value.
  // Texts no longer shown are not measured again.
  EXPECT_EQ(refont.measured_with.size(), all);
  for (const TFont& f : refont.measured_with)
    EXPECT_EQ(f.Height, -20);
  // The same calls as the first paint would make with that font: nothing stale is used.
  RecordingCanvas fresh;
  // A meter that has never painted serves as the reference, as it can't hold sizes from the
  // earlier font.
  TAnalogMeter* other = new TAnalogMeter(nullptr);
  gauge_test::ConfigureLikeMonitorWindow(*other);
  other->SetFont(bigger);
  other->SetValue(52);
  other->NativePaint(fresh);
  other->Free();
  // Must be an ASSERT: the loop indexes both lists by the length of one, and would read past the
  // end if they differed.
  ASSERT_EQ(refont.calls.size(), fresh.calls.size());
  for (std::size_t i = 0; i < fresh.calls.size(); ++i)
    EXPECT_EQ(refont.calls[i].what, fresh.calls[i].what);
}

}  // namespace
