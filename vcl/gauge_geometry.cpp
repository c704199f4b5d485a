#include "vcl/gauge_geometry.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gauge {
namespace {

constexpr double kPi = 3.14159265358979323846;
// More ticks than pixels along any sane dial; the cap keeps absurd settings cheap.
constexpr int kMaxTicks = 1000;
// Band polygons follow the ellipse in steps of at most this many degrees: at the sizes a gauge
// is shown, a finer step changes no pixel.
constexpr double kBandStepDeg = 3.0;
// The size at which KnobSize is taken literally (pixels of the control's shorter side).
constexpr double kKnobReferenceSide = 80.0;
// A tick within this sine of level (about 20 degrees) counts as level for its label's place.
constexpr double kLevelTick = 0.34;
constexpr int kInkInsetDivisor = 6;

/// The C library writes numbers with the locale's decimal point (Qt takes the user's locale on
/// Linux, "," in many); the gauge shows them with '.'.
std::string WithDotPoint(std::string_view text) {
  const char* point = std::localeconv()->decimal_point;
  const std::size_t at =
      point == nullptr || *point == '\0' ? std::string_view::npos : text.find(point);
  if (at == std::string_view::npos)
    return std::string(text);
  std::string out(text.substr(0, at));
  out += '.';
  out += text.substr(at + std::strlen(point));
  return out;
}

double Rad(double deg) {
  return deg * kPi / 180.0;
}

/// Nearest integer, halves rounded up, kept far inside int so that no setting can overflow.
int Px(double v) {
  if (!(v == v))
    return 0;  // NaN
  v = std::clamp(v, -1e9, 1e9);
  return static_cast<int>(std::floor(v + 0.5));
}

TPoint Pt(double x, double y) {
  return {Px(x), Px(y)};
}

GaugeText MeasuredText(const TextMeasure& measure, std::string text, TColor color) {
  GaugeText t;
  const TSize size = measure ? measure(text) : TSize{};
  t.text = std::move(text);
  t.size = {std::max(size.cx, 0), std::max(size.cy, 0)};
  // A text's box is a font's full cell; digits sit between its leading and its descent, which
  // together take about a third of the cell in the fonts the backends use.
  t.ink_inset = t.size.cy / kInkInsetDivisor;
  t.color = color;
  return t;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool UsesLog(const GaugeSettings& s) {
  return s.LogScale && s.Min > 0.0 && s.Max > 0.0 && s.Min != s.Max;
}

double LimitToScale(const GaugeSettings& s, double v) {
  const double lo = std::min(s.Min, s.Max);
  const double hi = std::max(s.Min, s.Max);
  if (std::isnan(v))
    return s.Min;
  return std::clamp(v, lo, hi);
}

/// The dial: angles in degrees clockwise from straight up, radii relative to the band's edge.
struct Dial {
  double cx, cy, rx, ry;
  double half_range, range;

  double AngleOf(double fraction) const { return -half_range + fraction * range; }
  /// The point at `angle` on the ellipse whose radii are `inset` pixels less than the outer's.
  double X(double angle, double inset) const { return cx + (rx - inset) * std::sin(Rad(angle)); }
  double Y(double angle, double inset) const { return cy - (ry - inset) * std::cos(Rad(angle)); }
  TPoint At(double angle, double inset) const { return Pt(X(angle, inset), Y(angle, inset)); }
};

std::vector<TPoint> BandPolygon(const Dial& d, double from, double to, double thickness) {
  const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / kBandStepDeg)));
  std::vector<TPoint> points;
  points.reserve(2 * static_cast<std::size_t>(steps) + 2);
  for (int i = 0; i <= steps; ++i)
    points.push_back(d.At(from + (to - from) * i / steps, 0.0));
  for (int i = steps; i >= 0; --i) {
    points.push_back(d.At(from + (to - from) * i / steps, thickness));
  }
  return points;
}

/// Keeps the labels that do not overlap a kept neighbour; the first and the last win over the
/// ones between, because a scale without its ends reads wrong while one without a middle label
/// reads fine. (On a full circle the two ends meet, and the first alone stays.)
std::vector<GaugeText> DropCrowdedLabels(std::vector<GaugeText> all) {
  std::vector<GaugeText> kept;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool last = i + 1 == all.size() && i > 0;
    if (last) {
      while (kept.size() > 1 && Overlap(kept.back().InkBox(), all[i].InkBox()))
        kept.pop_back();
      if (kept.size() == 1 && Overlap(kept.back().InkBox(), all[i].InkBox()))
        continue;
      kept.push_back(std::move(all[i]));
    } else if (kept.empty() || !Overlap(kept.back().InkBox(), all[i].InkBox())) {
      kept.push_back(std::move(all[i]));
    }
  }
  return kept;
}

}  // namespace

double ScaleFraction(const GaugeSettings& s, double v) {
  double f = 0.0;
  if (UsesLog(s)) {
    f = v > 0.0 ? std::log(v / s.Min) / std::log(s.Max / s.Min) : 0.0;
  } else if (s.Max != s.Min) {
    f = (v - s.Min) / (s.Max - s.Min);
  }
  if (!std::isfinite(f))
    return f > 0.0 ? 1.0 : 0.0;
  return std::clamp(f, 0.0, 1.0);
}

double ScaleValue(const GaugeSettings& s, double f) {
  f = std::clamp(f, 0.0, 1.0);
  if (UsesLog(s))
    return s.Min * std::pow(s.Max / s.Min, f);
  return s.Min + (s.Max - s.Min) * f;
}

Zone ZoneOf(const GaugeSettings& s, double v) {
  if (v <= s.LowZoneValue)
    return Zone::Low;
  if (v >= s.HighZoneValue)
    return Zone::High;
  return Zone::OK;
}

TColor ZoneColor(const GaugeSettings& s, Zone z) {
  switch (z) {
    case Zone::Low:
      return s.LowZoneColor;
    case Zone::High:
      return s.HighZoneColor;
    case Zone::OK:
      break;
  }
  return s.OKZoneColor;
}

std::string FormatGaugeNumber(double v, int precision, int digits) {
  if (std::isnan(v))
    return "NAN";
  if (std::isinf(v))
    return v > 0 ? "INF" : "-INF";
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);
  // The C library's conversions are exact on both systems, like std::to_chars, but the Windows
  // program carries them anyway; std::to_chars for doubles would add some 200 KB of tables to
  // its static executable.
  char buf[64];
  const int sci_size = std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
  if (sci_size < 0 || sci_size >= static_cast<int>(sizeof buf))
    return {};
  char* const sci_end = buf + sci_size;
  // Rounding to the significant digits first keeps 60.00000000000001 (a tick at 0.6 of the
  // scale) from showing its binary noise when many decimals are asked for. The text is read
  // back in the locale it was written in.
  const double rounded = std::strtod(buf, nullptr);
  const char* const e = std::find(buf, sci_end, 'e');
  int exponent = 0;
  if (e != sci_end) {
    const char* digits_from = e + 1;
    if (digits_from != sci_end && *digits_from == '+')
      ++digits_from;
    std::from_chars(digits_from, sci_end, exponent);
  }
  std::string out;
  if (exponent >= precision) {
    // The exponent as C++ writes it: a sign and at least two digits (Windows' C library pads
    // to three).
    out = WithDotPoint({buf, static_cast<std::size_t>(e - buf)});
    const unsigned magnitude =
        exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10)
      out += '0';
    out += std::to_string(magnitude);
  } else {
    const int fixed_size = std::snprintf(buf, sizeof buf, "%.*f", digits, rounded);
    if (fixed_size < 0 || fixed_size >= static_cast<int>(sizeof buf))
      return {};
    out = WithDotPoint({buf, static_cast<std::size_t>(fixed_size)});
  }
  if (!out.empty() && out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) {
    out.erase(0, 1);
  }
  return out;
}

GaugeLayout ComputeGaugeLayout(const GaugeSettings& s, int width, int height, double value,
                               const TextMeasure& measure) {
  GaugeLayout out;
  width = std::max(width, 0);
  height = std::max(height, 0);
  out.background = {{0, 0, width, height}, s.Color};
  if (width == 0 || height == 0)
    return out;
  if (s.ShowFrame) {
    out.frame = {{{0, 0, width - 1, 1}, clBtnShadow},
                 {{0, 0, 1, height - 1}, clBtnShadow},
                 {{0, height - 1, width, height}, clBtnHighlight},
                 {{width - 1, 0, width, height}, clBtnHighlight}};
  }

  const double v = LimitToScale(s, value);

  const int tick_count = std::clamp(s.TickCount, 0, kMaxTicks);
  auto tick_fraction = [&](int i) { return tick_count > 1 ? double(i) / (tick_count - 1) : 0.0; };
  std::vector<GaugeText> labels;
  int label_height = 0;
  if (s.ShowTicksScale) {
    for (int i = 0; i < tick_count; ++i) {
      labels.push_back(MeasuredText(
          measure,
          FormatGaugeNumber(ScaleValue(s, tick_fraction(i)), s.TickPrecision, s.TickDigits),
          s.TickColor));
      label_height = std::max(label_height, labels.back().size.cy);
    }
  }

  // A gap of one pixel inside the frame keeps the band off the frame's shading.
  const double margin = s.ShowFrame ? 2.0 : 1.0;
  const double top = margin;
  const double bottom = height - margin;
  const double range = std::clamp(s.AngularRange, 1, 360);
  const double half = range / 2.0;
  // Extents of the scale's arc on a unit dial: sideways, and below the hub for ranges over 180.
  const double side = half >= 90.0 ? 1.0 : std::sin(Rad(half));
  const double below = std::max(0.0, -std::cos(Rad(half)));

  const double knob_scale = std::min(width, height) / kKnobReferenceSide;
  const int knob_size = std::clamp(s.KnobSize, 0, 1000);
  const double avail = bottom - top;
  // A hub wider than a third of the height would leave no dial to speak of.
  const int knob_d =
      knob_size > 0 ? std::clamp(Px(knob_size * knob_scale), 2, std::max(2, Px(avail / 3))) : 0;
  const double knob_r = knob_d / 2.0;
  // Room below the hub for the hub itself; the end labels of a flat scale sit above their
  // ticks (see below), so they need none.
  const double ry = std::min(avail / (1.0 + below), avail - knob_r);
  const double rx = (width / 2.0 - margin) / side;
  if (rx < 8.0 || ry < 8.0)
    return out;

  const Dial d{width / 2.0, top + ry, rx, ry, half, range};
  const double band = std::max(2, Px(std::min(rx, ry) * 0.1));
  const double tick = std::max(2, Px(std::min(rx, ry) * 0.1));
  out.dial = GaugeDial{d.cx, d.cy, rx, ry, band, tick};

  if (s.ShowZones) {
    const double f_low = ScaleFraction(s, s.LowZoneValue);
    const double f_high = std::max(f_low, ScaleFraction(s, s.HighZoneValue));
    const struct {
      Zone zone;
      double from, to;
    } zones[] = {{Zone::Low, 0.0, f_low}, {Zone::OK, f_low, f_high}, {Zone::High, f_high, 1.0}};
    for (const auto& z : zones) {
      if (z.to <= z.from)
        continue;
      GaugeBand b;
      b.zone = z.zone;
      b.color = ZoneColor(s, z.zone);
      b.outline_only = s.TransparentZones;
      b.from_deg = d.AngleOf(z.from);
      b.to_deg = d.AngleOf(z.to);
      b.points = BandPolygon(d, b.from_deg, b.to_deg, band);
      out.bands.push_back(std::move(b));
    }
  }

  if (s.ShowTicks) {
    for (int i = 0; i < tick_count; ++i) {
      const double a = d.AngleOf(tick_fraction(i));
      out.ticks.push_back({d.At(a, band), d.At(a, band + tick), s.TickColor, 1});
    }
  }

  // Each label sits just inside its tick: its box touches, from the hub's side, the point one
  // pixel in from the tick's inner end, measured along the line from the hub.
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    GaugeText& t = labels[static_cast<std::size_t>(i)];
    const double a = d.AngleOf(tick_fraction(i));
    const double px = d.X(a, band + tick + 1.0);
    const double py = d.Y(a, band + tick + 1.0);
    double ux = px - d.cx;
    double uy = py - d.cy;
    const double len = std::hypot(ux, uy);
    if (len > 0.0) {
      ux /= len;
      uy /= len;
    } else {
      ux = 0.0;
      uy = -1.0;
    }
    // Placed by their ink, so that the empty rows of the font's cell cost no room.
    const double w = t.size.cx;
    const double h = t.size.cy - 2.0 * t.ink_inset;
    const double reach = w / 2.0 * std::abs(ux) + h / 2.0 * std::abs(uy);
    double left = px - ux * reach - w / 2.0;
    double upper = py - uy * reach - h / 2.0;
    // Beside a level tick a number reads as signed ("-0", "100-") and the needle, pointing
    // there, strikes it out: such labels sit just above their tick instead, inside its end.
    if (std::abs(uy) < kLevelTick) {
      const TPoint inner = d.At(a, band + tick);
      upper = inner.Y - 1.0 - h;
      left = ux < 0 ? inner.X + 1.0 : inner.X - w;
    }
    // Near a corner of a small control a label could poke out of the frame; it moves in.
    if (w <= width - 2 * margin) {
      left = std::clamp(left, margin, width - margin - w);
    }
    if (h <= bottom - top) {
      upper = std::clamp(upper, top, bottom - h);
    }
    t.at = Pt(left, upper - t.ink_inset);
  }
  out.labels = DropCrowdedLabels(std::move(labels));

  if (!s.Caption.empty()) {
    GaugeText c = MeasuredText(measure, s.Caption, s.FontColor);
    // Halfway up the dial's face, where units are printed on a real meter.
    const double face = ry - band - tick - label_height;
    c.at = Pt(d.cx - c.size.cx / 2.0, d.cy - face / 2.0 - c.size.cy / 2.0);
    out.caption = std::move(c);
  }

  if (s.ShowValue) {
    GaugeText t =
        MeasuredText(measure, FormatGaugeNumber(v, s.ValuePrecision, s.ValueDigits), s.FontColor);
    // Placed near the hub, the number lies across the needle's path; it is drawn over the
    // needle on a patch of background so that it reads as a readout, never struck through.
    t.backdrop = s.Color;
    const int adj = std::clamp(s.ValueVertAdj, -100000, 100000);
    t.at = {Px(d.cx - t.size.cx / 2.0), Px(d.cy + knob_r) + adj};
    out.value = std::move(t);
  }

  const double needle_angle = d.AngleOf(ScaleFraction(s, v));
  out.needle = GaugeSegment{Pt(d.cx, d.cy), d.At(needle_angle, band), s.TickColor,
                            std::clamp(s.NeedleWidth, 1, 100)};

  if (knob_d > 0) {
    const int left = Px(d.cx - knob_r);
    const int upper = Px(d.cy - knob_r);
    const Zone zone = ZoneOf(s, v);
    out.knob =
        GaugeDisc{{left, upper, left + knob_d, upper + knob_d}, ZoneColor(s, zone), s.TickColor};
  }
  return out;
}

}  // namespace gauge
