// The gauge control: a needle over a scale with coloured zones, painted through TCanvas.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/gauge_geometry.h"

/// A self-drawing gauge. Its geometry is gauge::ComputeGaugeLayout; Paint only draws the shapes,
/// so every backend shows the same picture. Caption, Color, Font and PopupMenu are the
/// control's own (TControl); everything else is kept here.
class TAnalogMeter : public TCustomControl {
 public:
  explicit TAnalogMeter(TComponent* AOwner);

  /// The shown value, limited to the scale. A write that leaves the stored number as it was
  /// does nothing at all: no repaint, no event.
  float Value() const { return value_; }
  void SetValue(float v);

  double Min() const { return s_.Min; }
  void SetMin(double v);
  double Max() const { return s_.Max; }
  void SetMax(double v);
  int AngularRange() const { return s_.AngularRange; }
  void SetAngularRange(int v) { Set(s_.AngularRange, v); }
  int TickCount() const { return s_.TickCount; }
  void SetTickCount(int v) { Set(s_.TickCount, v); }
  bool ShowTicks() const { return s_.ShowTicks; }
  void SetShowTicks(bool v) { Set(s_.ShowTicks, v); }
  bool ShowTicksScale() const { return s_.ShowTicksScale; }
  void SetShowTicksScale(bool v) { Set(s_.ShowTicksScale, v); }
  int TickDigits() const { return s_.TickDigits; }
  void SetTickDigits(int v) { Set(s_.TickDigits, v); }
  int TickPrecision() const { return s_.TickPrecision; }
  void SetTickPrecision(int v) { Set(s_.TickPrecision, v); }
  TColor TickColor() const { return s_.TickColor; }
  void SetTickColor(TColor v) { Set(s_.TickColor, v); }

  /// Zone bounds in percent of the scale (0 at Min, 100 at Max, logarithmic on a log scale).
  double LowZone() const;
  void SetLowZone(double percent);
  double HighZone() const;
  void SetHighZone(double percent);
  /// Zone bounds in scale units: the low zone holds values up to and including LowZoneValue,
  /// the high zone those from HighZoneValue on.
  double LowZoneValue() const { return s_.LowZoneValue; }
  void SetLowZoneValue(double v);
  double HighZoneValue() const { return s_.HighZoneValue; }
  void SetHighZoneValue(double v);
  TColor LowZoneColor() const { return s_.LowZoneColor; }
  void SetLowZoneColor(TColor v) { Set(s_.LowZoneColor, v); }
  TColor OKZoneColor() const { return s_.OKZoneColor; }
  void SetOKZoneColor(TColor v) { Set(s_.OKZoneColor, v); }
  TColor HighZoneColor() const { return s_.HighZoneColor; }
  void SetHighZoneColor(TColor v) { Set(s_.HighZoneColor, v); }
  bool ShowZones() const { return s_.ShowZones; }
  void SetShowZones(bool v) { Set(s_.ShowZones, v); }
  bool TransparentZones() const { return s_.TransparentZones; }
  void SetTransparentZones(bool v) { Set(s_.TransparentZones, v); }

  int KnobSize() const { return s_.KnobSize; }
  void SetKnobSize(int v) { Set(s_.KnobSize, v); }
  int NeedleWidth() const { return s_.NeedleWidth; }
  void SetNeedleWidth(int v) { Set(s_.NeedleWidth, v); }
  bool ShowValue() const { return s_.ShowValue; }
  void SetShowValue(bool v) { Set(s_.ShowValue, v); }
  int ValueDigits() const { return s_.ValueDigits; }
  void SetValueDigits(int v) { Set(s_.ValueDigits, v); }
  int ValuePrecision() const { return s_.ValuePrecision; }
  void SetValuePrecision(int v) { Set(s_.ValuePrecision, v); }
  int ValueVertAdj() const { return s_.ValueVertAdj; }
  void SetValueVertAdj(int v) { Set(s_.ValueVertAdj, v); }
  bool ShowFrame() const { return s_.ShowFrame; }
  void SetShowFrame(bool v) { Set(s_.ShowFrame, v); }
  /// The component has no background picture to show, so this flag changes nothing drawn;
  /// it is kept so that a form's settings can be written as they are.
  bool ShowBackground() const { return show_background_; }
  void SetShowBackground(bool v) { show_background_ = v; }
  bool LogScale() const { return s_.LogScale; }
  void SetLogScale(bool v);

  /// Everything the geometry needs, with the control's caption and colours filled in.
  gauge::GaugeSettings Settings() const;

  /// Raised after the stored value has changed (the new value is already in Value()).
  TNotifyEvent onChange;
  /// Raised after onChange when the value entered the high zone (reached HighZoneValue).
  TNotifyEvent onRiseAboveHigh;
  /// Raised after onChange when the value left the high zone (went below HighZoneValue).
  TNotifyEvent onFallBelowHigh;
  /// Raised after onChange when the value left the low zone (went above LowZoneValue).
  TNotifyEvent onRiseAboveLow;
  /// Raised after onChange when the value entered the low zone (reached LowZoneValue).
  TNotifyEvent onFallBelowLow;

 protected:
  void Paint(TCanvas& canvas) override;
  /// Caption, colour and font are part of the picture: their changes repaint as well.
  void Changed(platform::Prop what) override;

 private:
  template <class T>
  void Set(T& field, T v) {
    if (field == v)
      return;
    field = v;
    Invalidate();
  }
  /// Puts the stored value back inside the scale after the scale changed.
  void Relimit();
  void RaiseEvents(float old_value, float new_value);

  /// A text's size in the font it was measured in.
  struct MeasuredText {
    std::string text;
    TSize size;
  };
  /// Measures through the canvas, remembering the last few texts: the scale's labels and the
  /// value come back at every repaint, and measuring a text means laying it out.
  TSize Measure(TCanvas& canvas, const std::string& text);

  gauge::GaugeSettings s_;
  float value_ = 0.0f;
  bool show_background_ = false;
  TFont measured_font_;
  std::vector<MeasuredText> measured_;
};

/// Draws the shapes of a layout, in their order, onto the canvas; `font` is the control's font
/// (each text is drawn in its own colour).
void DrawGaugeLayout(TCanvas& canvas, const gauge::GaugeLayout& layout, const TFont& font);
