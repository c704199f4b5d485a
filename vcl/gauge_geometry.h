// The gauge's geometry as a pure function of its settings, its size and the shown value.
// Everything here is plain numbers: the control only hands the shapes to a TCanvas, and the
// tests check the shapes without any drawing surface.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace gauge {

/// Which coloured stretch of the scale a value lies in. The low zone holds its upper bound and
/// the high zone its lower bound, so a value exactly on a bound is never in the OK zone.
enum class Zone { Low, OK, High };

/// What the gauge shows, independent of any control. The defaults are the component's own.
struct GaugeSettings {
  double Min = 0.0;
  double Max = 100.0;
  /// Degrees swept by the scale, centred on straight up; limited to 1..360 when drawn.
  int AngularRange = 270;
  int TickCount = 11;
  bool ShowTicks = true;
  bool ShowTicksScale = false;
  int TickDigits = 1;
  int TickPrecision = 7;
  TColor TickColor = clBlack;
  /// Zone bounds in scale units.
  double LowZoneValue = 20.0;
  double HighZoneValue = 80.0;
  TColor LowZoneColor = clYellow;
  TColor OKZoneColor = clGreen;
  TColor HighZoneColor = clRed;
  bool ShowZones = true;
  /// Zones drawn as outlines that let the background show through, instead of filled.
  bool TransparentZones = true;
  /// Hub diameter in pixels on an 80-pixel gauge; it grows and shrinks with the control.
  int KnobSize = 7;
  int NeedleWidth = 1;
  bool ShowValue = true;
  int ValueDigits = 2;
  int ValuePrecision = 7;
  /// Pixels to move the value text down from its usual place just below the hub (negative: up).
  int ValueVertAdj = 0;
  std::string Caption = "mV";
  bool ShowFrame = true;
  bool LogScale = false;
  TColor Color = clBtnFace;
  /// Colour of the value text and the caption (the font's colour).
  TColor FontColor = clWindowText;
};

/// Size of a UTF-8 text in the font the gauge draws with.
using TextMeasure = std::function<TSize(const std::string& text)>;

/// One zone's stretch of the coloured band along the outer edge of the scale.
struct GaugeBand {
  Zone zone = Zone::OK;
  TColor color = clBlack;
  /// Outline only (transparent zones) instead of filled.
  bool outline_only = false;
  /// Angular extent in degrees, clockwise from straight up (−90 = left, +90 = right).
  double from_deg = 0.0;
  double to_deg = 0.0;
  /// Closed polygon: the outer edge from `from_deg` to `to_deg`, then the inner edge back.
  std::vector<TPoint> points;
};

struct GaugeSegment {
  TPoint a;
  TPoint b;
  TColor color = clBlack;
  int width = 1;
};

/// A text whose box (top-left `at`, size `size`) has been placed; drawn with TextAt(at).
struct GaugeText {
  std::string text;
  TPoint at;
  TSize size;
  TColor color = clBlack;
  /// Rows at the top and the bottom of the box that digits leave empty (the font's leading and
  /// descent): neighbouring texts may overlap there without touching each other's glyphs.
  int ink_inset = 0;
  /// When set, the ink box, one pixel taller each way, is filled with this colour first,
  /// hiding what lies beneath.
  std::optional<TColor> backdrop;
  TRect Box() const { return {at.X, at.Y, at.X + size.cx, at.Y + size.cy}; }
  TRect InkBox() const {
    return {at.X, at.Y + ink_inset, at.X + size.cx, at.Y + size.cy - ink_inset};
  }
};

struct GaugeDisc {
  TRect rect;
  TColor fill = clBlack;
  TColor outline = clBlack;
};

struct GaugeFill {
  TRect rect;
  TColor color = clBlack;
};

/// The dial's ellipses, in pixel-corner coordinates (pixel i spans i..i+1): the band's outer
/// edge has radii rx × ry around (cx, cy), its inner edge rx − band × ry − band.
struct GaugeDial {
  double cx = 0.0;
  double cy = 0.0;
  double rx = 0.0;
  double ry = 0.0;
  double band = 0.0;
  double tick = 0.0;
};

/// Shapes in drawing order: background, frame, band, ticks, labels, caption, needle, value, hub.
struct GaugeLayout {
  GaugeFill background;
  /// Sunken frame: top and left edges in the shadow colour, bottom and right in the highlight.
  std::vector<GaugeFill> frame;
  /// Empty when the control is too small for a dial; only background and frame are drawn then.
  std::optional<GaugeDial> dial;
  std::vector<GaugeBand> bands;
  std::vector<GaugeSegment> ticks;
  std::vector<GaugeText> labels;
  std::optional<GaugeText> caption;
  std::optional<GaugeText> value;
  std::optional<GaugeSegment> needle;
  std::optional<GaugeDisc> knob;
};

/// The position of v along the scale, 0 at Min and 1 at Max, limited to 0..1. Logarithmic when
/// LogScale is set and both ends are positive; linear otherwise; 0 for an empty scale.
double ScaleFraction(const GaugeSettings& s, double v);
/// The value at fraction f (0..1) of the scale; the inverse of ScaleFraction.
double ScaleValue(const GaugeSettings& s, double f);
/// The zone holding v: Low up to and including LowZoneValue, High from HighZoneValue on.
Zone ZoneOf(const GaugeSettings& s, double v);
TColor ZoneColor(const GaugeSettings& s, Zone z);

/// v rounded to `precision` significant digits and written with `digits` decimals ("38",
/// "20.0"); scientific notation when the whole part needs more than `precision` digits.
/// Locale-independent ('.' as separator), never "-0".
std::string FormatGaugeNumber(double v, int precision, int digits);

/// All shapes of a width × height gauge showing `value` (limited to the scale). Never fails:
/// a size too small for a dial yields background and frame only.
GaugeLayout ComputeGaugeLayout(const GaugeSettings& s, int width, int height, double value,
                               const TextMeasure& measure);

}  // namespace gauge
