/*
 * Translates the component layer's text, colours and fonts into Qt's and carries out canvas calls
 * on a QPainter. PaintControl fills the background, sets up a QtCanvas and lets the control draw
 * through it. The canvas reads Pen, Brush and Font during each call, so a change takes effect with
 * the next shape or text. It only refers to the painter, which must outlive it.
 */
#include "ui/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>

namespace platform::qt {
namespace {

// Bounds that keep a damaged font height from asking Qt for absurd glyph sizes.
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 1024;
}  // namespace

QString Text(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), std::ssize(utf8));
}

QColor ToQColor(TColor color) {
  const TColor c = ResolveSystemColor(color);
  return QColor(ColorR(c), ColorG(c), ColorB(c));
}

QFont ToQFont(const TFont& font) {
  QFont f(Text(font.Name));
  // -12 gives 12 pixels and -5000 is cut to 1024; a Height of 0 matches neither branch and leaves
  // Qt's default size.
  if (font.Height < 0) {
    f.setPixelSize(std::clamp(-font.Height, kMinPixelSize, kMaxPixelSize));
  } else if (font.Height > 0) {
    // A positive height names the cell; scale the character size until the cell fits it.
    const int cell = std::clamp(font.Height, kMinPixelSize, kMaxPixelSize);
    f.setPixelSize(cell);
    // One measured correction, rounded down: if size 16 turns out 20 high, it becomes 16 * 16 / 20
    // = 12.
    const int got = QFontMetrics(f).height();
    if (got > cell)
      f.setPixelSize(std::max(kMinPixelSize, cell * cell / got));
  }
  f.setBold(font.Bold);
  return f;
}

QPalette ClassicPalette() {
  const QColor face = ToQColor(clBtnFace);
  const QColor light = ToQColor(clBtnHighlight);
  const QColor shadow = ToQColor(clBtnShadow);
  const QColor text = ToQColor(clWindowText);
  const QColor base = ToQColor(clWindow);
  const QColor midlight(0xE3, 0xE3, 0xE3);
  const QColor dark_shadow(0x69, 0x69, 0x69);
  const QColor gray_text(0x6D, 0x6D, 0x6D);
  const QColor highlight(0x00, 0x78, 0xD7);
  const QColor info(0xFF, 0xFF, 0xE1);

  QPalette pal(text, face, light, shadow, shadow, text, light, base, face);
  pal.setColor(QPalette::Midlight, midlight);
  pal.setColor(QPalette::Shadow, dark_shadow);
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::AlternateBase, face);
  pal.setColor(QPalette::Highlight, highlight);
  pal.setColor(QPalette::HighlightedText, light);
  pal.setColor(QPalette::ToolTipBase, info);
  pal.setColor(QPalette::ToolTipText, text);
  pal.setColor(QPalette::PlaceholderText, gray_text);
  // Must follow the setColor calls above, which set a role for every colour group and would
  // overwrite the disabled grey.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, gray_text);
  return pal;
}

QtCanvas::QtCanvas(QPainter& painter) : p_(painter) {
  p_.setRenderHint(QPainter::Antialiasing, false);
}

void QtCanvas::UsePenAndBrush() {
  // Without a pen, polygons and ellipses are still filled.
  if (Pen.Width <= 0) {
    p_.setPen(Qt::NoPen);
  } else {
    // GDI draws wide pens with round ends and joins; a one-pixel line stops short of its end.
    const bool thin = Pen.Width == 1;
    p_.setPen(QPen(ToQColor(Pen.Color), Pen.Width, Qt::SolidLine, thin ? Qt::FlatCap : Qt::RoundCap,
                   thin ? Qt::MiterJoin : Qt::RoundJoin));
  }
  if (Brush.Style == TBrushStyle::bsClear) {
    p_.setBrush(Qt::NoBrush);
  } else {
    p_.setBrush(ToQColor(Brush.Color));
  }
}

const QFont& QtCanvas::CurrentFont() {
  // Font can be changed between calls, so it is compared by value; the conversion, which may
  // measure the font, runs only on first use or after a change.
  if (!font_key_ || !(*font_key_ == Font)) {
    font_ = ToQFont(Font);
    font_key_ = Font;
  }
  return font_;
}

void QtCanvas::FillRect(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  // Takes Brush.Color whatever Brush.Style says, and draws no outline.
  p_.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
}

void QtCanvas::Line(TPoint a, TPoint b) {
  if (Pen.Width <= 0)
    return;
  UsePenAndBrush();
  p_.drawLine(QPoint(a.X, a.Y), QPoint(b.X, b.Y));
}

void QtCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2)
    return;
  QPolygon poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const TPoint& pt : points)
    poly << QPoint(pt.X, pt.Y);
  UsePenAndBrush();
  p_.drawPolygon(poly);
}

void QtCanvas::Ellipse(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  // With Left 10 and Right 20 the box is 9 wide, so its right edge line lies at 19.
  UsePenAndBrush();
  // An aliased outline on the box's edge lines covers the pixel right/below each edge, so a
  // box one pixel smaller keeps the figure inside [Left, Right) × [Top, Bottom).
  p_.drawEllipse(QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void QtCanvas::TextAt(int x, int y, const std::string& text) {
  const QFont& f = CurrentFont();
  p_.setFont(f);
  p_.setPen(ToQColor(Font.Color));
  // y is the top of the text but Qt wants the baseline: y 5 with an ascent of 12 draws at 17.
  p_.drawText(QPoint(x, y + QFontMetrics(f, p_.device()).ascent()), Text(text));
}

TSize QtCanvas::TextExtent(const std::string& text) {
  const QFontMetrics m(CurrentFont(), p_.device());
  // The height is the font's, not the text's: an empty text is 0 wide but keeps the full height.
  return {m.horizontalAdvance(Text(text)), m.height()};
}

void PaintControl(QPainter& painter, TCustomControl& control, int width, int height) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(0, 0, width, height), ToQColor(control.Color()));
  QtCanvas canvas(painter);
  canvas.Font = control.Font();
  // A FillRect in the control's paint code thus erases to the background until it picks another
  // brush colour.
  canvas.Brush.Color = control.Color();
  control.NativePaint(canvas);
}

}  // namespace platform::qt
