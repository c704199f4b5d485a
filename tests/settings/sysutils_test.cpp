/*
 * Checks the conversions between text and integers, the replacement of a file name's extension and
 * the lookup of the program's own path. Most of the checks are tables whose rows pair an input
 * with its exact result, and a parameterised test runs once for each row. Texts that do not
 * convert must yield the caller's default, so the defaults are picked to differ from the real
 * results. The two directions of the integer conversion are also run against each other. The tests
 * share no state and can run in any order.
 */
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

struct IntCase {
  const char* text;
  int expected;  // with the default below
};

// No row that converts gives this number, so a fallback cannot be mistaken for a conversion, not
// even for one that gives 0 or -1.
constexpr int kDefault = 7777;

class IniStrToIntDefTest : public testing::TestWithParam<IntCase> {};

TEST_P(IniStrToIntDefTest, ConvertsOrFallsBackToTheDefault) {
  const IntCase& c = GetParam();
  // The quotes in the message make blank and empty inputs visible.
  EXPECT_EQ(IniStrToIntDef(c.text, kDefault), c.expected) << '"' << c.text << '"';
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, IniStrToIntDefTest, testing::Values(
    // decimal, optional sign, whole signed 32-bit range
    IntCase{"0", 0}, IntCase{"150", 150}, IntCase{"+5", 5}, IntCase{"-800", -800},
    IntCase{"007", 7}, IntCase{"-0", 0},
    IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN},
    IntCase{"2147483648", kDefault}, IntCase{"-2147483649", kDefault},
    IntCase{"99999999999999999999999", kDefault},
    // leading blanks are skipped; nothing may follow the digits
    IntCase{" -800", -800}, IntCase{"  \t42", 42},
    IntCase{"150px", kDefault}, IntCase{"1 ", kDefault}, IntCase{"1.5", kDefault},
    IntCase{"- 5", kDefault}, IntCase{"+", kDefault}, IntCase{"-", kDefault},
    IntCase{"", kDefault}, IntCase{" ", kDefault}, IntCase{"yes", kDefault},
    IntCase{"true", kDefault},
    // "0x"/"0X" on a text longer than 2 becomes "$"
    IntCase{"0x20", 32}, IntCase{"0X20", 32}, IntCase{"0x10", 16}, IntCase{"0xffffffff", -1},
    IntCase{"0x", kDefault}, IntCase{"0X", kDefault}, IntCase{"0xg", kDefault},
    IntCase{"0x-5", kDefault},
    // the other hexadecimal marks, digits of either case, 32 bits as two's complement
    IntCase{"$1F", 31}, IntCase{"x1F", 31}, IntCase{"X1f", 31}, IntCase{"$fF", 255},
    IntCase{"$FFFFFFFF", -1}, IntCase{"$80000000", INT_MIN}, IntCase{"$7FFFFFFF", INT_MAX},
    IntCase{"$000000001", 1}, IntCase{"$100000000", kDefault},
    IntCase{"$", kDefault}, IntCase{"x", kDefault}, IntCase{"$ 5", kDefault},
    IntCase{" $10", 16}, IntCase{" 0x10", 16},
    // hexadecimal takes no sign
    IntCase{"-0x10", kDefault}, IntCase{"-$10", kDefault}, IntCase{"+$10", kDefault},
    IntCase{"$-1", kDefault}));
// clang-format on

TEST(StrToIntDefTest, DefaultIsReturnedUnchangedWhenNothingConverts) {
  // The same text with two defaults shows that the default is passed through and that 0 and -1
  // have no special meaning.
  EXPECT_EQ(StrToIntDef("", 0), 0);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  EXPECT_EQ(StrToIntDef("12", -1), 12);
  // TryStrToInt reports failure as an empty optional, so its caller can tell a failure from every
  // number.
  EXPECT_FALSE(TryStrToInt("12z").has_value());
  // 7 * 16 + 11 = 123, with the hexadecimal digit in lower case.
  EXPECT_EQ(TryStrToInt("0x7b"), 123);
}

TEST(IntToStrTest, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(32), "32");
  EXPECT_EQ(IntToStr(-800), "-800");
  EXPECT_EQ(IntToStr(INT_MAX), "2147483647");
  // INT_MIN has no positive counterpart in an int, so a conversion that negates first would
  // overflow here.
  EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
}

TEST(IntToStrTest, EveryWrittenFormReadsBack) {
  for (int v : {0, 1, -1, 150, -800, 32767, INT_MAX, INT_MIN, INT_MIN + 1}) {
    // The default always differs from v: it is 1 for 0 and 0 for the rest. With a fixed default of
    // 0, a failed conversion of "0" would pass unnoticed.
    EXPECT_EQ(IniStrToIntDef(IntToStr(v), v == 0 ? 1 : 0), v);
  }
}

struct ExtCase {
  const char* file;
  const char* expected;
};

class ChangeFileExtTest : public testing::TestWithParam<ExtCase> {};

TEST_P(ChangeFileExtTest, ReplacesFromTheLastDotOfTheName) {
  // The table mixes Windows and Unix paths in one run, so both slashes must end the search for the
  // dot on either system. In "/opt/v.2/quorvex" the only dot lies before the last slash, so ".ini"
  // is appended.
  EXPECT_EQ(ChangeFileExt(GetParam().file, ".ini"), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ChangeFileExtTest, testing::Values(
    ExtCase{"C:\\Program Files\\Varnok\\quorvex.exe", "C:\\Program Files\\Varnok\\quorvex.ini"},
    ExtCase{"C:\\a.b\\quorvex", "C:\\a.b\\quorvex.ini"},  // a dot in a folder name is no extension
    ExtCase{"C:\\x\\quorvex.tar.gz", "C:\\x\\quorvex.tar.ini"},
    ExtCase{"C:\\x\\quorvex.", "C:\\x\\quorvex.ini"},
    ExtCase{"C:\\x\\.hidden", "C:\\x\\.ini"},
    ExtCase{"C:quorvex.exe", "C:quorvex.ini"},
    ExtCase{"a.b:stream", "a.b:stream.ini"},              // ":" ends the search too
    ExtCase{"\\\\server\\share.d\\quorvex.exe", "\\\\server\\share.d\\quorvex.ini"},
    ExtCase{"/usr/local/bin/quorvex", "/usr/local/bin/quorvex.ini"},
    ExtCase{"/opt/v.2/quorvex", "/opt/v.2/quorvex.ini"},
    ExtCase{"/opt/v/quorvex.bin", "/opt/v/quorvex.ini"},
    ExtCase{"quorvex.exe", "quorvex.ini"},
    ExtCase{"quorvex", "quorvex.ini"},
    ExtCase{"", ".ini"}));
// clang-format on

TEST(ChangeFileExtTest, OtherExtensionsAndNone) {
  // The new extension brings its own dot and may have any length; an empty one removes the old
  // extension together with its dot.
  EXPECT_EQ(ChangeFileExt("C:\\x\\quorvex.exe", ".drive"), "C:\\x\\quorvex.drive");
  EXPECT_EQ(ChangeFileExt("C:\\x\\quorvex.exe", ""), "C:\\x\\quorvex");
}

TEST(ParamStrTest, ZeroIsThisExecutablesFullPath) {
  const std::string self = ParamStr(0);
  ASSERT_FALSE(self.empty());
  // Only the stems are compared below, because the runner's own first argument may be a relative
  // path while this one must be absolute.
  const std::filesystem::path path(self);
  EXPECT_TRUE(path.is_absolute()) << self;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << self;
  // The same program the test runner was started as, whatever the test executable is called.
  EXPECT_EQ(path.stem(), std::filesystem::path(testing::internal::GetArgvs().front()).stem());
}

TEST(ParamStrTest, ArgumentsAreNeverRead) {
  // The indexes on both sides of 0 give an empty text, whatever arguments the test runner was
  // started with.
  EXPECT_EQ(ParamStr(1), "");
  EXPECT_EQ(ParamStr(-1), "");
}

}  // namespace
