/*
 * Keeps a gauge's settings and reading, raises events when the reading moves, and paints the
 * result. Setters write s_ and ask for a repaint; moving a scale limit also sends the reading
 * through SetValue again, so it can raise the same events as a written value. Painting hands a
 * fresh copy of the settings to the gauge code, which returns shapes to draw in a fixed order,
 * with text sizes coming from a small cache.
 */
#include "vcl/AnalogMeter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TAnalogMeter::TAnalogMeter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 100);
  // Settings() replaces s_.Caption with the control's caption, so the default has to be handed
  // over here to show.
  SetCaption(s_.Caption);
}

void TAnalogMeter::SetValue(float v) {
  // NaN has no place on a scale; ignoring it keeps the last good reading on show.
  if (std::isnan(v))
    return;
  // Min may lie above Max: with Min 100 and Max 0, writing 150 stores 100. Holding both limits
  // within float's range keeps the cast below finite.
  const double lo = std::clamp(std::min(s_.Min, s_.Max), double(-FLT_MAX), double(FLT_MAX));
  const double hi = std::clamp(std::max(s_.Min, s_.Max), double(-FLT_MAX), double(FLT_MAX));
  const float limited = static_cast<float>(std::clamp(double(v), lo, hi));
  // Compared after limiting, so on a 0 to 100 scale a reading of 100 ignores a write of 120.
  if (limited == value_)
    return;
  const float old = value_;
  value_ = limited;
  Invalidate();
  RaiseEvents(old, limited);
}

void TAnalogMeter::RaiseEvents(float old_value, float new_value) {
  // Handlers run after the state is complete, so one that reads Value() or writes it again
  // sees a consistent control. Crossings are reported in the order the needle passes them.
  if (onChange)
    onChange(this);
  const gauge::Zone from = gauge::ZoneOf(s_, old_value);
  const gauge::Zone to = gauge::ZoneOf(s_, new_value);
  if (from == to)
    return;
  const bool rising = new_value > old_value;
  auto raise = [this](const TNotifyEvent& e) {
    if (e)
      e(this);
  };
  // With zone bounds 20 and 80, a jump from 10 to 90 raises onRiseAboveLow, then onRiseAboveHigh;
  // 10 to 50 raises only the first.
  if (rising) {
    if (from == gauge::Zone::Low)
      raise(onRiseAboveLow);
    if (to == gauge::Zone::High)
      raise(onRiseAboveHigh);
  } else {
    if (from == gauge::Zone::High)
      raise(onFallBelowHigh);
    if (to == gauge::Zone::Low)
      raise(onFallBelowLow);
  }
}

void TAnalogMeter::Relimit() {
  // Lowering Max from 100 to 50 turns a reading of 80 into 50 and raises onChange; a reading still
  // in range returns early.
  SetValue(value_);
}

void TAnalogMeter::SetMin(double v) {
  if (std::isnan(v))
    return;
  Set(s_.Min, v);
  Relimit();
}

void TAnalogMeter::SetMax(double v) {
  if (std::isnan(v))
    return;
  Set(s_.Max, v);
  Relimit();
}

void TAnalogMeter::SetLogScale(bool v) {
  Set(s_.LogScale, v);
}

double TAnalogMeter::LowZone() const {
  return gauge::ScaleFraction(s_, s_.LowZoneValue) * 100.0;
}

double TAnalogMeter::HighZone() const {
  return gauge::ScaleFraction(s_, s_.HighZoneValue) * 100.0;
}

void TAnalogMeter::SetLowZone(double percent) {
  if (std::isnan(percent))
    return;
  // Only the scale-unit bound is stored, so the percentage read back can differ once Min or Max
  // moves.
  SetLowZoneValue(gauge::ScaleValue(s_, percent / 100.0));
}

void TAnalogMeter::SetHighZone(double percent) {
  if (std::isnan(percent))
    return;
  SetHighZoneValue(gauge::ScaleValue(s_, percent / 100.0));
}

void TAnalogMeter::SetLowZoneValue(double v) {
  if (!std::isnan(v))
    Set(s_.LowZoneValue, v);
}

void TAnalogMeter::SetHighZoneValue(double v) {
  if (!std::isnan(v))
    Set(s_.HighZoneValue, v);
}

gauge::GaugeSettings TAnalogMeter::Settings() const {
  gauge::GaugeSettings s = s_;
  s.Caption = Caption();
  s.Color = Color();
  s.FontColor = Font().Color;
  return s;
}

void TAnalogMeter::Changed(platform::Prop what) {
  TCustomControl::Changed(what);
  if (what == platform::Prop::Caption || what == platform::Prop::Color ||
      what == platform::Prop::Font) {
    TCustomControl::Changed(platform::Prop::Repaint);
  }
}

TSize TAnalogMeter::Measure(TCanvas& canvas, const std::string& text) {
  // Enough for a scale's labels, the caption and a few values.
  constexpr std::size_t kRemembered = 32;
  // Sizes hold for one font only, so a different font empties the cache.
  if (!(measured_font_ == canvas.Font)) {
    measured_.clear();
    measured_font_ = canvas.Font;
  }
  for (const MeasuredText& known : measured_) {
    if (known.text == text)
      return known.size;
  }
  const TSize size = canvas.TextExtent(text);
  // Drops the text stored longest ago; a hit does not renew an entry's place.
  if (measured_.size() == kRemembered)
    measured_.erase(measured_.begin());
  measured_.push_back({text, size});
  return size;
}

void TAnalogMeter::Paint(TCanvas& canvas) {
  // Must precede the layout, as Measure sizes text in the canvas's current font.
  canvas.Font = Font();
  const auto measure = [this, &canvas](const std::string& text) { return Measure(canvas, text); };
  const gauge::GaugeLayout layout =
      gauge::ComputeGaugeLayout(Settings(), Width(), Height(), value_, measure);
  DrawGaugeLayout(canvas, layout, Font());
}

void DrawGaugeLayout(TCanvas& canvas, const gauge::GaugeLayout& layout, const TFont& font) {
  auto fill = [&canvas](const gauge::GaugeFill& f) {
    canvas.Brush = {f.color, TBrushStyle::bsSolid};
    canvas.FillRect(f.rect);
  };
  auto text = [&canvas, &font](const gauge::GaugeText& t) {
    canvas.Font = font;
    if (t.backdrop) {
      canvas.Brush = {*t.backdrop, TBrushStyle::bsSolid};
      const TRect ink = t.InkBox();
      canvas.FillRect({ink.Left, ink.Top - 1, ink.Right, ink.Bottom + 1});
    }
    canvas.Font.Color = t.color;
    canvas.TextAt(t.at.X, t.at.Y, t.text);
  };
  auto line = [&canvas](const gauge::GaugeSegment& s) {
    canvas.Pen = {s.color, s.width};
    canvas.Line(s.a, s.b);
  };

  fill(layout.background);
  for (const auto& edge : layout.frame)
    fill(edge);
  for (const auto& band : layout.bands) {
    // The outline in the band's own colour closes the seams between neighbouring zones,
    // which fill rules alone would leave open on one side or the other.
    canvas.Pen = {band.color, 1};
    canvas.Brush = {band.color, band.outline_only ? TBrushStyle::bsClear : TBrushStyle::bsSolid};
    canvas.Polygon(band.points);
  }
  for (const auto& tick : layout.ticks)
    line(tick);
  for (const auto& label : layout.labels)
    text(label);
  if (layout.caption)
    text(*layout.caption);
  if (layout.needle)
    line(*layout.needle);
  // Drawn after the needle so that a backdrop covers it; the knob goes on top of both.
  if (layout.value)
    text(*layout.value);
  if (layout.knob) {
    canvas.Pen = {layout.knob->outline, 1};
    canvas.Brush = {layout.knob->fill, TBrushStyle::bsSolid};
    canvas.Ellipse(layout.knob->rect);
  }
}
