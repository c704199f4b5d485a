// (Member names avoid the names that windows.h defines as macros: TextOut, RGB, ...)
// Colours, geometry records, fonts, the drawing surface and icon objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"

/// 0x00BBGGRR for plain colours; system colours have the top byte 0x80 and the system's
/// colour index in the low byte, resolved by the backend at drawing time.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colours (Windows COLOR_* indices).
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnShadow = 0x80000010;
inline constexpr TColor clBtnHighlight = 0x80000014;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clWindow = 0x80000005;

inline constexpr bool IsSystemColor(TColor c) {
  return (c & 0xFF000000u) == 0x80000000u;
}
/// The colour a system colour stands for in the classic light scheme; plain colours pass through.
/// Backends that know the desktop's real scheme use that instead when they draw on screen.
TColor ResolveSystemColor(TColor c);
inline constexpr std::uint8_t ColorR(TColor c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
inline constexpr std::uint8_t ColorG(TColor c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
inline constexpr std::uint8_t ColorB(TColor c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
inline constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

/// Right and Bottom are exclusive, as in GDI.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

/// The font's character set; the values are the system's (DEFAULT_CHARSET, SHIFTJIS_CHARSET),
/// named apart from windows.h's macros of the same names.
enum class TFontCharset : std::uint8_t { Default = 1, ShiftJis = 128 };

/// Height < 0 is the character height in pixels at 96 dpi (the usual way of asking).
struct TFont {
  std::string Name = "ＭＳ Ｐゴシック";
  int Height = -12;
  TColor Color = clWindowText;
  TFontCharset Charset = TFontCharset::ShiftJis;
  bool Bold = false;
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

/// A drawing surface in the control's own pixels (96 dpi units; the backend scales).
/// Shapes are filled with Brush (unless bsClear) and outlined with Pen (Width 0 = no outline).
class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TPen Pen;
  TBrush Brush;
  TFont Font;

  /// Fills the rectangle with Brush.Color; no outline.
  virtual void FillRect(const TRect& r) = 0;
  /// A straight line from a to b in Pen.Color, Pen.Width pixels wide.
  virtual void Line(TPoint a, TPoint b) = 0;
  /// A closed polygon filled with Brush and outlined with Pen.
  virtual void Polygon(const std::vector<TPoint>& points) = 0;
  /// The ellipse inscribed in r, filled with Brush and outlined with Pen.
  virtual void Ellipse(const TRect& r) = 0;
  /// UTF-8 text with its top-left corner at (x, y), in Font, on a transparent background.
  virtual void TextAt(int x, int y, const std::string& text) = 0;
  /// Width and height of the text in Font.
  virtual TSize TextExtent(const std::string& text) = 0;
};

namespace platform {
class INativeIcon;
struct ArgbImage;
}  // namespace platform

/// An icon object: holds one native icon (or none) and frees it with itself.
class TIcon : public TObject {
 public:
  TIcon();
  ~TIcon() override;
  /// The native icon handle (HICON on Windows; a process-unique id elsewhere), 0 when empty.
  std::uintptr_t Handle() const;
  bool Empty() const { return native_ == nullptr; }
  /// Replaces the icon's image with a copy of the picture.
  void Assign(const platform::ArgbImage& image);
  /// Loads an icon resource of the program ("MAINICON") at the given size.
  void LoadFromResourceName(const std::string& name, int size);
  const platform::INativeIcon* Native() const { return native_.get(); }

 private:
  std::unique_ptr<platform::INativeIcon> native_;
};
