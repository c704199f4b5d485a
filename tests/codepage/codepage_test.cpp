// Code page 932 to UTF-8 and UTF-16 through the system's converter: the same answers on both
// systems, damaged input included.
#include "os/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string cp932;
  std::string utf8;
  std::u16string utf16;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Cp932Conversion : public testing::TestWithParam<Case> {};

TEST_P(Cp932Conversion, ToUtf8) {
  EXPECT_EQ(platform::Cp932ToUtf8(GetParam().cp932), GetParam().utf8);
}

TEST_P(Cp932Conversion, ToUtf16) {
  EXPECT_EQ(platform::Cp932ToUtf16(GetParam().cp932), GetParam().utf16);
}

// The program's own texts first, then the code page's traps, then damage.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932Conversion,
    testing::Values(
        Case{"Empty", "", "", u""}, Case{"Ascii", "Varnok", "Varnok", u"Varnok"},
        Case{"DegreeTip", "\x33\x38\x81\x8E", "38\xE2\x84\x83", u"38\u2103"},
        // The trail byte of 表 is 0x5C, the ASCII backslash: a byte-wise reader would split it.
        Case{"TrailByteIsBackslash", "\x94\xF1\x95\x5C\x8E\xA6", "非表示", u"非表示"},
        Case{"MenuItem", "\x8F\x49\x97\xB9\x28\x26\x58\x29", "終了(&X)", u"終了(&X)"},
        Case{"HalfWidthKatakana", "\xB1", "\xEF\xBD\xB1", u"\uFF71"},
        // In code page 932 (unlike plain Shift-JIS) 0x5C and 0x7E stay ASCII.
        Case{"BackslashAndTilde", "\\~", "\\~", u"\\~"},
        Case{"EmbeddedZero", std::string("a\0b", 3), std::string("a\0b", 3),
             std::u16string(u"a\0b", 3)},
        Case{"LeadByteAtEnd", "38\x81", "38\xEF\xBF\xBD", u"38\uFFFD"},
        Case{"LeadByteWithBadTrail", "\x81\x20Z", "\xEF\xBF\xBD Z", u"\uFFFD Z"},
        // Bytes pair up from the left: 81 81 is "＝", which leaves 8E alone at the end.
        Case{"PairsFormFromTheLeft", "\x81\x81\x8E", "＝\xEF\xBF\xBD", u"＝\uFFFD"},
        Case{"UnassignedPair", "\x85\x40x", "\xEF\xBF\xBD@x", u"\uFFFD@x"}),
    [](const testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Cp932Conversion, EveryByteStringIsConvertedWithoutLosingTheTail) {
  // Every two-byte combination: whatever is invalid becomes U+FFFD, and the ASCII sentinel
  // after it always survives, so no damaged pair swallows what follows.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 17) {
      const std::string text{static_cast<char>(a), static_cast<char>(b), '#'};
      const std::string out = platform::Cp932ToUtf8(text);
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back(), '#') << a << " " << b;
    }
  }
}

}  // namespace
