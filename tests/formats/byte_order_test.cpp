// Little-endian words on golden bytes: the low byte first, at any offset, with the top bit set
// (where a careless shift of a promoted byte would go wrong), and nothing written outside them.
#include "formats/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Bytes = std::array<std::uint8_t, 8>;

static_assert(platform::LoadLe32(std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}) ==
              0x12345678);
// The lambda gives the store a mutable array to write to while still running at compile time, so a
// StoreLe16 that stops being usable in constant expressions breaks the build.
static_assert([] {
  std::array<std::uint8_t, 2> b{};
  platform::StoreLe16(b, 0, 0xBEEF);
  return b[0] == 0xEF && b[1] == 0xBE;
}());

TEST(ByteOrder, LoadsTheLowByteFirstAtAnyOffset) {
  constexpr Bytes kBytes = {0x11, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x99};
  EXPECT_EQ(platform::LoadLe16(kBytes), 0x3411u);
  EXPECT_EQ(platform::LoadLe16(kBytes, 1), 0x1234u);
  EXPECT_EQ(platform::LoadLe32(kBytes, 3), 0x12345678u);
  // Offset 4 is the last one where four bytes fit: bytes 4 to 7, with 0x99 at the very end
  // becoming the high byte.
  EXPECT_EQ(platform::LoadLe32(kBytes, 4), 0x99123456u);
}

TEST(ByteOrder, LoadsWordsWithTheTopBitSet) {
  constexpr Bytes kOnes = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(platform::LoadLe16(kOnes), 0xFFFFu);
  EXPECT_EQ(platform::LoadLe32(kOnes), 0xFFFFFFFFu);
  EXPECT_EQ(platform::LoadLe32(kOnes, 4), 0x80000000u);
}

TEST(ByteOrder, StoresOnlyItsOwnBytes) {
  Bytes b;
  // A nonzero filler makes a stray zero written next to the word show up as well.
  b.fill(0xAA);
  platform::StoreLe16(b, 1, 0x8001);
  EXPECT_EQ(b, (Bytes{0xAA, 0x01, 0x80, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  b.fill(0xAA);
  platform::StoreLe32(b, 3, 0xFEDCBA98);
  EXPECT_EQ(b, (Bytes{0xAA, 0xAA, 0xAA, 0x98, 0xBA, 0xDC, 0xFE, 0xAA}));
}

TEST(ByteOrder, StoredWordsLoadBack) {
  for (std::uint32_t value : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x8000u, 0xFFFFu, 0x10000u,
                              0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    Bytes b{};
    platform::StoreLe32(b, 2, value);
    EXPECT_EQ(platform::LoadLe32(b, 2), value);
    // This store covers bytes 5 and 6 and so overwrites the top byte of the 32-bit word at 2 to 5,
    // which must therefore be checked first. The cast keeps the low half: 0x10000 is stored as 0.
    platform::StoreLe16(b, 5, static_cast<std::uint16_t>(value));
    EXPECT_EQ(platform::LoadLe16(b, 5), value & 0xFFFFu);
  }
}

}  // namespace
