// The edit control's text and the memo's lines, both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/ui_text.h"

namespace {

using platform::win32::JoinLines;
using platform::win32::Narrow;
using platform::win32::SplitLines;
using platform::win32::Widen;

TEST(Win32Text, WidenAndNarrowKeepJapaneseAndSymbols) {
  const std::string text = "ＭＳ Ｐゴシック 38℃ 　１分";
  const std::wstring wide = Widen(text);
  // The degree sign and the ideographic space are written as escapes, so the code points are
  // pinned: a conversion that folded U+3000 into an ordinary space would fail here.
  EXPECT_EQ(wide, L"ＭＳ Ｐゴシック 38\u2103 \u3000１分");
  EXPECT_EQ(Narrow(wide), text);
}

TEST(Win32Text, MalformedUtf8BecomesReplacementNotFailure) {
  // The literal is in two pieces because a hex escape takes in every hex digit after it: joined,
  // \x81b would be read as one escape.
  const std::string broken =
      "a\xE3\x81"
      "b";  // a cut three-byte sequence
  const std::wstring wide = Widen(broken);
  // Stops the test on an empty result, since front() and back() need at least one character.
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide.front(), L'a');
  EXPECT_EQ(wide.back(), L'b');
  EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos);
}

struct SplitCase {
  const wchar_t* text;
  std::vector<std::string> lines;
};

class Win32SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Win32SplitLines, SplitsAtEveryKindOfLineEnd) {
  EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// CR LF counts as one break, a lone LF or CR as one each. Empty text has no lines, while a lone
// break closes one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Win32SplitLines,
    ::testing::Values(SplitCase{L"", {}}, SplitCase{L"one", {"one"}},
                      SplitCase{L"a\r\nb", {"a", "b"}},
                      // A break at the very end does not open another line.
                      SplitCase{L"a\r\n", {"a"}}, SplitCase{L"a\r\n\r\n", {"a", ""}},
                      SplitCase{L"\r\n", {""}}, SplitCase{L"a\r\n\r\nb", {"a", "", "b"}},
                      SplitCase{L"a\nb\rc", {"a", "b", "c"}},
                      SplitCase{L"\u8D64\u8272\r\n\u3000\uFF11", {"赤色", "　１"}}));

TEST(Win32Text, JoinUsesCrLfAndRoundTripsEmptyLines) {
  const std::vector<std::string> lines{"Varnok V2.1", "", "変更履歴", "", "　１分ごと"};
  const std::wstring text = JoinLines(lines);
  EXPECT_EQ(text,
            L"Varnok V2.1\r\n\r\n\u5909\u66F4\u5C65\u6B74\r\n\r\n\u3000\uFF11\u5206\u3054\u3068");
  // The round trip needs a last line that is not empty, because a trailing break opens no further
  // line.
  EXPECT_EQ(SplitLines(text), lines);
  EXPECT_EQ(JoinLines({}), L"");
}

}  // namespace
