// TCanvas on a GDI device context.
#pragma once

#include "vcl/Graphics.h"  // before windows.h, whose macros would rewrite names in it

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "os/win32/scoped_win32.h"

namespace platform::win32 {

/// Selects a GDI object into a DC for one scope and puts the previous one back.
class SelectionGuard {
 public:
  SelectionGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectionGuard() {
    if (old_ != nullptr && old_ != HGDI_ERROR)
      SelectObject(dc_, old_);
  }
  SelectionGuard(const SelectionGuard&) = delete;
  SelectionGuard& operator=(const SelectionGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

/// Draws on a DC that the caller owns and keeps alive for the canvas's lifetime. Coordinates
/// are the DC's logical units: the caller maps 96-dpi units onto the device when they differ.
/// Every pen, brush and font is selected only for one call and freed after it, so the DC is
/// left as it was found.
class GdiCanvas final : public TCanvas {
 public:
  explicit GdiCanvas(HDC dc) : dc_(dc) {}
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void FillRect(const TRect& r) override;
  void Line(TPoint a, TPoint b) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Ellipse(const TRect& r) override;
  void TextAt(int x, int y, const std::string& text) override;
  TSize TextExtent(const std::string& text) override;

 private:
  /// The GDI font for the current Font, made again only when Font changed.
  HFONT CurrentFont();

  HDC dc_;
  ScopedFont font_;
  std::optional<TFont> font_for_;
};

}  // namespace platform::win32
