// The gauge as the monitor window sets it up, shared by the gauge's tests.
#pragma once

#include "vcl/AnalogMeter.h"
#include "vcl/gauge_geometry.h"

namespace gauge_test {

/// The monitor window's gauge settings, as plain settings for the geometry.
inline gauge::GaugeSettings WindowSettings() {
  gauge::GaugeSettings s;
  s.Min = 0;
  s.Max = 100;
  s.AngularRange = 180;
  s.TickCount = 6;
  s.ShowTicks = true;
  s.ShowTicksScale = true;
  s.TickDigits = 0;
  s.TickColor = clNavy;
  s.LowZoneValue = 30;
  s.HighZoneValue = 70;
  s.LowZoneColor = clAqua;
  s.OKZoneColor = clLime;
  s.HighZoneColor = clRed;
  s.ShowZones = true;
  s.TransparentZones = false;
  s.KnobSize = 10;
  s.NeedleWidth = 2;
  s.ShowValue = true;
  s.ValueDigits = 0;
  s.ValueVertAdj = -20;
  s.Caption = "";
  s.ShowFrame = true;
  s.LogScale = false;
  s.Color = clBtnFace;
  s.FontColor = clWindowText;
  return s;
}

/// The same set-up through the control's properties, in the order the window applies them.
inline void ConfigureLikeMonitorWindow(TAnalogMeter& m) {
  m.SetBounds(0, 0, 100, 65);
  m.SetMax(100);
  m.SetAngularRange(180);
  m.SetTickCount(6);
  m.SetTickDigits(0);
  m.SetTickColor(clNavy);
  m.SetLowZone(30);
  m.SetLowZoneValue(30);
  m.SetHighZone(70);
  m.SetHighZoneValue(70);
  m.SetLowZoneColor(clAqua);
  m.SetOKZoneColor(clLime);
  m.SetHighZoneColor(clRed);
  m.SetTransparentZones(false);
  m.SetKnobSize(10);
  m.SetNeedleWidth(2);
  m.SetValueDigits(0);
  m.SetValueVertAdj(-20);
  m.SetShowBackground(false);
  m.SetColor(clBtnFace);
  m.SetShowTicksScale(true);
  m.SetCaption("");
}

/// Text sizes of a 12-pixel proportional font: digits about 7 pixels wide.
inline TSize Font12(const std::string& text) {
  return {7 * static_cast<int>(text.size()), 12};
}

}  // namespace gauge_test
