// The gauge drawn by the system backend's real canvas: chosen pixels of the monitor window's
// gauge at a few temperatures. The renders are also written as gauge_<value>.png beside the
// test for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "app/system_services.h"
#include "tests/gauge/gauge_test_support.h"
#include "tests/gauge/png_file.h"
#include "vcl/AnalogMeter.h"

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 65;

std::uint32_t Argb(TColor c) {
  return 0xFF000000u | (std::uint32_t{ColorR(c)} << 16) | (std::uint32_t{ColorG(c)} << 8) |
         std::uint32_t{ColorB(c)};
}

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

struct Render {
  gauge::GaugeLayout layout;  // where the shapes are (they do not depend on the font)
  platform::ArgbImage image;

  std::uint32_t At(double x, double y) const {
    const int px = std::clamp(static_cast<int>(std::floor(x)), 0, image.width - 1);
    const int py = std::clamp(static_cast<int>(std::floor(y)), 0, image.height - 1);
    return image.At(px, py);
  }
  /// Whether any pixel of the 3 × 3 block around (x, y) has the colour: lines of the same
  /// coordinates land a pixel apart on different rasterisers.
  bool NearHas(double x, double y, std::uint32_t argb) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (At(x + dx, y + dy) == argb)
          return true;
      }
    }
    return false;
  }
  /// A point on the needle, `back` pixels from its end towards the hub.
  void NeedlePoint(double back, double& x, double& y) const {
    const auto& n = *layout.needle;
    const double len = std::hypot(n.a.X - n.b.X, n.a.Y - n.b.Y);
    x = n.b.X + (n.a.X - n.b.X) * back / len;
    y = n.b.Y + (n.a.Y - n.b.Y) * back / len;
  }
};

Render Draw(float value) {
  TAnalogMeter* meter = new TAnalogMeter(nullptr);
  gauge_test::ConfigureLikeMonitorWindow(*meter);
  meter->SetValue(value);
  Render r;
  r.layout = gauge::ComputeGaugeLayout(meter->Settings(), kWidth, kHeight, meter->Value(),
                                       gauge_test::Font12);
  r.image = platform::RenderToImage(*meter, kWidth, kHeight);
  meter->Free();
  gauge_test::WritePng("gauge_" + std::to_string(static_cast<int>(value)) + ".png", r.image);
  return r;
}

struct RenderCase {
  float value;
  TColor hub;
};

class GaugeRenderTest : public testing::TestWithParam<RenderCase> {
 protected:
  // The system's widget set for the whole suite, as in the program: it owns the toolkit's
  // application object (Qt needs one to draw text) and ends it before the process ends.
  static void SetUpTestSuite() { services_ = new platform::SystemServices(nullptr); }
  static void TearDownTestSuite() {
    delete services_;
    services_ = nullptr;
  }
  static platform::SystemServices* services_;
};

platform::SystemServices* GaugeRenderTest::services_ = nullptr;

TEST_P(GaugeRenderTest, ShowsBandNeedleAndHub) {
  const RenderCase& c = GetParam();
  const Render r = Draw(c.value);
  ASSERT_EQ(r.image.width, kWidth);
  ASSERT_EQ(r.image.height, kHeight);
  ASSERT_TRUE(r.layout.dial && r.layout.needle && r.layout.knob);
  const gauge::GaugeDial& d = *r.layout.dial;

  // Each zone's colour in the middle of its stretch of the band.
  for (const auto& band : r.layout.bands) {
    const double mid = (band.from_deg + band.to_deg) / 2 * 3.14159265358979323846 / 180;
    const double x = d.cx + (d.rx - d.band / 2) * std::sin(mid);
    const double y = d.cy - (d.ry - d.band / 2) * std::cos(mid);
    EXPECT_EQ(Hex(r.At(x, y)), Hex(Argb(band.color))) << "band at " << x << "," << y;
  }

  // Navy near the needle's end, just inside the band ...
  double x = 0, y = 0;
  r.NeedlePoint(2.5, x, y);
  EXPECT_TRUE(r.NearHas(x, y, Argb(clNavy))) << "needle end near " << x << "," << y;
  // ... and not where the needle would be at the mirrored value (unless a tick lies there).
  const float mirrored = 100 - c.value;
  if (std::fmod(mirrored, 20.0f) != 0 && std::abs(mirrored - c.value) >= 10) {
    TAnalogMeter* other = new TAnalogMeter(nullptr);
    gauge_test::ConfigureLikeMonitorWindow(*other);
    other->SetValue(mirrored);
    Render elsewhere;
    elsewhere.layout =
        gauge::ComputeGaugeLayout(other->Settings(), kWidth, kHeight, mirrored, gauge_test::Font12);
    other->Free();
    elsewhere.NeedlePoint(2.5, x, y);
    EXPECT_FALSE(r.NearHas(x, y, Argb(clNavy))) << "no needle near " << x << "," << y;
  }

  // The hub's middle in the colour of the zone that holds the value.
  const TRect k = r.layout.knob->rect;
  const int middle_x = (k.Left + k.Right) / 2;
  const int middle_y = (k.Top + k.Bottom) / 2;
  EXPECT_EQ(Hex(r.At(middle_x, middle_y)), Hex(Argb(c.hub)));

  // The value in the font's colour (black) between the arch's labels, just above the hub:
  // nothing else there is black.
  int black = 0;
  for (int py = k.Top - 16; py < k.Top; ++py) {
    for (int px = 38; px < 62; ++px) {
      const std::uint32_t p = r.image.At(px, py);
      if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50)
        ++black;
    }
  }
  EXPECT_GE(black, 8) << "value text above the hub";

  // A sunken frame: the top edge darker than the bottom one.
  auto luminance = [](std::uint32_t p) {
    return ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
  };
  EXPECT_LT(luminance(r.image.At(50, 0)), luminance(r.image.At(50, kHeight - 1)));
  EXPECT_LT(luminance(r.image.At(0, 30)), luminance(r.image.At(kWidth - 1, 30)));
}

INSTANTIATE_TEST_SUITE_P(WindowGauge, GaugeRenderTest,
                         testing::Values(RenderCase{0, clAqua}, RenderCase{30, clAqua},
                                         RenderCase{38, clLime}, RenderCase{70, clRed},
                                         RenderCase{100, clRed}),
                         [](const auto& p) {
                           return std::to_string(static_cast<int>(p.param.value));
                         });

}  // namespace
