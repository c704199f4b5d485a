// The larger notification block (balloons) on golden bytes: where each field lies, and how the
// balloon's title and text are cut between characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/notify_block.h"

namespace {

using platform::NotifyInfoBlock;
using platform::NotifyInfoField;

static_assert(platform::kNifInfo == 0x10 && platform::kNiifWarning == 2);
// 1029 is WM_USER (1024) plus 5, clear of the mouse messages 512 to 521.
static_assert(platform::kNinBalloonUserClick == 1029);

// A balloon as the tray component sends it: window 0x00ABCDEF, icon 1, NIF_INFO, the callback
// message, 10 s, a warning icon, the title "高温" and the text "72℃" in code page 932.
NotifyInfoBlock Golden() {
  // Starts as zeros, so bytes 20 to 159 and the tail of both text fields compare as zero unless a
  // setter strays into them.
  NotifyInfoBlock golden{};
  const std::uint8_t head[] = {
      0xE8, 0x01, 0x00, 0x00,  // cbSize 488
      0xEF, 0xCD, 0xAB, 0x00,  // hWnd
      0x01, 0x00, 0x00, 0x00,  // uID
      0x10, 0x00, 0x00, 0x00,  // uFlags NIF_INFO
      0x65, 0x04, 0x00, 0x00,  // uCallbackMessage 1125
  };
  std::copy(std::begin(head), std::end(head), golden.begin());
  const std::uint8_t text[] = {'7', '2', 0x81, 0x8E};
  std::copy(std::begin(text), std::end(text), golden.begin() + 160);  // szInfo
  // Low byte first: 0x27 * 256 + 0x10 = 9984 + 16 = 10000 milliseconds.
  golden[416] = 0x10;                                                 // uTimeout 10000
  golden[417] = 0x27;
  const std::uint8_t title[] = {0x8D, 0x82, 0x89, 0xB7};
  std::copy(std::begin(title), std::end(title), golden.begin() + 420);  // szInfoTitle
  golden[484] = 0x02;                                                   // NIIF_WARNING
  return golden;
}

TEST(NotifyInfoBlock, FieldsLieWhereTheShellReadsThem) {
  NotifyInfoBlock block{};
  platform::SetNotifyInfoField(block, NotifyInfoField::kCbSize, 488);
  platform::SetNotifyInfoField(block, NotifyInfoField::kHWnd, 0x00ABCDEF);
  platform::SetNotifyInfoField(block, NotifyInfoField::kUId, 1);
  platform::SetNotifyInfoField(block, NotifyInfoField::kUFlags, platform::kNifInfo);
  platform::SetNotifyInfoField(block, NotifyInfoField::kUCallbackMessage, 1125);
  platform::SetNotifyInfoField(block, NotifyInfoField::kUTimeout, 10000);
  platform::SetNotifyInfoField(block, NotifyInfoField::kDwInfoFlags, platform::kNiifWarning);
  platform::SetNotifyInfoText(block, "72\x81\x8E");
  platform::SetNotifyInfoTitle(block, "\x8D\x82\x89\xB7");
  // Comparing the whole block catches a value at a wrong offset as well as a stray non-zero write
  // between the fields.
  EXPECT_EQ(block, Golden());
  EXPECT_EQ(platform::GetNotifyInfoText(block), "72\x81\x8E");
  EXPECT_EQ(platform::GetNotifyInfoTitle(block), "\x8D\x82\x89\xB7");
  EXPECT_EQ(platform::GetNotifyInfoField(block, NotifyInfoField::kDwInfoFlags), 2u);
}

TEST(NotifyInfoBlock, TextsAreCutBetweenCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t kept;
  };
  const std::string kanji = "\x8D\x82";  // 高
  std::string kanji_64;
  for (int i = 0; i < 32; ++i)
    kanji_64 += kanji;
  // The title field has 64 bytes, one kept for the ending zero. After "a", 31 pairs fill it to 63
  // bytes and the next pair is dropped whole. Without the "a", 31 pairs make 62, and the 32nd
  // would need the zero's place. 0xB1 is above 0x7F yet no lead byte; pairing it up would keep 62
  // instead of 63.
  const Case cases[] = {
      {"63 single bytes fit", std::string(63, 'a'), 63},
      {"64 lose the last", std::string(64, 'a'), 63},
      {"a double-byte character across the end goes whole", "a" + kanji_64, 63},
      {"31 double-byte characters fit, the 32nd does not", kanji_64, 62},
      {"a half-width katakana byte is one character", std::string(70, '\xB1'), 63},
      {"a zero ends the text", std::string("ab\0cd", 5), 2},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotifyInfoBlock block;
    block.fill(0xCC);  // whatever a block held before
    platform::SetNotifyInfoTitle(block, c.text);
    EXPECT_EQ(platform::GetNotifyInfoTitle(block), c.text.substr(0, c.kept));
    // Clearing must reach the end of the field, not just the terminator: with 62 bytes kept, both
    // 482 and 483 have to lose the old 0xCC.
    for (std::size_t at = 420 + c.kept; at < 484; ++at)
      ASSERT_EQ(block[at], 0) << at;
    EXPECT_EQ(block[419], 0xCC) << "the field before is untouched";
    EXPECT_EQ(block[484], 0xCC) << "the field after is untouched";
  }
  NotifyInfoBlock block{};
  platform::SetNotifyInfoText(block, std::string(300, 'x'));
  // The text field runs from 160 to 415, so 300 bytes are cut to 255 and byte 415 stays zero as
  // the terminator.
  EXPECT_EQ(platform::GetNotifyInfoText(block).size(), 255u);
  EXPECT_EQ(block[415], 0);
}

}  // namespace
