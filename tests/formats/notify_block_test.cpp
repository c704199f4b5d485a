// The 88-byte notification block on golden bytes: where each field lies, how the tip is cut and
// read back, and the numbers the shell gives its messages and flags.
#include "formats/notify_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::NotifyField;
using platform::NotifyIconBlock;

// The shell's own numbers; a change here would speak another language to the shell.
static_assert(platform::kNimAdd == 0 && platform::kNimModify == 1 && platform::kNimDelete == 2);
static_assert(platform::kNifMessage == 1 && platform::kNifIcon == 2 && platform::kNifTip == 4);
static_assert(platform::kTrayCallbackMessage == 1125);
static_assert(platform::kWmMouseMove == 512 && platform::kWmLButtonDown == 513 &&
              platform::kWmLButtonUp == 514 && platform::kWmLButtonDblClk == 515 &&
              platform::kWmRButtonDown == 516 && platform::kWmRButtonUp == 517 &&
              platform::kWmRButtonDblClk == 518 && platform::kWmMButtonDown == 519 &&
              platform::kWmMButtonUp == 520 && platform::kWmMButtonDblClk == 521);

// The fields are usable where the block is built at compile time.
static_assert([] {
  NotifyIconBlock block{};
  platform::SetNotifyField(block, NotifyField::kUCallbackMessage, 0x01020304);
  return block[16] == 0x04 && block[19] == 0x01 &&
         platform::GetNotifyField(block, NotifyField::kUCallbackMessage) == 0x01020304;
}());

// A block as the tray component sends it: window 0x00ABCDEF, icon 2, every flag, the callback
// message, icon handle 0x12345678 and the tip "38℃" in code page 932.
constexpr NotifyIconBlock kGolden = {
    0x58, 0x00, 0x00, 0x00,  // cbSize 88
    0xEF, 0xCD, 0xAB, 0x00,  // hWnd
    0x02, 0x00, 0x00, 0x00,  // uID
    0x07, 0x00, 0x00, 0x00,  // uFlags: message, icon, tip
    0x65, 0x04, 0x00, 0x00,  // uCallbackMessage 1125
    0x78, 0x56, 0x34, 0x12,  // hIcon
    0x33, 0x38, 0x81, 0x8E,  // szTip "38℃", then zeros
};

TEST(NotifyBlock, WritesEveryFieldAtItsOffset) {
  NotifyIconBlock block{};
  platform::SetNotifyField(block, NotifyField::kCbSize, 88);
  platform::SetNotifyField(block, NotifyField::kHWnd, 0x00ABCDEF);
  platform::SetNotifyField(block, NotifyField::kUId, 2);
  platform::SetNotifyField(block, NotifyField::kUFlags,
                           platform::kNifMessage | platform::kNifIcon | platform::kNifTip);
  platform::SetNotifyField(block, NotifyField::kUCallbackMessage, platform::kTrayCallbackMessage);
  platform::SetNotifyField(block, NotifyField::kHIcon, 0x12345678);
  platform::SetNotifyTip(block, "38\x81\x8E");
  EXPECT_EQ(block, kGolden);
}

TEST(NotifyBlock, ReadsEveryFieldFromItsOffset) {
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kCbSize), 88u);
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kHWnd), 0x00ABCDEFu);
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kUId), 2u);
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kUFlags), 7u);
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kUCallbackMessage), 1125u);
  EXPECT_EQ(platform::GetNotifyField(kGolden, NotifyField::kHIcon), 0x12345678u);
  EXPECT_EQ(platform::GetNotifyTip(kGolden), "38\x81\x8E");
}

TEST(NotifyBlock, ChangingOneFieldLeavesTheOthers) {
  NotifyIconBlock block = kGolden;
  platform::SetNotifyField(block, NotifyField::kUFlags, 0xFFFFFFFF);
  NotifyIconBlock expected = kGolden;
  for (std::size_t i = 12; i < 16; ++i)
    expected[i] = 0xFF;
  EXPECT_EQ(block, expected);
}

struct TipCase {
  const char* name;
  std::string tip;    // what the caller hands over
  std::string field;  // the 64-byte szTip expected, before its zero padding
};

void PrintTo(const TipCase& c, std::ostream* os) {
  *os << c.name;
}

class NotifyBlockTip : public testing::TestWithParam<TipCase> {};

// The field is written over a block full of other bytes: the header stays, and every byte of
// the tip field after the text is cleared.
TEST_P(NotifyBlockTip, IsWrittenCutAndPadded) {
  const TipCase& c = GetParam();
  NotifyIconBlock block;
  block.fill(0xEE);
  platform::SetNotifyTip(block, c.tip);

  NotifyIconBlock expected;
  expected.fill(0);
  std::fill(expected.begin(), expected.begin() + 24, std::uint8_t{0xEE});
  std::copy(c.field.begin(), c.field.end(), expected.begin() + 24);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(platform::GetNotifyTip(block), c.field);
}

const std::string k63(63, 'a');
INSTANTIATE_TEST_SUITE_P(
    Cases, NotifyBlockTip,
    testing::Values(TipCase{"Empty", "", ""}, TipCase{"Short", "Varnok", "Varnok"},
                    TipCase{"Degrees", "38\x81\x8E", "38\x81\x8E"},
                    TipCase{"SixtyThreeBytesWhole", k63, k63},
                    TipCase{"SixtyFourBytesLoseTheLast", k63 + 'b', k63},
                    TipCase{"FarTooLong", std::string(300, 'x'), std::string(63, 'x')},
                    // The cut counts bytes: a double-byte character across it keeps its lead.
                    TipCase{"CutSplitsADoubleByteCharacter", std::string(62, 'a') + "\x81\x8E",
                            std::string(62, 'a') + "\x81"},
                    // A C string ends at its first zero byte.
                    TipCase{"EndsAtAZeroByte", std::string("ab\0cd", 5), "ab"}),
    [](const testing::TestParamInfo<TipCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(NotifyBlock, ATipWithoutItsZeroByteReadsAsSixtyThreeBytes) {
  NotifyIconBlock block{};
  std::fill(block.begin() + 24, block.end(), std::uint8_t{'b'});
  EXPECT_EQ(platform::GetNotifyTip(block), std::string(63, 'b'));
}

TEST(NotifyBlock, ATipReadsUpToItsFirstZeroByte) {
  NotifyIconBlock block{};
  const std::string_view bytes("ab\0cd", 5);
  std::copy(bytes.begin(), bytes.end(), block.begin() + 24);
  EXPECT_EQ(platform::GetNotifyTip(block), "ab");
}

}  // namespace
