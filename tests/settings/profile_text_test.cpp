/*
 * Checks the rules for reading and changing settings text on strings in memory, without touching a
 * file. Lookups go through GetString, and writes go through SetString, whose result is fed into
 * the next write and then read back, so the write tests also rest on the reading rules. UTF-16
 * content takes a longer path: Decode turns bytes into UTF-8 text, the same rules work on that
 * text, and Encode needs the original DecodedText to rebuild the file's bytes. Most cases are
 * table rows run by parameterized tests. No test leaves state behind for another, so they can run
 * in any order.
 */
#include "formats/profile_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::profile_text::Apply;
using platform::profile_text::Decode;
using platform::profile_text::DecodedText;
using platform::profile_text::DetectEncoding;
using platform::profile_text::Edit;
using platform::profile_text::Encode;
using platform::profile_text::Encoding;
using platform::profile_text::GetString;
using platform::profile_text::PlanSetString;
using platform::profile_text::SetString;
using platform::profile_text::UnreadableDefault;
using namespace std::string_literals;

// Size of the result buffer, counting the terminator, so at most 2047 characters come back. The
// values in the tables are far shorter, which keeps cutting out of tests that are about something
// else.
constexpr std::size_t kBuffer = 2048;

// Looks a key up with a default that no table stores as a value. That keeps an absent key
// ("<missing>") apart from a key that is there with an empty value (""), which an empty default
// would blur.
std::string Read(std::string_view text, std::string_view section, std::string_view key) {
  return GetString(text, section, key, "<missing>", kBuffer);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
  const char* what;
  // A view rather than a C string, because some rows hold NUL bytes and give their length by hand:
  // "[a]\r\nk=x\0y\r\n" is 12 bytes, and a plain literal would end at the NUL. A wrong count would
  // silently drop or add bytes.
  std::string_view text;
  std::string_view section;
  std::string_view key;
  // Compared as a C string, so an expected value cannot itself contain a NUL. The rows that test
  // NUL expect the part before it.
  const char* expected;
};

class ProfileTextRead : public testing::TestWithParam<ReadCase> {};

// Runs once per row. The row's description is streamed into the failure message, since the
// generated test name only carries an index.
TEST_P(ProfileTextRead, FindsTheValueLikeTheRealFunctions) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(Read(c.text, c.section, c.key), c.expected) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ProfileTextRead, testing::Values(
    ReadCase{"plain", "[mainform]\r\ntop=12\r\nleft=-3\r\n", "mainform", "left", "-3"},
    ReadCase{"empty file", "", "mainform", "top", "<missing>"},
    ReadCase{"missing section", "[other]\r\ntop=1\r\n", "mainform", "top", "<missing>"},
    ReadCase{"missing key", "[mainform]\r\nleft=1\r\n", "mainform", "top", "<missing>"},
    ReadCase{"key of the next section", "[mainform]\r\n[x]\r\ntop=1\r\n", "mainform", "top",
             "<missing>"},
    ReadCase{"case of section and key", "[MainForm]\r\nTOP=5\r\n", "MAINFORM", "top", "5"},
    ReadCase{"blanks around everything", "  [ mainform ]\t\r\n \t top \t= \t 7 \t \r\n",
             "mainform", "top", "7"},
    ReadCase{"blanks inside are kept", "[a]\r\nk= 1 2 \r\n", "a", "k", "1 2"},
    ReadCase{"blanks around the asked names", "[a]\r\nk=1\r\n", " a\t", "\tk ", "1"},
    ReadCase{"0x1A counts as a blank", "[\x1A" "a]\r\nk=\x1A" "5\x1A\r\n", "a", "k", "5"},
    ReadCase{"other control bytes do not", "[a]\r\nk=\x1F" "5\r\n", "a", "k", "\x1F" "5"},
    ReadCase{"double quotes", "[a]\r\nk=\" 5 \"\r\n", "a", "k", " 5 "},
    ReadCase{"single quotes", "[a]\r\nk='5'\r\n", "a", "k", "5"},
    ReadCase{"unmatched quotes kept", "[a]\r\nk=\"5'\r\n", "a", "k", "\"5'"},
    ReadCase{"lone quote kept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
    ReadCase{"empty quotes", "[a]\r\nk=\"\"\r\n", "a", "k", ""},
    ReadCase{"only the outer pair goes", "[a]\r\nk=\"a\"b\"\r\n", "a", "k", "a\"b"},
    ReadCase{"quote inside only", "[a]\r\nk=x\"a\"\r\n", "a", "k", "x\"a\""},
    ReadCase{"value with =", "[a]\r\nk = a=b = c \r\n", "a", "k", "a=b = c"},
    ReadCase{"empty value", "[a]\r\nk=\r\n", "a", "k", ""},
    ReadCase{"key without =", "[a]\r\nk\r\n", "a", "k", "<missing>"},
    ReadCase{"key with empty name", "[a]\r\n=v\r\n", "a", "", "v"},
    ReadCase{"comment lines are keys", "[a]\r\n;c=1\r\n", "a", ";c", "1"},
    ReadCase{"LF", "[a]\nk=1\nj=2\n", "a", "j", "2"},
    ReadCase{"lone CR", "[a]\rk=1\rj=2", "a", "j", "2"},
    ReadCase{"missing final line end", "[a]\r\nk=1", "a", "k", "1"},
    ReadCase{"blank lines between", "[a]\r\n\r\n\n\r\nk=1\r\n", "a", "k", "1"},
    ReadCase{"keys before the first section", "k=0\r\n[a]\r\nk=1\r\n", "", "k", "0"},
    ReadCase{"they belong to no named section", "k=0\r\n[a]\r\n", "a", "k", "<missing>"},
    ReadCase{"the first section wins", "[a]\r\nk=1\r\n[A]\r\nk=2\r\nj=3\r\n", "a", "k", "1"},
    ReadCase{"later duplicates are not read", "[a]\r\nk=1\r\n[A]\r\nj=3\r\n", "a", "j",
             "<missing>"},
    ReadCase{"the first key wins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
    ReadCase{"\"[]\" does not open the nameless section", "[a]\r\n[]\r\nk=5\r\n", "", "k",
             "<missing>"},
    ReadCase{"text after ] is ignored", "[a] ; note\r\nk=1\r\n", "a", "k", "1"},
    ReadCase{"the name runs to the last ]", "[a]b]\r\nk=1\r\n", "a]b", "k", "1"},
    ReadCase{"[ without ] is a key", "[a]\r\n[b\r\nk=1\r\n", "a", "k", "1"},
    ReadCase{"UTF-8 mark skipped", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "1"},
    ReadCase{"other bytes as they are", "[a]\r\nk=\x82\xA0\xFF\r\n", "a", "k", "\x82\xA0\xFF"},
    ReadCase{"NUL ends a value", std::string_view("[a]\r\nk=x\0y\r\n", 12), "a", "k", "x"},
    ReadCase{"NUL ends a key name", std::string_view("[a]\r\nk\0z=1\r\n", 12), "a", "k", "1"},
    ReadCase{"NUL ends the asked name", "[a]\r\nk=1\r\n", "a", std::string_view("k\0x", 3),
             "1"}));
// clang-format on

struct SizeCase {
  std::string_view value_line;
  // Buffer size including the terminator: 3 leaves room for two characters, so 12345 becomes 12.
  // Sizes 0 and 1 both leave room for none and give an empty string.
  std::size_t size;
  const char* expected;
};

class ProfileTextSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ProfileTextSize, CutsToTheBufferLikeTheRealFunctions) {
  const std::string text = "[a]\r\n" + std::string(GetParam().value_line) + "\r\n";
  // The quoted rows show the order of steps. Past the opening quote, 12345" is six characters.
  // Size 5 keeps four of them, 1234, and the closing quote is already gone. Size 6 keeps five,
  // 12345, and still drops one for the quote, giving 1234. Size 7 keeps all six, and the one
  // dropped is the quote itself, giving 12345.
  EXPECT_EQ(GetString(text, "a", "k", "D", GetParam().size), GetParam().expected);
}

// The pair of quotes is removed after the cut, judged by the uncut length: a value that only
// just fits loses the character before its closing quote.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ProfileTextSize, testing::Values(
    SizeCase{"k=12345", 0, ""}, SizeCase{"k=12345", 1, ""}, SizeCase{"k=12345", 3, "12"},
    SizeCase{"k=12345", 6, "12345"},
    SizeCase{"k=\"12345\"", 2, "1"}, SizeCase{"k=\"12345\"", 5, "1234"},
    SizeCase{"k=\"12345\"", 6, "1234"}, SizeCase{"k=\"12345\"", 7, "12345"},
    SizeCase{"k=\"\"", 1, ""}, SizeCase{"k=\"\"", 2, ""}));
// clang-format on

TEST(ProfileTextDefault, TrailingSpacesGoThenQuotes) {
  // The text is empty in this whole test, so each call falls back to the default. Leading spaces
  // stay, unlike those of a value stored in the text.
  EXPECT_EQ(GetString("", "a", "k", "  de f  ", kBuffer), "  de f");
  EXPECT_EQ(GetString("", "a", "k", "\"de f\"", kBuffer), "de f");
  EXPECT_EQ(GetString("", "a", "k", "'x'", kBuffer), "x");
  EXPECT_EQ(GetString("", "a", "k", "   ", kBuffer), " ");    // the first character stays
  EXPECT_EQ(GetString("", "a", "k", "x\t", kBuffer), "x\t");  // spaces only
  EXPECT_EQ(GetString("", "a", "k", "", kBuffer), "");
  // A default is cut to the buffer just like a stored value: size 3 leaves two characters.
  EXPECT_EQ(GetString("", "a", "k", "12345", 3), "12");
}

TEST(ProfileTextDefault, UnreadableFileGivesTheDefaultWithItsQuotes) {
  // The trailing spaces go as they do in GetString, but the quotes stay. That is the one
  // difference from the default of a readable file, where the same input would give a bare x.
  EXPECT_EQ(UnreadableDefault("\"x\"  ", kBuffer), "\"x\"");
  EXPECT_EQ(UnreadableDefault("12345", 3), "12");
  // Size 0 has no room even for a terminator and must give an empty string, not wrap around when
  // one is subtracted from it.
  EXPECT_EQ(UnreadableDefault("12345", 0), "");
  EXPECT_EQ(UnreadableDefault("", kBuffer), "");
}

// ---------------------------------------------------------------------------------------------
// Writing: golden text before and after, byte for byte

std::string Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  // A value of blanks alone, or an empty one, has no first character to keep. Without this return,
  // substr would be called with npos and throw.
  if (first == std::string_view::npos)
    return "";
  // Both ends are inclusive, hence the + 1. For " \t 5 " first and last are both 3, so the length
  // is 1 and the result is "5".
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

struct Write {
  const char* section;
  const char* key;
  const char* value;
};

struct WriteCase {
  const char* what;
  std::string_view before;
  // Applied in order, each to the text the one before it left. A row can thus check that a second
  // write finds the section the first one created.
  std::vector<Write> writes;
  std::string_view after;
};

// The rows are registered under the prefix Golden, as Golden/ProfileTextWrite, so the plain TESTs
// below can use the same suite name without clashing with this fixture.
class ProfileTextWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileTextWrite, ChangesOnlyWhatTheWriteNeeds) {
  const WriteCase& c = GetParam();
  std::string text(c.before);
  for (const Write& w : c.writes)
    text = SetString(text, w.section, w.key, w.value);
  // Compares the layout after the last write only; the texts in between are not checked. The
  // read-back below covers what this cannot: that the reader finds the values in that layout.
  EXPECT_EQ(text, c.after) << c.what;
  // Whatever the layout, each key reads back as last written, blanks around it dropped.
  for (std::size_t i = 0; i < c.writes.size(); ++i) {
    const Write& w = c.writes[i];
    // Set when a later write of the same row replaces this one. Its value is then no longer in the
    // text, so only the last write of a key is read back.
    bool overwritten = false;
    for (std::size_t j = i + 1; j < c.writes.size(); ++j) {
      // The string_view around each name makes this compare characters; two const char* would
      // compare addresses. The match is exact, while lookups ignore case and outer blanks, so a
      // row that writes one key twice must spell it the same way both times.
      overwritten = overwritten || (std::string_view(c.writes[j].section) == w.section &&
                                    std::string_view(c.writes[j].key) == w.key);
    }
    if (!overwritten) {
      EXPECT_EQ(Read(text, w.section, w.key), Trimmed(w.value)) << c.what << ": " << w.key;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Golden, ProfileTextWrite, testing::Values(
    WriteCase{"new file, as the program writes it", "",
              {{"mainform", "top", "0"}, {"mainform", "left", "-5"}, {"formmein", "stay", "1"}},
              "[mainform]\r\ntop=0\r\nleft=-5\r\n[formmein]\r\nstay=1\r\n"},
    WriteCase{"CRLF kept, value replaced in place", "[mainform]\r\ntop=1\r\nleft=2\r\n",
              {{"mainform", "top", "-800"}},
              "[mainform]\r\ntop=-800\r\nleft=2\r\n"},
    WriteCase{"LF kept for the new lines too", "[mainform]\ntop=1\n",
              {{"mainform", "left", "3"}, {"formmein", "stay", "0"}},
              "[mainform]\ntop=1\nleft=3\n[formmein]\nstay=0\n"},
    WriteCase{"lone CR kept", "[mainform]\rtop=1\r",
              {{"mainform", "left", "3"}},
              "[mainform]\rtop=1\rleft=3\r"},
    WriteCase{"the first line end decides for mixed files", "[a]\nk=1\r\n[b]\r\n",
              {{"a", "j", "2"}},
              "[a]\nk=1\r\nj=2\n[b]\r\n"},
    // Found by fuzzing: a lone CR put right before a line feed made one CR LF of the two, and
    // the empty line the line feed ended was gone.
    WriteCase{"a lone CR before a line feed becomes CR LF", "[a]\rk=1\r\n\n[b]\r",
              {{"a", "j", "2"}},
              "[a]\rk=1\r\nj=2\r\n\n[b]\r"},
    WriteCase{"a lone CR before other bytes stays", "[a]\rk=1\r\n\r[b]\r",
              {{"a", "j", "2"}},
              "[a]\rk=1\r\nj=2\r\r[b]\r"},
    WriteCase{"unknown sections, keys, comments and blank lines stay",
              "; settings\r\n[other]\r\nfoo = bar ; no comment\r\n\r\n[mainform]\r\n"
              "; where the window was\r\ntop=1\r\nwidth=9\r\n\r\n[tail]\r\nz=0\r\n",
              {{"mainform", "top", "12"}, {"mainform", "left", "34"}},
              "; settings\r\n[other]\r\nfoo = bar ; no comment\r\n\r\n[mainform]\r\n"
              "; where the window was\r\ntop=12\r\nwidth=9\r\nleft=34\r\n\r\n[tail]\r\nz=0\r\n"},
    WriteCase{"a new key goes after a trailing comment of its section",
              "[a]\r\nk=1\r\n; about b\r\n\r\n[b]\r\n", {{"a", "j", "2"}},
              "[a]\r\nk=1\r\n; about b\r\nj=2\r\n\r\n[b]\r\n"},
    WriteCase{"a new key of an empty section goes right after its header",
              "[a]\r\n\r\n[b]\r\n", {{"a", "k", "1"}}, "[a]\r\nk=1\r\n\r\n[b]\r\n"},
    WriteCase{"blanks and spelling of the existing line stay",
              "  [ MainForm ]  \r\n\t Top\t=\t 12 \t; x\r\n", {{"mainform", "top", "7"}},
              "  [ MainForm ]  \r\n\t Top\t=\t 7\r\n"},
    WriteCase{"blanks after the old value go with it",
              "[a]\r\nk = 1 \t\x1A\r\n", {{"a", "k", "2"}}, "[a]\r\nk = 2\r\n"},
    WriteCase{"a value with blanks of its own, written twice, stays the same",
              "[a]\r\nk=1\r\n", {{"a", "k", "2  "}, {"a", "k", "2  "}}, "[a]\r\nk=2  \r\n"},
    WriteCase{"blanks after a key without = go too", "[a]\r\nk \t\r\n", {{"a", "k", "4"}},
              "[a]\r\nk=4\r\n"},
    WriteCase{"missing final line end stays missing (replace)", "[mainform]\r\ntop=1",
              {{"mainform", "top", "2"}}, "[mainform]\r\ntop=2"},
    WriteCase{"missing final line end stays missing (new key)", "[mainform]\r\ntop=1",
              {{"mainform", "left", "3"}}, "[mainform]\r\ntop=1\r\nleft=3"},
    WriteCase{"missing final line end stays missing (new section)", "[mainform]\ntop=1",
              {{"formmein", "stay", "1"}}, "[mainform]\ntop=1\n[formmein]\nstay=1"},
    WriteCase{"a file of one line without line end gets CRLF", "[a]",
              {{"a", "k", "1"}}, "[a]\r\nk=1"},
    WriteCase{"keys before the first section are not the section's",
              "top=99\r\n[mainform]\r\nleft=1\r\n", {{"mainform", "top", "5"}},
              "top=99\r\n[mainform]\r\nleft=1\r\ntop=5\r\n"},
    WriteCase{"the nameless section takes keys before the first header",
              "k0=zero\r\n[a]\r\nk=1\r\n", {{"", "k1", "one"}},
              "k0=zero\r\nk1=one\r\n[a]\r\nk=1\r\n"},
    WriteCase{"an empty nameless section starts the file", "[a]\r\n", {{"", "k", "v"}},
              "k=v\r\n[a]\r\n"},
    WriteCase{"the first duplicate section and key take the write",
              "[mainform]\r\ntop=1\r\nTOP=2\r\n[MainForm]\r\ntop=3\r\nleft=4\r\n",
              {{"mainform", "top", "9"}, {"mainform", "left", "5"}},
              "[mainform]\r\ntop=9\r\nTOP=2\r\nleft=5\r\n[MainForm]\r\ntop=3\r\nleft=4\r\n"},
    WriteCase{"quotes are replaced with the value", "[a]\r\nk=\"5\"\r\n", {{"a", "k", "6"}},
              "[a]\r\nk=6\r\n"},
    WriteCase{"a key without = gets one", "[a]\r\nk\r\nj=1\r\n", {{"a", "k", "4"}},
              "[a]\r\nk=4\r\nj=1\r\n"},
    WriteCase{"a value with = inside is replaced whole", "[a]\r\nk=a=b\r\n", {{"a", "k", "1"}},
              "[a]\r\nk=1\r\n"},
    WriteCase{"an empty value is filled", "[a]\r\nk=\r\n", {{"a", "k", "3"}}, "[a]\r\nk=3\r\n"},
    WriteCase{"an empty value can be written", "[a]\r\nk=3\r\n", {{"a", "k", ""}},
              "[a]\r\nk=\r\n"},
    WriteCase{"leading blanks of the value are dropped", "", {{"a", "k", " \t 5 "}},
              "[a]\r\nk=5 \r\n"},
    WriteCase{"names are written as asked, leading blanks dropped", "", {{" Sec", " Key", "1"}},
              "[Sec]\r\nKey=1\r\n"},
    WriteCase{"the UTF-8 mark stays in front", "\xEF\xBB\xBF[a]\r\nk=1\r\n",
              {{"a", "k", "2"}, {"", "n", "0"}},
              "\xEF\xBB\xBFn=0\r\n[a]\r\nk=2\r\n"},
    WriteCase{"header with a note", "[mainform] ; window\r\ntop=1\r\n",
              {{"mainform", "left", "2"}}, "[mainform] ; window\r\ntop=1\r\nleft=2\r\n"},
    WriteCase{"a new section follows trailing blank lines", "[a]\r\nk=1\r\n\r\n\r\n",
              {{"b", "k", "2"}}, "[a]\r\nk=1\r\n\r\n\r\n[b]\r\nk=2\r\n"}));
// clang-format on

TEST(ProfileTextWrite, TheSameValueLeavesTheTextAlone) {
  const std::string text = "[a]\nk = 5  \n";
  // The stored value is 5 once its blanks are dropped, so nothing changes and even the two
  // trailing spaces stay. A different value would have replaced them along with the old one.
  EXPECT_EQ(SetString(text, "a", "k", "5"), text);
  // The comparison comes after names are matched without regard to case or blanks and after the
  // new value loses its leading blanks, so this spelling also counts as no change.
  EXPECT_EQ(SetString(text, "A", " K ", "  5"), text);
}

// Repeats the same three writes on one growing text. The first round creates the sections and
// keys, and the later ones must replace in place, so the final text has each key once and in the
// order of its first write.
TEST(ProfileTextWrite, ProgramValuesRoundTrip) {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    const std::string top = std::to_string(-800 + round);
    text = SetString(text, "mainform", "top", top);
    text = SetString(text, "mainform", "left", "32");
    text = SetString(text, "formmein", "stay", round % 2 == 0 ? "1" : "0");
    EXPECT_EQ(Read(text, "mainform", "top"), top);
    EXPECT_EQ(Read(text, "formmein", "stay"), round % 2 == 0 ? "1" : "0");
  }
  // The last round has index 2, which gives top = -800 + 2 = -798 and stay = 1. An empty text has
  // no line end to copy, so CRLF is used.
  EXPECT_EQ(text, "[mainform]\r\ntop=-798\r\nleft=32\r\n[formmein]\r\nstay=1\r\n");
}

// The plan of a write is one splice, small however large the text: the backend streams the
// rest of a big file across it.
TEST(ProfileTextPlan, OneSpliceOfTheText) {
  // The long line of semicolons belongs to section [a] and makes the text large, while the edits
  // expected below stay a few bytes long.
  const std::string text = "[a]\r\nk = 12 \r\n" + std::string(100000, ';') + "\r\n";
  const Edit replace = PlanSetString(text, "a", "k", "3");
  // Offset 9 is the 1 of 12: the header takes bytes 0 to 4, "k = " takes 5 to 8. Starting there
  // leaves the blanks around the equals sign as they are.
  EXPECT_EQ(replace.at, 9u);
  // Three bytes, not two: the blank after 12 is erased with it, while the line end behind it is
  // outside the splice.
  EXPECT_EQ(replace.erase, 3u);
  EXPECT_EQ(replace.insert, "3");
  const Edit append = PlanSetString(text, "b", "k", "3");
  // A section that does not exist goes to the very end. The text already ends with a line end, so
  // the insert need not begin with one.
  EXPECT_EQ(append.at, text.size());
  EXPECT_EQ(append.erase, 0u);
  EXPECT_EQ(append.insert, "[b]\r\nk=3\r\n");
  // The same value plans an edit that changes nothing, which lets a caller skip the write
  // altogether.
  EXPECT_FALSE(PlanSetString(text, "a", "k", "12").Changes());
  EXPECT_EQ(Apply(text, append), text + "[b]\r\nk=3\r\n");
}

// ---------------------------------------------------------------------------------------------
// Encodings: golden bytes

struct CodecCase {
  const char* what;
  // An owning string built with the s suffix where NUL bytes occur, as they do in UTF-16 for each
  // ASCII character. A plain literal would stop at the first one.
  std::string bytes;
  Encoding encoding;
  // Holds no mark for UTF-16, but keeps the UTF-8 mark, since such a file is treated as bytes.
  // Unpaired surrogates appear as three bytes each, ED A0 80 for D800, which strict UTF-8 forbids
  // but which lets them be written back.
  std::string text;  // UTF-8 for the rules
};

class ProfileTextCodec : public testing::TestWithParam<CodecCase> {};

TEST_P(ProfileTextCodec, DecodesAndEncodesBackByteForByte) {
  const CodecCase& c = GetParam();
  EXPECT_EQ(DetectEncoding(c.bytes), c.encoding) << c.what;
  const DecodedText decoded = Decode(c.bytes);
  EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
  EXPECT_EQ(decoded.text, c.text) << c.what;
  // Encoding the unchanged text must give the input back, mark included. For the row with an odd
  // last byte the text is only "k", so the leftover byte has to travel in the DecodedText beside
  // the text. That is why Encode takes both.
  EXPECT_EQ(Encode(decoded, decoded.text), c.bytes) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Golden, ProfileTextCodec, testing::Values(
    CodecCase{"code page text stays bytes", "[a]\r\nk=\x93\xfa\r\n", Encoding::kBytes,
              "[a]\r\nk=\x93\xfa\r\n"},
    CodecCase{"UTF-8 mark stays bytes", "\xEF\xBB\xBFk=1", Encoding::kBytes, "\xEF\xBB\xBFk=1"},
    CodecCase{"UTF-16LE", "\xFF\xFE[\0a\0]\0\r\0\n\0k\0=\0\xE5\x65"s, Encoding::kUtf16Le,
              "[a]\r\nk=日"},
    CodecCase{"UTF-16BE", "\xFE\xFF\0k\0=\x65\xE5"s, Encoding::kUtf16Be, "k=日"},
    CodecCase{"mark only", "\xFF\xFE", Encoding::kUtf16Le, ""},
    CodecCase{"a pair of surrogates", "\xFF\xFE\x3C\xD8\x21\xDF"s, Encoding::kUtf16Le,
              "\xF0\x9F\x8C\xA1"},
    CodecCase{"lone surrogates", "\xFF\xFE\x00\xD8x\0\x00\xDC"s, Encoding::kUtf16Le,
              "\xED\xA0\x80x\xED\xB0\x80"},
    CodecCase{"NUL units", "\xFF\xFEk\0\0\0v\0"s, Encoding::kUtf16Le, "k\0v"s},
    CodecCase{"odd last byte", "\xFF\xFEk\0="s, Encoding::kUtf16Le, "k"}));
// clang-format on

TEST(ProfileTextCodec, NewTextTakesTheFilesEncodingAndBadBytesBecomeReplacements) {
  // The literal is split before the 1 on purpose: "\01" would be read as one octal escape instead
  // of a NUL followed by the digit. The same split appears in the other UTF-16 literals that hold
  // digits.
  const DecodedText decoded = Decode(
      "\xFE\xFF\0k\0=\0"
      "1"s);
  // Only the file's encoding is taken from decoded; the text is new. FF can never start a
  // character and C3 lacks its second byte, so each becomes its own U+FFFD, written FF FD in
  // big-endian order.
  EXPECT_EQ(Encode(decoded, "k=2\xFF\xC3"),
            "\xFE\xFF\0k\0=\0"
            "2\xFF\xFD\xFF\xFD"s);
  // C0 80 is a two-byte spelling of NUL that UTF-8 does not allow. It must not turn into a NUL
  // unit; each of the two bytes is replaced separately.
  EXPECT_EQ(Encode(decoded, "\xC0\x80"), "\xFE\xFF\xFF\xFD\xFF\xFD"s);  // overlong
}

TEST(ProfileTextCodec, AWriteKeepsEveryOtherUnitOfAUtf16File) {
  // Ends with an unpaired surrogate, 00 D8, and a single byte z that is half a unit. Neither is
  // valid text, and both sit behind the value being changed, where a careless conversion would
  // lose them.
  const std::string bytes =
      "\xFF\xFE[\0a\0]\0\n\0k\0=\0"
      "1\0\n\0\x00\xD8z"s;
  const DecodedText decoded = Decode(bytes);
  EXPECT_EQ(GetString(decoded.text, "a", "k", "", kBuffer), "1");
  // The full path of a write to a UTF-16 file. The edit is made on decoded.text, and the same
  // decoded object goes to Encode, because it carries the encoding and the odd byte that the text
  // lacks.
  const std::string written = Encode(decoded, SetString(decoded.text, "a", "k", "22"));
  EXPECT_EQ(written,
            "\xFF\xFE[\0a\0]\0\n\0k\0=\0"
            "2\0"
            "2\0\n\0\x00\xD8z"s);
}

// ---------------------------------------------------------------------------------------------
// Bytes that are no settings file at all

TEST(ProfileTextGarbage, BinaryBytesReadAsMissingAndSurviveAWrite) {
  // A fixed seed makes a failing round repeat when the test is run again with the same standard
  // library. The engine's sequence is standardized, but the distribution's mapping may differ
  // between libraries.
  std::mt19937 random(194);
  // Draws int and casts afterwards, because the standard does not allow char as the type of this
  // distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 50; ++round) {
    std::string garbage(4096, '\0');
    for (char& c : garbage)
      c = static_cast<char>(byte(random));
    EXPECT_EQ(Read(garbage, "mainform", "top"), "<missing>");
    EXPECT_EQ(Read(garbage, "formmein", "stay"), "<missing>");
    const std::string written = SetString(garbage, "mainform", "top", "1");
    // Compares only the part that was there before. What follows depends on the random bytes,
    // since the line end is copied from the text and one may be needed before the new header. An
    // assertion stops here because the read-back would mean little if the old bytes had moved.
    ASSERT_EQ(written.substr(0, garbage.size()), garbage);  // appended, nothing else touched
    EXPECT_EQ(Read(written, "mainform", "top"), "1");
  }
}

// Only the answers are compared and no time is measured: a scan that grows with the square of the
// input would show as a run that takes far too long.
TEST(ProfileTextGarbage, PathologicalShapesStayLinear) {
  // A million line ends, a million-byte line, a million headers: answered, not hung or crashed.
  EXPECT_EQ(Read(std::string(1 << 20, '\n'), "a", "k"), "<missing>");
  // The one read here that overflows kBuffer: a value of 1048576 characters is cut to 2047,
  // leaving one place for the terminator.
  EXPECT_EQ(Read("[a]\r\nk=" + std::string(1 << 20, 'x'), "a", "k").size(), kBuffer - 1);
  std::string headers;
  for (int i = 0; i < 100000; ++i)
    headers += "[s]\n";
  // The wanted section comes after 100000 others that share one name, so the search has to pass
  // every header before it finds the key.
  EXPECT_EQ(Read(headers + "[a]\nk=1\n", "a", "k"), "1");
  // A bracket that is never closed makes the line a key, not a header. Looking for the closing one
  // must cross the line once, not once for each opening bracket.
  EXPECT_EQ(Read(std::string(1 << 20, '['), "a", "k"), "<missing>");
  // The first equals sign ends an empty key name and the rest is its value. The line lies before
  // any header, so the nameless section is searched, and it holds no key k.
  EXPECT_EQ(Read(std::string(1 << 20, '='), "", "k"), "<missing>");
}

}  // namespace
