// The gauge's geometry on numbers: where the needle, the band, the ticks and the texts go.
#include "vcl/gauge_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/gauge/gauge_test_support.h"

namespace {

using gauge::ComputeGaugeLayout;
using gauge::FormatGaugeNumber;
using gauge::GaugeLayout;
using gauge::GaugeSettings;
using gauge::Zone;
using gauge_test::Font12;
using gauge_test::WindowSettings;

GaugeLayout WindowLayout(double value, const gauge::TextMeasure& measure = Font12) {
  return ComputeGaugeLayout(WindowSettings(), 100, 65, value, measure);
}

/// Where a point lies against the ellipse `inset` pixels inside the band's outer edge:
/// below 1 inside, above 1 outside.
double EllipseRadius(const gauge::GaugeDial& d, double x, double y, double inset) {
  const double nx = (x - d.cx) / (d.rx - inset);
  const double ny = (y - d.cy) / (d.ry - inset);
  return std::sqrt(nx * nx + ny * ny);
}

/// The needle's direction in degrees, clockwise from pointing left (0 left, 90 up, 180 right).
double NeedleDegrees(const GaugeLayout& l) {
  const auto& n = *l.needle;
  return std::atan2(n.a.Y - n.b.Y, n.a.X - n.b.X) * 180.0 / 3.14159265358979323846;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// ---------------------------------------------------------------------------------------------
// Needle

struct NeedleCase {
  double value;
  int dx;  // sign of the needle end's x relative to the hub
  int dy;  // sign of its y relative to the hub (negative: above)
};

class NeedleDirectionTest : public testing::TestWithParam<NeedleCase> {};

TEST_P(NeedleDirectionTest, PointsWhereTheScaleSays) {
  const NeedleCase& c = GetParam();
  const GaugeLayout l = WindowLayout(c.value);
  ASSERT_TRUE(l.needle && l.dial);
  const TPoint hub = l.needle->a;
  const TPoint end = l.needle->b;
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  EXPECT_EQ(sign(end.X - hub.X), c.dx)
      << "hub " << hub.X << "," << hub.Y << " end " << end.X << "," << end.Y;
  EXPECT_EQ(sign(end.Y - hub.Y), c.dy)
      << "hub " << hub.X << "," << hub.Y << " end " << end.X << "," << end.Y;
  // The needle reaches the band's inner edge, whatever its direction.
  EXPECT_NEAR(EllipseRadius(*l.dial, end.X, end.Y, l.dial->band), 1.0, 0.03);
  EXPECT_EQ(l.needle->color, clNavy);
  EXPECT_EQ(l.needle->width, 2);
}

INSTANTIATE_TEST_SUITE_P(WindowGauge, NeedleDirectionTest,
                         testing::Values(NeedleCase{0, -1, 0}, NeedleCase{25, -1, -1},
                                         NeedleCase{50, 0, -1}, NeedleCase{75, 1, -1},
                                         NeedleCase{100, 1, 0},
                                         // limited to the scale's ends
                                         NeedleCase{150, 1, 0}, NeedleCase{-5, -1, 0}));

TEST(GaugeGeometry, HubSitsAtTheBottomCentreWithRoomInsideTheFrame) {
  const GaugeLayout l = WindowLayout(38);
  ASSERT_TRUE(l.needle && l.knob);
  EXPECT_EQ(l.needle->a.X, 50);
  const TRect k = l.knob->rect;
  EXPECT_EQ(k.Width(), 8);  // radius 4
  EXPECT_EQ(k.Height(), 8);
  EXPECT_EQ((k.Left + k.Right) / 2, l.needle->a.X);
  EXPECT_EQ((k.Top + k.Bottom) / 2, l.needle->a.Y);
  EXPECT_LE(k.Bottom, 64);      // above the frame's bottom edge
  EXPECT_GE(k.Bottom, 65 - 5);  // and at the bottom, not floating in the middle
}

TEST(GaugeGeometry, NeedleTurnsClockwiseAsTheValueGrows) {
  double previous = -1.0;
  for (int v = 0; v <= 100; v += 5) {
    const double deg = NeedleDegrees(WindowLayout(v));
    EXPECT_GT(deg, previous) << "at " << v;
    previous = deg;
  }
}

TEST(GaugeGeometry, ValuesOutsideTheScaleLookLikeItsEnds) {
  const GaugeLayout over = WindowLayout(150);
  const GaugeLayout top = WindowLayout(100);
  EXPECT_EQ(over.needle->b, top.needle->b);
  EXPECT_EQ(over.value->text, "100");
  EXPECT_EQ(over.knob->fill, clRed);
  const GaugeLayout under = WindowLayout(-5);
  const GaugeLayout bottom = WindowLayout(0);
  EXPECT_EQ(under.needle->b, bottom.needle->b);
  EXPECT_EQ(under.value->text, "0");
  EXPECT_EQ(under.knob->fill, clAqua);
}

// ---------------------------------------------------------------------------------------------
// Hub colour: the zone holding the value, with both bounds in the outer zones.

struct HubCase {
  double value;
  TColor color;
};

class HubColourTest : public testing::TestWithParam<HubCase> {};

TEST_P(HubColourTest, IsTheColourOfTheZoneHoldingTheValue) {
  const GaugeLayout l = WindowLayout(GetParam().value);
  ASSERT_TRUE(l.knob);
  EXPECT_EQ(l.knob->fill, GetParam().color);
  EXPECT_EQ(l.knob->outline, clNavy);
}

INSTANTIATE_TEST_SUITE_P(WindowGauge, HubColourTest,
                         testing::Values(HubCase{0, clAqua}, HubCase{29, clAqua},
                                         HubCase{30, clAqua}, HubCase{30.5, clLime},
                                         HubCase{31, clLime}, HubCase{69, clLime},
                                         HubCase{69.99, clLime}, HubCase{70, clRed},
                                         HubCase{100, clRed}));

// ---------------------------------------------------------------------------------------------
// Band

TEST(GaugeGeometry, BandRunsAlongTheOuterEdgeInTheZoneColours) {
  const GaugeLayout l = WindowLayout(38);
  ASSERT_TRUE(l.dial);
  ASSERT_EQ(l.bands.size(), 3u);
  struct Expected {
    Zone zone;
    TColor color;
    double from, to;
  } expected[] = {
      {Zone::Low, clAqua, -90, -36}, {Zone::OK, clLime, -36, 36}, {Zone::High, clRed, 36, 90}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& b = l.bands[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.zone, expected[i].zone);
    EXPECT_EQ(b.color, expected[i].color);
    EXPECT_FALSE(b.outline_only);
    EXPECT_NEAR(b.from_deg, expected[i].from, 1e-9);
    EXPECT_NEAR(b.to_deg, expected[i].to, 1e-9);
    ASSERT_GE(b.points.size(), 4u);
    // Every corner lies on the band's ring, within a pixel's rounding.
    for (const TPoint& p : b.points) {
      EXPECT_LE(EllipseRadius(*l.dial, p.X, p.Y, 0), 1.02) << p.X << "," << p.Y;
      EXPECT_GE(EllipseRadius(*l.dial, p.X, p.Y, l.dial->band), 0.98) << p.X << "," << p.Y;
    }
  }
  // The band starts level with the hub at the left and ends level with it at the right,
  // touching the frame's inner gap on both sides.
  EXPECT_EQ(l.bands.front().points.front(), (TPoint{2, l.needle->a.Y}));
  EXPECT_EQ(l.bands.back().points[l.bands.back().points.size() / 2 - 1],
            (TPoint{98, l.needle->a.Y}));
  // The arch's top touches the gap inside the frame's top edge.
  int top = 65;
  for (const auto& b : l.bands) {
    for (const TPoint& p : b.points)
      top = std::min(top, p.Y);
  }
  EXPECT_EQ(top, 2);
}

TEST(GaugeGeometry, ZoneBoundsMeetTheNeedleAtTheSameValue) {
  // The needle at a zone bound points exactly at the seam between two band pieces.
  const GaugeLayout at30 = WindowLayout(30);
  const GaugeLayout at70 = WindowLayout(70);
  const auto& low = at30.bands[0].points;
  const auto& high = at70.bands[2].points;
  EXPECT_EQ(at30.needle->b, low[low.size() / 2]);  // inner end of the low band's last edge
  EXPECT_EQ(at70.needle->b, high.back());          // inner end of the high band's first edge
}

TEST(GaugeGeometry, HiddenOrTransparentZones) {
  GaugeSettings s = WindowSettings();
  s.TransparentZones = true;
  const GaugeLayout outlined = ComputeGaugeLayout(s, 100, 65, 38, Font12);
  ASSERT_EQ(outlined.bands.size(), 3u);
  for (const auto& b : outlined.bands)
    EXPECT_TRUE(b.outline_only);
  s.ShowZones = false;
  EXPECT_TRUE(ComputeGaugeLayout(s, 100, 65, 38, Font12).bands.empty());
}

// ---------------------------------------------------------------------------------------------
// Ticks and labels

TEST(GaugeGeometry, SixNavyTicksInsideTheBandWhereTheNeedlePointsAtTheirValues) {
  const GaugeLayout l = WindowLayout(38);
  ASSERT_EQ(l.ticks.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const auto& t = l.ticks[static_cast<std::size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.color, clNavy);
    // The tick starts where the needle, set to the tick's value, ends: at the band's inner edge.
    EXPECT_EQ(t.a, WindowLayout(20.0 * i).needle->b);
    // ... and runs inwards, towards the hub.
    EXPECT_LT(EllipseRadius(*l.dial, t.b.X, t.b.Y, 0), EllipseRadius(*l.dial, t.a.X, t.a.Y, 0));
    EXPECT_GE(std::hypot(t.b.X - t.a.X, t.b.Y - t.a.Y), 3.0);
  }
  // The ends of the scale are level with the hub.
  EXPECT_EQ(l.ticks.front().a.Y, l.needle->a.Y);
  EXPECT_EQ(l.ticks.back().b.Y, l.needle->a.Y);
}

TEST(GaugeGeometry, LabelsCarryTheTickValuesWithoutDecimals) {
  const GaugeLayout l = WindowLayout(38);
  std::vector<std::string> texts;
  for (const auto& label : l.labels) {
    texts.push_back(label.text);
    EXPECT_EQ(label.color, clNavy);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
}

TEST(GaugeGeometry, NoLabelsUnlessAskedAndNoTicksWhenHidden) {
  GaugeSettings s = WindowSettings();
  s.ShowTicksScale = false;
  s.ShowTicks = false;
  const GaugeLayout l = ComputeGaugeLayout(s, 100, 65, 38, Font12);
  EXPECT_TRUE(l.labels.empty());
  EXPECT_TRUE(l.ticks.empty());
}

// The texts must stay legible in any plausible 12-pixel font: the backends' fonts differ in
// width and in cell height.
struct FontCase {
  const char* name;
  int digit_width;
  int height;
};

class LabelPlacementTest : public testing::TestWithParam<FontCase> {};

TEST_P(LabelPlacementTest, TextsCollideWithNothing) {
  const FontCase& f = GetParam();
  const auto measure = [&f](const std::string& text) {
    return TSize{f.digit_width * static_cast<int>(text.size()), f.height};
  };
  for (double v : {0.0, 38.0, 100.0}) {
    SCOPED_TRACE(v);
    const GaugeLayout l = WindowLayout(v, measure);
    ASSERT_EQ(l.labels.size(), 6u);
    ASSERT_TRUE(l.value);
    for (std::size_t i = 0; i < l.labels.size(); ++i) {
      const TRect box = l.labels[i].InkBox();
      SCOPED_TRACE(l.labels[i].text);
      // Inside the frame ...
      EXPECT_GE(box.Left, 1);
      EXPECT_GE(box.Top, 1);
      EXPECT_LE(box.Right, 99);
      EXPECT_LE(box.Bottom, 64);
      // ... inside the band (every corner within its inner edge) ...
      for (TPoint corner : {TPoint{box.Left, box.Top}, TPoint{box.Right, box.Top},
                            TPoint{box.Left, box.Bottom}, TPoint{box.Right, box.Bottom}}) {
        EXPECT_LT(EllipseRadius(*l.dial, corner.X, corner.Y, l.dial->band), 1.0)
            << corner.X << "," << corner.Y;
      }
      // ... clear of its neighbours and of the value.
      for (std::size_t j = i + 1; j < l.labels.size(); ++j) {
        EXPECT_FALSE(Overlap(box, l.labels[j].InkBox())) << "and " << l.labels[j].text;
      }
      EXPECT_FALSE(Overlap(box, l.value->InkBox())) << "and the value";
      // A label is never struck through by its own tick.
      const auto& tick = l.ticks[i];
      const int y = tick.b.Y;
      if (tick.a.Y == y) {
        EXPECT_TRUE(box.Bottom <= y || box.Top > y) << "level tick at " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LabelPlacementTest,
                         testing::Values(FontCase{"narrow", 6, 12}, FontCase{"usual", 7, 12},
                                         FontCase{"wide", 8, 13}, FontCase{"wide_tall", 8, 14},
                                         FontCase{"tall_cell", 8, 16}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GaugeGeometry, CrowdedLabelsAreThinnedButTheEndsStay) {
  GaugeSettings s = WindowSettings();
  s.TickCount = 21;
  const GaugeLayout l = ComputeGaugeLayout(s, 100, 65, 38, Font12);
  EXPECT_EQ(l.ticks.size(), 21u);
  ASSERT_GE(l.labels.size(), 2u);
  EXPECT_LT(l.labels.size(), 21u);
  EXPECT_EQ(l.labels.front().text, "0");
  EXPECT_EQ(l.labels.back().text, "100");
  for (std::size_t i = 0; i + 1 < l.labels.size(); ++i) {
    EXPECT_FALSE(Overlap(l.labels[i].InkBox(), l.labels[i + 1].InkBox())) << l.labels[i].text;
  }
}

// ---------------------------------------------------------------------------------------------
// Value text, caption, frame

TEST(GaugeGeometry, ValueIsAWholeNumberCentredJustAboveTheHub) {
  const GaugeLayout l = WindowLayout(38);
  ASSERT_TRUE(l.value && l.knob);
  EXPECT_EQ(l.value->text, "38");
  EXPECT_EQ(l.value->color, clWindowText);
  const TRect box = l.value->InkBox();
  EXPECT_LE(std::abs((box.Left + box.Right) - 100), 1);  // centred on x = 50
  EXPECT_LE(box.Bottom, l.knob->rect.Top);               // above the hub ...
  EXPECT_GE(box.Bottom, l.knob->rect.Top - 3);           // ... and just above it
  EXPECT_EQ(WindowLayout(38.4).value->text, "38");
  EXPECT_EQ(WindowLayout(99.6).value->text, "100");
}

TEST(GaugeGeometry, ValueVertAdjMovesTheValueFromItsPlaceBelowTheHub) {
  GaugeSettings s = WindowSettings();
  s.ValueVertAdj = 0;
  const GaugeLayout usual = ComputeGaugeLayout(s, 100, 65, 38, Font12);
  EXPECT_GE(usual.value->at.Y, usual.knob->rect.Bottom);  // its usual place: below the hub
  const GaugeLayout moved = WindowLayout(38);
  EXPECT_EQ(moved.value->at.Y, usual.value->at.Y - 20);
  EXPECT_EQ(moved.value->at.X, usual.value->at.X);
}

TEST(GaugeGeometry, ValueCanBeHidden) {
  GaugeSettings s = WindowSettings();
  s.ShowValue = false;
  EXPECT_FALSE(ComputeGaugeLayout(s, 100, 65, 38, Font12).value);
}

TEST(GaugeGeometry, CaptionOnlyWhenNotEmpty) {
  EXPECT_FALSE(WindowLayout(38).caption);
  GaugeSettings s = WindowSettings();
  s.Caption = "mV";
  const GaugeLayout l = ComputeGaugeLayout(s, 100, 65, 38, Font12);
  ASSERT_TRUE(l.caption);
  EXPECT_EQ(l.caption->text, "mV");
  EXPECT_LT(l.caption->Box().Bottom, l.needle->a.Y);  // on the dial's face, above the hub
}

TEST(GaugeGeometry, SunkenFrameAndBackground) {
  const GaugeLayout l = WindowLayout(38);
  EXPECT_EQ(l.background.rect, (TRect{0, 0, 100, 65}));
  EXPECT_EQ(l.background.color, clBtnFace);
  // The colour the frame gives a pixel: the last edge drawn over it wins.
  auto frame_at = [&l](int x, int y) -> std::optional<TColor> {
    std::optional<TColor> c;
    for (const auto& e : l.frame) {
      if (x >= e.rect.Left && x < e.rect.Right && y >= e.rect.Top && y < e.rect.Bottom) {
        c = e.color;
      }
    }
    return c;
  };
  EXPECT_EQ(frame_at(50, 0), clBtnShadow);
  EXPECT_EQ(frame_at(0, 30), clBtnShadow);
  EXPECT_EQ(frame_at(0, 0), clBtnShadow);
  EXPECT_EQ(frame_at(50, 64), clBtnHighlight);
  EXPECT_EQ(frame_at(99, 30), clBtnHighlight);
  EXPECT_EQ(frame_at(99, 64), clBtnHighlight);
  EXPECT_EQ(frame_at(1, 1), std::nullopt);
  EXPECT_EQ(frame_at(98, 63), std::nullopt);

  GaugeSettings s = WindowSettings();
  s.ShowFrame = false;
  EXPECT_TRUE(ComputeGaugeLayout(s, 100, 65, 38, Font12).frame.empty());
}

// ---------------------------------------------------------------------------------------------
// Other settings of the component

TEST(GaugeGeometry, ComponentDefaultsDrawAThreeQuarterDial) {
  const GaugeSettings s;  // the component's own defaults
  const GaugeLayout l = ComputeGaugeLayout(s, 150, 100, 63, Font12);
  ASSERT_TRUE(l.dial && l.knob && l.value && l.caption);
  EXPECT_EQ(l.ticks.size(), 11u);
  EXPECT_TRUE(l.labels.empty());
  ASSERT_FALSE(l.bands.empty());
  EXPECT_NEAR(l.bands.front().from_deg, -135, 1e-9);
  EXPECT_NEAR(l.bands.back().to_deg, 135, 1e-9);
  EXPECT_TRUE(l.bands.front().outline_only);
  EXPECT_EQ(l.value->text, "63.00");
  EXPECT_GE(l.value->at.Y, l.knob->rect.Bottom);
  EXPECT_EQ(l.caption->text, "mV");
  // The ends of the arc reach below the hub, still inside the control.
  EXPECT_GT(l.ticks.front().a.Y, l.needle->a.Y);
  for (const auto& b : l.bands) {
    for (const TPoint& p : b.points) {
      EXPECT_TRUE(p.X >= 0 && p.X <= 150 && p.Y >= 0 && p.Y <= 100) << p.X << "," << p.Y;
    }
  }
}

TEST(GaugeGeometry, LogScaleSpacesDecadesEvenly) {
  GaugeSettings s = WindowSettings();
  s.LogScale = true;
  s.Min = 1;
  s.Max = 1000;
  s.TickCount = 4;
  const GaugeLayout l = ComputeGaugeLayout(s, 100, 65, 10, Font12);
  std::vector<std::string> texts;
  for (const auto& label : l.labels)
    texts.push_back(label.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "10", "100", "1000"}));
  ASSERT_EQ(l.ticks.size(), 4u);
  EXPECT_EQ(l.needle->b, l.ticks[1].a);
  // A log scale that cannot be one (an end at or below zero) falls back to linear.
  s.Min = 0;
  s.Max = 100;
  EXPECT_EQ(ComputeGaugeLayout(s, 100, 65, 50, Font12).needle->b, WindowLayout(50).needle->b);
}

TEST(GaugeGeometry, ScaleFractionAndValueAreInverse) {
  GaugeSettings s = WindowSettings();
  for (bool log : {false, true}) {
    s.LogScale = log;
    s.Min = 2;
    s.Max = 500;
    for (double f : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      EXPECT_NEAR(gauge::ScaleFraction(s, gauge::ScaleValue(s, f)), f, 1e-12) << log;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct NumberCase {
  double value;
  int precision;
  int digits;
  const char* text;
};

class FormatGaugeNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(FormatGaugeNumberTest, Writes) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(FormatGaugeNumber(c.value, c.precision, c.digits), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatGaugeNumberTest,
    testing::Values(NumberCase{38, 7, 0, "38"}, NumberCase{0, 7, 0, "0"},
                    NumberCase{100, 7, 0, "100"}, NumberCase{38.5f, 7, 0, "38"},  // ties to even
                    NumberCase{38.51, 7, 0, "39"}, NumberCase{63, 7, 2, "63.00"},
                    // binary noise of a tick position disappears at 7 significant digits
                    NumberCase{100 * 0.6, 7, 3, "60.000"},
                    NumberCase{0.1 + 0.2, 7, 9, "0.300000000"}, NumberCase{123.456, 7, 2, "123.46"},
                    NumberCase{-12.25, 7, 1, "-12.2"},
                    // no negative zero
                    NumberCase{-0.0001, 7, 2, "0.00"}, NumberCase{-0.0, 7, 0, "0"},
                    // too many whole digits for the precision: scientific
                    NumberCase{123456789, 7, 0, "1.234568e+08"}, NumberCase{38, 1, 0, "4e+01"},
                    // out-of-range arguments are limited, never trusted
                    NumberCase{38, -3, -1, "4e+01"},
                    NumberCase{1.5, 7, 1000, "1.500000000000000000"},
                    NumberCase{std::numeric_limits<double>::quiet_NaN(), 7, 0, "NAN"},
                    NumberCase{-std::numeric_limits<double>::infinity(), 7, 0, "-INF"}));

TEST(FormatGaugeNumber, ReadsOnlyTheDigitsItWrote) {
  // A long number first leaves digits behind on the stack where the next one is formatted;
  // the exponent of the next must not run on into them.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FormatGaugeNumber(1234567.125, 17, 18), "1234567.125000000000000000");
    EXPECT_EQ(FormatGaugeNumber(40, 7, 0), "40");
    EXPECT_EQ(FormatGaugeNumber(100, 7, 0), "100");
  }
}

/// The same rules written with std::to_chars / std::from_chars, which are exact and ignore the
/// locale: what the gauge's own conversion must match digit for digit.
std::string ReferenceNumber(double v, int precision, int digits) {
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);
  char buf[64];
  const auto sci =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  double rounded = v;
  std::from_chars(buf, sci.ptr, rounded);
  const char* e = std::find(buf, sci.ptr, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), sci.ptr, exponent);
  std::string out;
  if (exponent >= precision) {
    out.assign(buf, sci.ptr);
  } else {
    const auto fixed =
        std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, digits);
    out.assign(buf, fixed.ptr);
  }
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos)
    out.erase(0, 1);
  return out;
}

TEST(FormatGaugeNumber, MatchesExactConversionDigitForDigit) {
  // Exact halves at the cut (ties go to even), their binary neighbours, tiny and huge
  // magnitudes (three-digit exponents), and plain random doubles.
  std::mt19937_64 random(12);
  std::uniform_int_distribution<int> precision(1, 17);
  std::uniform_int_distribution<int> digits(0, 18);
  std::uniform_int_distribution<int> decade(-12, 12);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_int_distribution<int> whole(-100000, 100000);
  int mismatches = 0;
  for (int i = 0; i < 40000 && mismatches < 10; ++i) {
    double v = 0;
    switch (i % 4) {
      case 0:
        v = (whole(random) + 0.5) * std::pow(10.0, -(i / 4 % 6));
        break;
      case 1:
        v = std::nextafter(whole(random) / 8.0, i % 8 < 4 ? 1e300 : -1e300);
        break;
      case 2:
        v = whole(random) * std::pow(10.0, decade(random) * 26);
        break;
      default: {
        const std::uint64_t b = bits(random);
        std::memcpy(&v, &b, sizeof v);
        break;
      }
    }
    if (!std::isfinite(v))
      v = 1.0 / 3.0;
    const int p = precision(random);
    const int d = digits(random);
    const std::string want = ReferenceNumber(v, p, d);
    const std::string got = FormatGaugeNumber(v, p, d);
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << v << " precision " << p << " digits " << d << ": got "
                    << got << ", want " << want;
    }
  }
}

/// Puts the numeric locale back however the test ends.
class NumericLocaleGuard {
 public:
  NumericLocaleGuard() : before_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, before_.c_str()); }
  NumericLocaleGuard(const NumericLocaleGuard&) = delete;
  NumericLocaleGuard& operator=(const NumericLocaleGuard&) = delete;

 private:
  std::string before_;
};

TEST(FormatGaugeNumber, WritesAPointWhateverTheLocale) {
  // Qt takes the user's locale on Linux; German writes "3,5".
  NumericLocaleGuard guard;
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = true;
      break;
    }
  }
  if (!found)
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(FormatGaugeNumber(63.25, 7, 2), "63.25");
  EXPECT_EQ(FormatGaugeNumber(1234567.5, 3, 0), "1.23e+06");
  EXPECT_EQ(FormatGaugeNumber(-0.004, 7, 2), "0.00");
}

// ---------------------------------------------------------------------------------------------
// Bad sizes and settings never break the layout

struct OddCase {
  const char* name;
  int width;
  int height;
  GaugeSettings settings;
  double value;
};

GaugeSettings With(void (*change)(GaugeSettings&)) {
  GaugeSettings s = WindowSettings();
  change(s);
  return s;
}

class OddLayoutTest : public testing::TestWithParam<OddCase> {};

TEST_P(OddLayoutTest, ShapesStayInsideTheControl) {
  const OddCase& c = GetParam();
  const GaugeLayout l = ComputeGaugeLayout(c.settings, c.width, c.height, c.value, Font12);
  const int w = std::max(c.width, 0);
  const int h = std::max(c.height, 0);
  auto inside = [&](TPoint p) { return p.X >= -1 && p.X <= w + 1 && p.Y >= -1 && p.Y <= h + 1; };
  for (const auto& b : l.bands) {
    for (const TPoint& p : b.points)
      EXPECT_TRUE(inside(p)) << p.X << "," << p.Y;
  }
  for (const auto& t : l.ticks)
    EXPECT_TRUE(inside(t.a) && inside(t.b));
  EXPECT_LE(l.ticks.size(), 1000u);
  if (l.needle) {
    EXPECT_TRUE(inside(l.needle->a) && inside(l.needle->b));
    EXPECT_GE(l.needle->width, 1);
  }
  if (l.knob) {
    EXPECT_TRUE(inside({l.knob->rect.Left, l.knob->rect.Top}));
    EXPECT_TRUE(inside({l.knob->rect.Right, l.knob->rect.Bottom}));
  }
  if (w < 10 || h < 10) {
    EXPECT_FALSE(l.dial);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Odd, OddLayoutTest,
    testing::Values(
        OddCase{"empty", 0, 0, WindowSettings(), 38},
        OddCase{"negative", -5, 10, WindowSettings(), 38},
        OddCase{"one_pixel", 1, 1, WindowSettings(), 38},
        OddCase{"tiny", 12, 12, WindowSettings(), 38},
        OddCase{"flat", 4000, 30, WindowSettings(), 38},
        OddCase{"tall", 30, 4000, WindowSettings(), 38},
        OddCase{"nan_value", 100, 65, WindowSettings(), std::numeric_limits<double>::quiet_NaN()},
        OddCase{"inf_value", 100, 65, WindowSettings(), std::numeric_limits<double>::infinity()},
        OddCase{"empty_scale", 100, 65, With([](GaugeSettings& s) { s.Max = s.Min; }), 38},
        OddCase{"reversed_scale", 100, 65, With([](GaugeSettings& s) {
                  s.Min = 100;
                  s.Max = 0;
                }),
                38},
        OddCase{"log_from_zero", 100, 65, With([](GaugeSettings& s) { s.LogScale = true; }), 38},
        OddCase{"range_negative", 100, 65, With([](GaugeSettings& s) { s.AngularRange = -5; }), 38},
        OddCase{"range_huge", 100, 65, With([](GaugeSettings& s) { s.AngularRange = 100000; }), 38},
        OddCase{"full_circle", 100, 100, With([](GaugeSettings& s) { s.AngularRange = 360; }), 38},
        OddCase{"ticks_huge", 100, 65, With([](GaugeSettings& s) { s.TickCount = 1000000000; }),
                38},
        OddCase{"ticks_negative", 100, 65, With([](GaugeSettings& s) { s.TickCount = -3; }), 38},
        OddCase{"knob_huge", 100, 65, With([](GaugeSettings& s) { s.KnobSize = 1 << 30; }), 38},
        OddCase{"knob_negative", 100, 65, With([](GaugeSettings& s) { s.KnobSize = -1; }), 38},
        OddCase{"needle_zero", 100, 65, With([](GaugeSettings& s) { s.NeedleWidth = 0; }), 38},
        OddCase{"zones_swapped", 100, 65, With([](GaugeSettings& s) {
                  s.LowZoneValue = 80;
                  s.HighZoneValue = 20;
                }),
                38},
        OddCase{"vert_adj_huge", 100, 65,
                With([](GaugeSettings& s) { s.ValueVertAdj = std::numeric_limits<int>::min(); }),
                38}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
