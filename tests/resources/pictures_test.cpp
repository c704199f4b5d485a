// The shipped pictures, judged by what a person sees in them: chosen pixels and properties of
// the design, not a snapshot of every pixel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "formats/byte_order.h"
#include "formats/image_decode.h"
#include "os/resources.h"

namespace {

using platform::ArgbImage;
using platform::DecodeBmp;
using platform::DecodeIco;
using platform::LoadLe16;
using platform::ResourceBytes;

constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kAqua = 0xFF00FFFF;
constexpr std::uint32_t kLime = 0xFF00FF00;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kDarkGreen = 0xFF008000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kOlive = 0xFF808000;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

std::set<std::uint32_t> Colours(const ArgbImage& image, int x0, int x1) {
  std::set<std::uint32_t> seen;
  for (int y = 0; y < image.height; ++y) {
    for (int x = x0; x < x1; ++x)
      seen.insert(image.At(x, y));
  }
  return seen;
}

struct Point {
  int x;
  int y;
};

ArgbImage Icon(const char* name, int size) {
  const std::optional<ArgbImage> image = DecodeIco(ResourceBytes(name), size);
  EXPECT_TRUE(image.has_value()) << name;
  return image.value_or(ArgbImage{
      size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), 0xDEAD)});
}

TEST(Pictures, UnknownNameHasNoBytes) {
  EXPECT_TRUE(ResourceBytes("").empty());
  EXPECT_TRUE(ResourceBytes("MAINICONX").empty());
  EXPECT_TRUE(ResourceBytes("mainicon").empty());
}

TEST(Pictures, IconsAreSingleSixteenColourImages) {
  const struct {
    const char* name;
    int size;
  } icons[] = {{"MAINICON", 32}, {"TRAYAQUA", 16}, {"TRAYLIME", 16}, {"TRAYRED", 16}};
  for (const auto& icon : icons) {
    const std::span<const std::uint8_t> b = ResourceBytes(icon.name);
    ASSERT_GE(b.size(), 22u + 40u) << icon.name;
    EXPECT_EQ(LoadLe16(b, 4), 1u) << icon.name << ": one image";
    EXPECT_EQ(b[6], icon.size) << icon.name;
    EXPECT_EQ(b[7], icon.size) << icon.name;
    EXPECT_EQ(b[8], 16) << icon.name << ": 16 colours";
    EXPECT_EQ(LoadLe16(b, 12), 4u) << icon.name << ": 4 bits per pixel";
    EXPECT_EQ(LoadLe16(b, 22 + 14), 4u) << icon.name << ": 4 bits per pixel in the header";
    EXPECT_TRUE(DecodeIco(b, icon.size).has_value()) << icon.name;
  }
}

// A disc that fills the cell: opaque exactly where a pixel's centre lies inside the circle.
void ExpectDiscShape(const ArgbImage& image, const char* name) {
  const double r = image.width / 2.0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double dx = x + 0.5 - r;
      const double dy = y + 0.5 - r;
      const bool inside = dx * dx + dy * dy <= r * r;
      EXPECT_EQ(image.At(x, y) != kClear, inside) << name << " at " << x << "," << y;
      EXPECT_TRUE(image.At(x, y) == kClear || (image.At(x, y) >> 24) == 0xFF) << name;
    }
  }
}

TEST(Pictures, TrayImagesShowTheirDiscColour) {
  const struct {
    const char* name;
    std::uint32_t disc;
  } trays[] = {{"TRAYAQUA", kAqua}, {"TRAYLIME", kLime}, {"TRAYRED", kRed}};
  for (const auto& tray : trays) {
    SCOPED_TRACE(tray.name);
    const ArgbImage image = Icon(tray.name, 16);
    ExpectDiscShape(image, tray.name);
    EXPECT_EQ(Colours(image, 0, 16),
              (std::set<std::uint32_t>{kClear, tray.disc, kYellow, kDarkGreen, kBlue}));
    for (const Point p : {Point{7, 3}, Point{8, 12}, Point{4, 5}}) {  // disc, between letters
      EXPECT_EQ(image.At(p.x, p.y), tray.disc) << p.x << "," << p.y;
    }
    for (const Point p : {Point{0, 0}, Point{15, 0}, Point{0, 15}, Point{15, 15}}) {
      EXPECT_EQ(image.At(p.x, p.y), kClear) << p.x << "," << p.y;
    }
    // H: both stems and the bar; the two Ds' stems.
    for (const Point p :
         {Point{3, 5}, Point{3, 9}, Point{5, 5}, Point{4, 7}, Point{7, 7}, Point{11, 7}}) {
      EXPECT_EQ(image.At(p.x, p.y), kBlue) << p.x << "," << p.y;
    }
    EXPECT_EQ(image.At(0, 7), kYellow);  // lit on the left and the top
    EXPECT_EQ(image.At(7, 0), kYellow);
    EXPECT_EQ(image.At(15, 8), kDarkGreen);  // shaded on the right and the bottom
    EXPECT_EQ(image.At(8, 15), kDarkGreen);
  }
}

TEST(Pictures, TrayImagesDifferInTheDiscColourOnly) {
  const ArgbImage aqua = Icon("TRAYAQUA", 16);
  const ArgbImage lime = Icon("TRAYLIME", 16);
  const ArgbImage red = Icon("TRAYRED", 16);
  for (std::size_t i = 0; i < aqua.pixels.size(); ++i) {
    const bool disc = aqua.pixels[i] == kAqua;
    EXPECT_EQ(lime.pixels[i], disc ? kLime : aqua.pixels[i]) << i;
    EXPECT_EQ(red.pixels[i], disc ? kRed : aqua.pixels[i]) << i;
  }
}

TEST(Pictures, MainIconIsTheLimeDiscAtThirtyTwo) {
  const ArgbImage image = Icon("MAINICON", 32);
  ExpectDiscShape(image, "MAINICON");
  EXPECT_EQ(Colours(image, 0, 32),
            (std::set<std::uint32_t>{kClear, kLime, kYellow, kDarkGreen, kBlue}));
  EXPECT_EQ(image.At(16, 6), kLime);
  EXPECT_EQ(image.At(16, 24), kLime);
  EXPECT_EQ(image.At(7, 12), kLime);   // inside the H
  EXPECT_EQ(image.At(5, 11), kBlue);   // H, left stem
  EXPECT_EQ(image.At(8, 15), kBlue);   // H, bar
  EXPECT_EQ(image.At(26, 15), kBlue);  // last D, curve
  EXPECT_EQ(image.At(15, 0), kYellow);
  EXPECT_EQ(image.At(0, 15), kYellow);
  EXPECT_EQ(image.At(16, 31), kDarkGreen);
  EXPECT_EQ(image.At(31, 16), kDarkGreen);
  for (const Point p : {Point{0, 0}, Point{31, 0}, Point{0, 31}, Point{31, 31}}) {
    EXPECT_EQ(image.At(p.x, p.y), kClear) << p.x << "," << p.y;
  }
  // The word runs across the disc, not just through its middle.
  int left = 32;
  int right = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (image.At(x, y) == kBlue) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_LE(left, 6);
  EXPECT_GE(right, 25);
}

TEST(Pictures, HideGlyphHasTwoFramesOnOlive) {
  const std::optional<ArgbImage> decoded = DecodeBmp(ResourceBytes("HIDEGLYPH"));
  ASSERT_TRUE(decoded.has_value());
  const ArgbImage& glyph = *decoded;
  ASSERT_EQ(glyph.width, 32);
  ASSERT_EQ(glyph.height, 16);
  EXPECT_EQ(LoadLe16(ResourceBytes("HIDEGLYPH"), 14 + 14), 4u) << "4 bits per pixel";

  // The bottom-left pixel names the transparent colour.
  EXPECT_EQ(glyph.At(0, 15), kOlive);
  EXPECT_EQ(glyph.At(16, 15), kOlive);
  EXPECT_EQ(Colours(glyph, 0, 16), (std::set<std::uint32_t>{kOlive, kRed, kBlack}));
  EXPECT_EQ(Colours(glyph, 16, 32), (std::set<std::uint32_t>{kOlive, kGrey, kWhite}));

  EXPECT_EQ(glyph.At(7, 5), kRed);     // shaft
  EXPECT_EQ(glyph.At(7, 10), kRed);    // head
  EXPECT_EQ(glyph.At(5, 2), kBlack);   // outline, top of the shaft
  EXPECT_EQ(glyph.At(7, 14), kBlack);  // outline, the point, low in the frame: pointing down
  EXPECT_EQ(glyph.At(7, 1), kOlive);
  EXPECT_EQ(glyph.At(1, 5), kOlive);  // beside the shaft: narrower than the head

  // The disabled look is the normal look's outline, pixel for pixel, in grey.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t normal = glyph.At(x, y);
      const std::uint32_t disabled = glyph.At(16 + x, y);
      EXPECT_EQ(normal == kBlack, disabled == kGrey) << x << "," << y;
    }
  }
  EXPECT_EQ(glyph.At(16 + 6, 3), kWhite);  // shadow just inside the top-left of the outline
}

}  // namespace
