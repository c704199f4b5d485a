#include "formats/image_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/byte_order.h"

namespace {

using platform::ArgbImage;
using platform::DecodeBmp;
using platform::DecodeIco;
using platform::StoreLe16;
using platform::StoreLe32;
using Bytes = std::vector<std::uint8_t>;

// 2 x 2 icon, 4 bits per pixel, a 4-entry colour table and an AND mask.
// Top row: red, lime. Bottom row: blue, and a masked-out pixel.
const Bytes kIco4 = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00,              // ICONDIR: reserved, type icon, 1 entry
    0x02, 0x02, 0x04, 0x00, 0x01, 0x00, 0x04, 0x00,  // entry: 2 x 2, 4 colours, 1 plane, 4 bpp
    0x48, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00,  //   72 bytes at offset 22
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // BITMAPINFOHEADER: 40 bytes, width 2
    0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,  //   height 2 x 2 (colours + mask), 4 bpp
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  //   BI_RGB, image size 16
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //   resolution
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //   4 colours used, 0 important
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,  // colour table (B G R 0): black, red,
    0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,  //   lime, blue
    0x30, 0x00, 0x00, 0x00,                          // colour rows, bottom first: blue, black
    0x12, 0x00, 0x00, 0x00,                          //   red, lime
    0x40, 0x00, 0x00, 0x00,                          // mask rows, bottom first: (1,1) clear
    0x00, 0x00, 0x00, 0x00,
};
constexpr std::size_t kIco4ImageAt = 22;

// Two 2 x 2 images in one file: the 4-bit one above and a 32-bit one with alpha after it.
// 32-bit rows, bottom first: opaque 0x445566 and 0xAABBCC; half-transparent 0x112233 and a
// colour whose alpha 0 must still come out as a fully transparent pixel.
const Bytes kIcoTwo = [] {
  Bytes b = {
      0x00, 0x00, 0x01, 0x00, 0x02, 0x00,              // ICONDIR: 2 entries
      0x02, 0x02, 0x04, 0x00, 0x01, 0x00, 0x04, 0x00,  // entry 0: 4 bpp,
      0x48, 0x00, 0x00, 0x00, 0x26, 0x00, 0x00, 0x00,  //   72 bytes at 38
      0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,  // entry 1: 32 bpp,
      0x40, 0x00, 0x00, 0x00, 0x6E, 0x00, 0x00, 0x00,  //   64 bytes at 110
  };
  b.insert(b.end(), kIco4.begin() + kIco4ImageAt, kIco4.end());
  const Bytes image32 = {
      0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // BITMAPINFOHEADER: width 2
      0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,  //   height 4, 32 bpp
      0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,  //   BI_RGB, image size 32 (with mask)
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //   no colour table
      0x66, 0x55, 0x44, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF,  // bottom row (B G R A)
      0x33, 0x22, 0x11, 0x80, 0x99, 0x99, 0x99, 0x00,  // top row
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // mask (ignored: alpha is used)
  };
  b.insert(b.end(), image32.begin(), image32.end());
  return b;
}();
constexpr std::size_t kIcoTwo32At = 110;

// 2 x 2 bitmap, 24 bits per pixel, rows bottom first and padded to 8 bytes.
const Bytes kBmp24 = {
    'B',  'M',  0x46, 0x00, 0x00, 0x00, 0x00, 0x00,  // BITMAPFILEHEADER: 70 bytes,
    0x00, 0x00, 0x36, 0x00, 0x00, 0x00,              //   pixels at 54
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // BITMAPINFOHEADER: width 2
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00,  //   height 2, 24 bpp
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  //   BI_RGB, 16 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x00, 0x00,  // bottom row: 0x102030, 0x405060
    0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00,  // top row: white, 0x000080
};

// 3 x 2 bitmap, 4 bits per pixel, 3 colours used: olive, red, white.
const Bytes kBmp4 = {
    'B',  'M',  0x4A, 0x00, 0x00, 0x00, 0x00, 0x00,  // 74 bytes,
    0x00, 0x00, 0x42, 0x00, 0x00, 0x00,              //   pixels at 66
    0x28, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // width 3
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,  // height 2, 4 bpp
    0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 3 colours used
    0x00, 0x80, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x00,  // olive, red,
    0xFF, 0xFF, 0xFF, 0x00,                          //   white
    0x00, 0x10, 0x00, 0x00,                          // bottom row: olive, olive, red
    0x10, 0x20, 0x00, 0x00,                          // top row: red, olive, white
};

// 2 x 1 bitmap, 8 bits per pixel, 2 colours used.
const Bytes kBmp8 = {
    'B',  'M',  0x42, 0x00, 0x00, 0x00, 0x00, 0x00,  // 66 bytes,
    0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,              //   pixels at 62
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // width 2
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,  // height 1, 8 bpp
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2 colours used
    0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00,  // 0x302010, 0x605040
    0x01, 0x00, 0x00, 0x00,                          // one row: index 1, index 0
};

ArgbImage Image(int w, int h, std::vector<std::uint32_t> pixels) {
  return ArgbImage{w, h, std::move(pixels)};
}

TEST(ImageDecode, IconWithMask) {
  EXPECT_EQ(DecodeIco(kIco4, 2), Image(2, 2,
                                       {0xFFFF0000, 0xFF00FF00,     // red, lime
                                        0xFF0000FF, 0x00000000}));  // blue, masked out
}

TEST(ImageDecode, IconSizeMustBeInTheDirectory) {
  EXPECT_EQ(DecodeIco(kIco4, 1), std::nullopt);
  EXPECT_EQ(DecodeIco(kIco4, 16), std::nullopt);
  EXPECT_EQ(DecodeIco(kIco4, 0), std::nullopt);
  EXPECT_EQ(DecodeIco(kIco4, -2), std::nullopt);
}

TEST(ImageDecode, IconPrefersTheDeepestImageAndUsesItsAlpha) {
  EXPECT_EQ(DecodeIco(kIcoTwo, 2),
            Image(2, 2,
                  {0x80112233, 0x00000000,  // alpha kept; alpha 0 cleared entirely
                   0xFF445566, 0xFFAABBCC}));
}

TEST(ImageDecode, IconFallsBackWhenTheDeepestImageIsDamaged) {
  const std::optional<ArgbImage> four_bit = DecodeIco(kIco4, 2);
  ASSERT_TRUE(four_bit.has_value());
  Bytes b = kIcoTwo;
  StoreLe16(b, kIcoTwo32At + 14, 3);  // 3 bits per pixel: not a format
  EXPECT_EQ(DecodeIco(b, 2), four_bit);

  // Cut anywhere inside the 32-bit image: the complete 4-bit one is still there.
  for (std::size_t n = kIcoTwo32At; n < kIcoTwo.size(); ++n) {
    const Bytes cut(kIcoTwo.begin(), kIcoTwo.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(DecodeIco(cut, 2), four_bit) << "cut to " << n << " bytes";
  }
  // Cut inside the 4-bit image too: nothing is left.
  for (std::size_t n = 0; n < kIcoTwo32At; ++n) {
    const Bytes cut(kIcoTwo.begin(), kIcoTwo.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(DecodeIco(cut, 2), std::nullopt) << "cut to " << n << " bytes";
  }
}

TEST(ImageDecode, AlphaIconMayLeaveOutItsMask) {
  Bytes b = kIcoTwo;
  b.resize(b.size() - 8);
  StoreLe32(b, 30, 56);  // entry 1's length without the mask rows
  EXPECT_EQ(DecodeIco(b, 2), DecodeIco(kIcoTwo, 2));
  ASSERT_TRUE(DecodeIco(b, 2).has_value());
}

TEST(ImageDecode, ThirtyTwoBitIconWithoutAlphaUsesItsMask) {
  Bytes b = kIcoTwo;
  for (std::size_t px = 0; px < 4; ++px)
    b[kIcoTwo32At + 40 + px * 4 + 3] = 0;
  b[kIcoTwo32At + 40 + 16] = 0x80;  // mask, bottom row: (0, 1) clear
  EXPECT_EQ(DecodeIco(b, 2), Image(2, 2,
                                   {0xFF112233, 0xFF999999,  //
                                    0x00000000, 0xFFAABBCC}));
}

TEST(ImageDecode, BitmapTwentyFourBit) {
  EXPECT_EQ(DecodeBmp(kBmp24), Image(2, 2,
                                     {0xFFFFFFFF, 0xFF000080,  //
                                      0xFF102030, 0xFF405060}));
}

TEST(ImageDecode, BitmapFourBitWithShortColourTable) {
  EXPECT_EQ(DecodeBmp(kBmp4), Image(3, 2,
                                    {0xFFFF0000, 0xFF808000, 0xFFFFFFFF,  //
                                     0xFF808000, 0xFF808000, 0xFFFF0000}));
}

TEST(ImageDecode, BitmapEightBit) {
  EXPECT_EQ(DecodeBmp(kBmp8), Image(2, 1, {0xFF605040, 0xFF302010}));
}

TEST(ImageDecode, TopDownBitmapKeepsItsRowOrder) {
  Bytes b = kBmp24;
  StoreLe32(b, 22, static_cast<std::uint32_t>(-2));
  EXPECT_EQ(DecodeBmp(b), Image(2, 2,
                                {0xFF102030, 0xFF405060,  //
                                 0xFFFFFFFF, 0xFF000080}));
}

TEST(ImageDecode, EveryTruncationIsRejected) {
  struct Case {
    const char* name;
    const Bytes* bytes;
    std::function<bool(const Bytes&)> decodes;
  };
  const Case cases[] = {
      {"4-bit icon", &kIco4, [](const Bytes& b) { return DecodeIco(b, 2).has_value(); }},
      {"24-bit bitmap", &kBmp24, [](const Bytes& b) { return DecodeBmp(b).has_value(); }},
      {"4-bit bitmap", &kBmp4, [](const Bytes& b) { return DecodeBmp(b).has_value(); }},
      {"8-bit bitmap", &kBmp8, [](const Bytes& b) { return DecodeBmp(b).has_value(); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.decodes(*c.bytes)) << c.name;
    for (std::size_t n = 0; n < c.bytes->size(); ++n) {
      const Bytes prefix(c.bytes->begin(), c.bytes->begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(c.decodes(prefix)) << c.name << " cut to " << n << " bytes";
    }
  }
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

TEST(ImageDecode, DamagedIconsAreRejected) {
  constexpr std::size_t h = kIco4ImageAt;  // the image's BITMAPINFOHEADER
  const Damage cases[] = {
      {"reserved word set", [](Bytes& b) { b[0] = 1; }},
      {"cursor, not icon", [](Bytes& b) { StoreLe16(b, 2, 2); }},
      {"no entries", [](Bytes& b) { StoreLe16(b, 4, 0); }},
      {"directory past the end", [](Bytes& b) { StoreLe16(b, 4, 0xFFFF); }},
      {"entry of another size", [](Bytes& b) { b[6] = 3; }},
      {"image length past the end", [](Bytes& b) { StoreLe32(b, 14, 0xFFFFFFFF); }},
      {"offset past the end", [](Bytes& b) { StoreLe32(b, 18, 94); }},
      {"offset + length wraps", [](Bytes& b) { StoreLe32(b, 18, 0xFFFFFFF0); }},
      {"PNG entry",
       [](Bytes& b) {
         b[h] = 0x89;
         b[h + 1] = 'P';
         b[h + 2] = 'N';
         b[h + 3] = 'G';
       }},
      {"core header", [](Bytes& b) { StoreLe32(b, h, 12); }},
      {"header past the end", [](Bytes& b) { StoreLe32(b, h, 0xFFFFFFFF); }},
      {"header width differs", [](Bytes& b) { StoreLe32(b, h + 4, 3); }},
      {"height not doubled", [](Bytes& b) { StoreLe32(b, h + 8, 2); }},
      {"height top-down", [](Bytes& b) { StoreLe32(b, h + 8, static_cast<std::uint32_t>(-4)); }},
      {"no planes", [](Bytes& b) { StoreLe16(b, h + 12, 0); }},
      {"3 bits per pixel", [](Bytes& b) { StoreLe16(b, h + 14, 3); }},
      {"run-length encoded", [](Bytes& b) { StoreLe32(b, h + 16, 2); }},
      {"17 colours at 4 bits", [](Bytes& b) { StoreLe32(b, h + 32, 17); }},
      {"palette index past the table", [](Bytes& b) { b[h + 56] = 0x50; }},
  };
  for (const Damage& c : cases) {
    Bytes b = kIco4;
    c.apply(b);
    EXPECT_EQ(DecodeIco(b, 2), std::nullopt) << c.name;
  }
}

TEST(ImageDecode, DamagedBitmapsAreRejected) {
  constexpr std::size_t h = 14;  // BITMAPINFOHEADER
  const Damage cases[] = {
      {"not BM", [](Bytes& b) { b[1] = 'A'; }},
      {"pixels past the end", [](Bytes& b) { StoreLe32(b, 10, 0xFFFFFFFF); }},
      {"pixels over the header", [](Bytes& b) { StoreLe32(b, 10, 20); }},
      {"core header", [](Bytes& b) { StoreLe32(b, h, 12); }},
      {"header past the end", [](Bytes& b) { StoreLe32(b, h, 0x7FFFFFFF); }},
      {"zero width", [](Bytes& b) { StoreLe32(b, h + 4, 0); }},
      {"negative width", [](Bytes& b) { StoreLe32(b, h + 4, static_cast<std::uint32_t>(-2)); }},
      {"width over the cap", [](Bytes& b) { StoreLe32(b, h + 4, 257); }},
      {"absurd width", [](Bytes& b) { StoreLe32(b, h + 4, 0x7FFFFFFF); }},
      {"zero height", [](Bytes& b) { StoreLe32(b, h + 8, 0); }},
      {"height over the cap", [](Bytes& b) { StoreLe32(b, h + 8, 100000); }},
      {"most negative height", [](Bytes& b) { StoreLe32(b, h + 8, 0x80000000); }},
      {"claims 256 x 256",
       [](Bytes& b) {
         StoreLe32(b, h + 4, 256);
         StoreLe32(b, h + 8, 256);
       }},
      {"two planes", [](Bytes& b) { StoreLe16(b, h + 12, 2); }},
      {"16 bits per pixel", [](Bytes& b) { StoreLe16(b, h + 14, 16); }},
      {"bit fields", [](Bytes& b) { StoreLe32(b, h + 16, 3); }},
      {"colour table past the end", [](Bytes& b) { StoreLe32(b, h + 32, 256); }},
      {"colour table over 256", [](Bytes& b) { StoreLe32(b, h + 32, 257); }},
  };
  for (const Damage& c : cases) {
    Bytes b = kBmp24;
    c.apply(b);
    EXPECT_EQ(DecodeBmp(b), std::nullopt) << c.name;
  }

  const Damage indexed_cases[] = {
      {"17 colours at 4 bits", [](Bytes& b) { StoreLe32(b, h + 32, 17); }},
      {"palette index past the table", [](Bytes& b) { b[70] = 0x13; }},  // index 3 of 3
      {"pixels over the colour table", [](Bytes& b) { StoreLe32(b, 10, 60); }},
  };
  for (const Damage& c : indexed_cases) {
    Bytes b = kBmp4;
    c.apply(b);
    EXPECT_EQ(DecodeBmp(b), std::nullopt) << c.name;
  }
}

// Any byte may be damaged: a decoder that checks its offsets either rejects the bytes or gives
// a picture whose size matches its pixels. Under the sanitizers this also checks that no
// read leaves the buffer. Seeded, so a failure repeats.
TEST(ImageDecode, RandomDamageNeverBreaksTheDecoder) {
  std::mt19937 random(194);
  const auto consistent = [](const std::optional<ArgbImage>& image) {
    return !image || (image->width >= 1 && image->width <= platform::kMaxImageSide &&
                      image->height >= 1 && image->height <= platform::kMaxImageSide &&
                      image->pixels.size() == static_cast<std::size_t>(image->width) *
                                                  static_cast<std::size_t>(image->height));
  };
  for (const Bytes* golden : {&kIco4, &kIcoTwo, &kBmp24, &kBmp4, &kBmp8}) {
    for (int round = 0; round < 2000; ++round) {
      Bytes b = *golden;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        b[random() % b.size()] = static_cast<std::uint8_t>(random());
      }
      ASSERT_TRUE(consistent(DecodeIco(b, 2))) << "round " << round;
      ASSERT_TRUE(consistent(DecodeBmp(b))) << "round " << round;
    }
  }
}

}  // namespace
