// Drawing for the Qt backend: text, colours, fonts and the QPainter-backed TCanvas.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <optional>
#include <string>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class QPainter;

namespace platform::qt {

/// A QString from the component layer's UTF-8 text.
QString Text(const std::string& utf8);
/// System colours resolve through ResolveSystemColor everywhere in this backend (widget
/// palettes and canvas alike), so a control and the gauge drawn on it agree on clBtnFace.
QColor ToQColor(TColor color);
/// The font a TFont asks for; Height < 0 is the character height in pixels, Height > 0 the
/// cell height (characters plus internal leading).
QFont ToQFont(const TFont& font);
/// The application palette in the classic light scheme that the system colours stand for.
QPalette ClassicPalette();

/// A TCanvas on a QPainter. Shapes are drawn without antialiasing so that their pixels match
/// the GDI backend's: rectangles and ellipses cover [Left, Right) × [Top, Bottom), a one-pixel
/// line leaves out its end point.
class QtCanvas final : public TCanvas {
 public:
  explicit QtCanvas(QPainter& painter);
  void FillRect(const TRect& r) override;
  void Line(TPoint a, TPoint b) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Ellipse(const TRect& r) override;
  void TextAt(int x, int y, const std::string& text) override;
  TSize TextExtent(const std::string& text) override;

 private:
  void UsePenAndBrush();
  const QFont& CurrentFont();
  QPainter& p_;
  std::optional<TFont> font_key_;
  QFont font_;
};

/// Fills the control's area with its Color and lets it paint itself on a QtCanvas whose font
/// and brush start as the control's. Exceptions from the control's Paint propagate.
void PaintControl(QPainter& painter, TCustomControl& control, int width, int height);

}  // namespace platform::qt
