#include "ui/win32/ui_internal.h"

#include <cstring>
#include <limits>

#include "ui/win32/ui_canvas.h"
#include "ui/win32/ui_text.h"

namespace platform::win32 {
namespace {

/// The pen for outlines; Width 0 means no outline at all.
ScopedPen MakePen(const TPen& pen) {
  if (pen.Width <= 0)
    return ScopedPen();
  return ScopedPen(CreatePen(PS_SOLID, pen.Width, ToColorRef(pen.Color)));
}

ScopedBrush MakeBrush(const TBrush& brush) {
  if (brush.Style == TBrushStyle::bsClear)
    return ScopedBrush();
  return ScopedBrush(CreateSolidBrush(ToColorRef(brush.Color)));
}

// Stock objects are not freed; an empty owner stands for the stock "draw nothing" object.
HGDIOBJ PenOrNull(const ScopedPen& pen) {
  return pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(NULL_PEN);
}
HGDIOBJ BrushOrNull(const ScopedBrush& brush) {
  return brush ? static_cast<HGDIOBJ>(brush.get()) : GetStockObject(NULL_BRUSH);
}

}  // namespace

COLORREF ToColorRef(TColor color) {
  if (IsSystemColor(color))
    return GetSysColor(static_cast<int>(color & 0xFF));
  // A plain TColor is laid out as 0x00BBGGRR, exactly like a COLORREF.
  return static_cast<COLORREF>(color & 0x00FFFFFF);
}

ScopedFont CreateGdiFont(const TFont& font, int dpi) {
  const std::wstring face = Widen(font.Name);
  LOGFONTW lf{};
  lf.lfHeight = Scale(font.Height, dpi);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = static_cast<BYTE>(font.Charset);
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // Longer names than LOGFONT holds cannot name an installed font; leave the face to the mapper.
  if (face.size() < LF_FACESIZE)
    std::memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * 2);
  return ScopedFont(CreateFontIndirectW(&lf));
}

void GdiCanvas::FillRect(const TRect& r) {
  if (Brush.Style == TBrushStyle::bsClear)
    return;
  ScopedBrush brush(CreateSolidBrush(ToColorRef(Brush.Color)));
  RECT rect{r.Left, r.Top, r.Right, r.Bottom};
  ::FillRect(dc_, &rect, brush.get());
}

void GdiCanvas::Line(TPoint a, TPoint b) {
  ScopedPen pen = MakePen(Pen);
  if (!pen)
    return;
  SelectionGuard use_pen(dc_, pen.get());
  MoveToEx(dc_, a.X, a.Y, nullptr);
  LineTo(dc_, b.X, b.Y);
}

void GdiCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2 || points.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return;
  std::vector<POINT> pts;
  pts.reserve(points.size());
  for (const TPoint& p : points)
    pts.push_back(POINT{p.X, p.Y});
  ScopedPen pen = MakePen(Pen);
  ScopedBrush brush = MakeBrush(Brush);
  SelectionGuard use_pen(dc_, PenOrNull(pen));
  SelectionGuard use_brush(dc_, BrushOrNull(brush));
  ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
}

void GdiCanvas::Ellipse(const TRect& r) {
  ScopedPen pen = MakePen(Pen);
  ScopedBrush brush = MakeBrush(Brush);
  SelectionGuard use_pen(dc_, PenOrNull(pen));
  SelectionGuard use_brush(dc_, BrushOrNull(brush));
  // Without a pen GDI leaves the right and bottom edge out; widen by one to fill the same area.
  const int grow = pen ? 0 : 1;
  ::Ellipse(dc_, r.Left, r.Top, r.Right + grow, r.Bottom + grow);
}

HFONT GdiCanvas::CurrentFont() {
  if (!font_for_ || !(*font_for_ == Font)) {
    // The canvas's logical units are 96-dpi pixels already.
    font_ = CreateGdiFont(Font, 96);
    font_for_ = Font;
  }
  return font_.get();
}

void GdiCanvas::TextAt(int x, int y, const std::string& text) {
  const std::wstring w = Widen(text);
  if (w.empty())
    return;
  SelectionGuard use_font(dc_, CurrentFont());
  const int old_mode = SetBkMode(dc_, TRANSPARENT);
  const COLORREF old_color = SetTextColor(dc_, ToColorRef(Font.Color));
  const UINT old_align = SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(dc_, x, y, w.c_str(), static_cast<int>(w.size()));
  SetTextAlign(dc_, old_align);
  SetTextColor(dc_, old_color);
  SetBkMode(dc_, old_mode);
}

TSize GdiCanvas::TextExtent(const std::string& text) {
  const std::wstring w = Widen(text);
  SelectionGuard use_font(dc_, CurrentFont());
  SIZE size{0, 0};
  if (w.empty()) {
    // The height of an empty text is still the line height.
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc_, &tm))
      size.cy = tm.tmHeight;
  } else {
    GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size);
  }
  return TSize{size.cx, size.cy};
}

}  // namespace platform::win32

namespace platform {

ArgbImage RenderToImage(TCustomControl& control, int width, int height) {
  ArgbImage image;
  // Anything larger than a screen is a caller's mistake, not a picture to allocate.
  constexpr int kMaxSide = 8192;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return image;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as ArgbImage
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win32::ScopedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  win32::ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!bitmap || !dc || bits == nullptr)
    return image;
  {
    win32::SelectionGuard use(dc.get(), bitmap.get());

    win32::ScopedBrush background(CreateSolidBrush(win32::ToColorRef(control.Color())));
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, background.get());
    win32::GdiCanvas canvas(dc.get());
    canvas.Font = control.Font();
    control.NativePaint(canvas);
    GdiFlush();
  }
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::memcpy(image.pixels.data(), bits, image.pixels.size() * sizeof(std::uint32_t));
  // A 32-bit DIB holds 0x00RRGGBB per pixel; GDI leaves the top byte undefined.
  for (std::uint32_t& p : image.pixels)
    p = 0xFF000000u | (p & 0x00FFFFFFu);
  return image;
}

}  // namespace platform
