// The Qt canvas (through RenderToImage), fonts and icons.
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <functional>

#include "tests/qt/qt_test_support.h"
#include "ui/qt/qt_canvas.h"
#include "vcl/Graphics.h"

namespace {

using qt_test::QtBackend;

class Shapes : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Must be set before the control is rendered: Paint calls it unchecked, and an empty
  // std::function throws std::bad_function_call.
  std::function<void(TCanvas&)> draw;

 protected:
  void Paint(TCanvas& canvas) override { draw(canvas); }
};

constexpr std::uint32_t Argb(TColor c) {
  // Alpha is forced to FF so the result compares directly with an opaque image pixel: clRed
  // becomes 0xFFFF0000.
  return 0xFF000000u | (std::uint32_t{ColorR(c)} << 16) | (std::uint32_t{ColorG(c)} << 8) |
         ColorB(c);
}

TEST_F(QtBackend, RenderedShapesCoverTheirBoxesWithoutAntialiasing) {
  auto* c = new Shapes(app_.get());
  c->SetColor(clWhite);
  c->draw = [](TCanvas& canvas) {
    canvas.Brush.Color = clRed;
    canvas.FillRect({2, 2, 6, 6});
    canvas.Pen.Color = clBlue;
    canvas.Pen.Width = 1;
    canvas.Line({0, 10}, {9, 10});
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clLime;
    // The pen is still 1 wide from the line above, so the outline is black just inside the box:
    // columns 10 and 19 at mid-height, with 20 already outside.
    canvas.Ellipse({10, 0, 20, 10});
    canvas.Pen.Width = 0;
    canvas.Brush.Color = clNavy;
    canvas.Polygon({{0, 12}, {8, 12}, {8, 20}});
  };
  const platform::ArgbImage img = platform::RenderToImage(*c, 24, 24);
  ASSERT_EQ(img.width, 24);
  ASSERT_EQ(img.height, 24);
  struct Px {
    int x, y;
    TColor color;
  };
  const Px expected[] = {
      {2, 2, clRed},    {5, 5, clRed},    {6, 6, clWhite},   {1, 2, clWhite},   // [2, 6)
      {0, 10, clBlue},  {8, 10, clBlue},  {9, 10, clWhite},                     // no end point
      {15, 5, clLime},  {10, 5, clBlack}, {19, 5, clBlack},  {20, 5, clWhite},  // [10, 20)
      {15, 0, clBlack}, {15, 9, clBlack}, {15, 10, clWhite}, {10, 0, clWhite},
      {7, 13, clNavy},  {1, 19, clWhite}, {23, 23, clWhite},
  };
  for (const Px& p : expected) {
    EXPECT_EQ(img.At(p.x, p.y), Argb(p.color)) << "at " << p.x << "," << p.y;
  }
  // Not a single blended pixel: every pixel is one of the colours drawn.
  for (std::uint32_t px : img.pixels) {
    // Antialiasing would leave mixtures such as pink between red and white, which match none of
    // the six colours.
    const bool known = px == Argb(clWhite) || px == Argb(clRed) || px == Argb(clBlue) ||
                       px == Argb(clLime) || px == Argb(clBlack) || px == Argb(clNavy);
    EXPECT_TRUE(known) << std::hex << px;
    // One stray pixel is enough to fail; stopping here avoids up to 576 messages for a 24 × 24
    // picture.
    if (!known)
      break;
  }
  c->Free();
}

TEST_F(QtBackend, RenderedBackgroundIsTheControlsColourAndWideLinesAreWide) {
  auto* c = new Shapes(app_.get());  // Color stays clBtnFace
  c->draw = [](TCanvas& canvas) {
    canvas.Pen.Color = clNavy;
    canvas.Pen.Width = 2;
    canvas.Line({5, 5}, {5, 15});
  };
  const platform::ArgbImage img = platform::RenderToImage(*c, 20, 20);
  EXPECT_EQ(img.At(0, 0), Argb(ResolveSystemColor(clBtnFace)));
  EXPECT_EQ(img.At(0, 0), 0xFFF0F0F0u);
  // Counts navy across the row instead of naming columns, because a 2-wide line centred on x = 5
  // may land on either side of it. Row 10 is halfway along the line, away from its ends.
  int navy_in_row = 0;
  for (int x = 0; x < 20; ++x)
    navy_in_row += img.At(x, 10) == Argb(clNavy) ? 1 : 0;
  EXPECT_EQ(navy_in_row, 2);
  c->Free();
}

TEST_F(QtBackend, TextIsDrawnInTheFontColourBelowAndRightOfItsCorner) {
  auto* c = new Shapes(app_.get());
  c->SetColor(clWhite);
  TSize extent;
  // Runs inside RenderToImage, so extent holds the measured size only after that call. It is
  // measured with the same canvas and font that draw the text.
  c->draw = [&](TCanvas& canvas) {
    canvas.Font.Height = -12;
    canvas.Font.Color = clNavy;
    extent = canvas.TextExtent("100");
    canvas.TextAt(10, 10, "100");
  };
  const platform::ArgbImage img = platform::RenderToImage(*c, 60, 40);
  EXPECT_GT(extent.cx, 10);
  EXPECT_GE(extent.cy, 12);
  int inked = 0, outside = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.At(x, y) == Argb(clWhite))
        continue;
      // Any pixel that is not white counts as ink, blended glyph edges included, so even a faint
      // overhang past the measured box fails the test.
      const bool inside = x >= 10 && x < 10 + extent.cx && y >= 10 && y < 10 + extent.cy;
      (inside ? inked : outside) += 1;
    }
  }
  EXPECT_GT(inked, 10);
  EXPECT_EQ(outside, 0);
  c->Free();
}

TEST_F(QtBackend, BadRenderSizesGiveAnEmptyPicture) {
  auto* c = new Shapes(app_.get());
  c->draw = [](TCanvas&) {};
  // Zero, negative and far too large: each must come back as an empty picture.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 10}}) {
    const platform::ArgbImage img = platform::RenderToImage(*c, w, h);
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.pixels.empty());
  }
  c->Free();
}

TEST_F(QtBackend, TheWindowsFontResolvesToASubstituteJapaneseFace) {
  // Qt keeps substitute names folded to lower case.
  EXPECT_EQ(QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック")),
            (QStringList{"ipapgothic", "vl pgothic"}));
  const QFont f = platform::qt::ToQFont(TFont{});
  EXPECT_EQ(f.pixelSize(), 12);
  // QFontInfo reports the font actually matched, not the one asked for, so this needs the
  // IPAPGothic face to be available where the test runs.
  EXPECT_EQ(QFontInfo(f).family(), "IPAPGothic");
  TFont big;
  // A negative height gives the character size, so -15 becomes 15 pixels.
  big.Height = -15;
  big.Bold = true;
  EXPECT_EQ(platform::qt::ToQFont(big).pixelSize(), 15);
  EXPECT_TRUE(platform::qt::ToQFont(big).bold());
  big.Height = 20;  // a cell height: the characters are smaller
  EXPECT_LE(QFontMetrics(platform::qt::ToQFont(big)).height(), 20);
}

TEST_F(QtBackend, IconHandlesResolveToTheirPictureUntilFreed) {
  platform::ArgbImage img{2, 2, {0xFFFF0000, 0x00000000, 0xFF00FF00, 0x800000FF}};
  // Kept outside the block so the number can still be looked up once the icon that owned it is
  // gone.
  platform::NativeHandle handle = 0;
  {
    TIcon icon;
    icon.Assign(img);
    handle = icon.Handle();
    EXPECT_GE(handle, 1u);
    const QIcon q = qt_->FindIcon(handle);
    ASSERT_FALSE(q.isNull());
    // Non-premultiplied ARGB makes the half-transparent blue comparable as 0x800000FF. For the
    // fully transparent pixel only alpha is checked, since its colour need not survive.
    const QImage back = q.pixmap(2, 2).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(back.pixel(1, 0)), 0);
    EXPECT_EQ(back.pixel(0, 1), 0xFF00FF00u);
    EXPECT_EQ(back.pixel(1, 1), 0x800000FFu);
  }
  EXPECT_TRUE(qt_->FindIcon(handle).isNull());

  // A damaged picture still gives an icon object, just an empty one.
  TIcon damaged;
  // A 4 × 4 picture needs 16 pixels and gets three.
  damaged.Assign(platform::ArgbImage{4, 4, {1, 2, 3}});
  EXPECT_NE(damaged.Handle(), 0u);
  EXPECT_TRUE(qt_->FindIcon(damaged.Handle()).isNull());

  // The program icon from its resource.
  TIcon main;
  main.LoadFromResourceName("MAINICON", 32);
  // value(0) yields an invalid QSize when the list is empty, so a missing icon fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(qt_->FindIcon(main.Handle()).availableSizes().value(0), QSize(32, 32));
}

}  // namespace
