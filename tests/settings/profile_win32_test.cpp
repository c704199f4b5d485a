// Our profile-file rules (the Linux implementation) against the real Windows functions, on one
// table of files: every value the real GetPrivateProfileStringA reads from a file, ours must
// read from the same bytes; and after each write, the real function must read our new text
// exactly as it reads the file its own WritePrivateProfileStringA left. (Windows rewrites the
// whole file in its own layout, where ours keeps every byte it does not need to change; the
// comparison is on what the files say, not on their layout.)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/profile_text.h"
#include "os/profile.h"
#include "os/win32/scoped_win32.h"

namespace {

namespace fs = std::filesystem;
namespace text = platform::profile_text;

struct Probe {
  std::string_view section;
  std::string_view key;
  std::string_view default_value = "D";
  std::size_t size = 256;
};

struct Write {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

struct CrossCase {
  std::string what;
  std::optional<std::string> text;  // nullopt: no such file
  std::vector<Probe> probes;
  std::vector<Write> writes;
  // The file is UTF-16LE with its mark, `text` being its contents in UTF-8: the system reads
  // and writes it as UTF-16, ours goes through Decode and Encode.
  bool utf16 = false;
};

const text::DecodedText kUtf16Le{text::Encoding::kUtf16Le, "", ""};

std::string Escaped(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// Appends rather than "a" + b: g++ 12 at -O3 warns falsely about overlapping copies there.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts)
    out.append(part);
  return out;
}

std::string Describe(const Probe& p) {
  return Concat({"[", Escaped(p.section), "] ", Escaped(p.key), " default ",
                 Escaped(p.default_value), " size ", std::to_string(p.size)});
}

class ProfileCrossCheck : public testing::TestWithParam<CrossCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / "varnok-profile-crosscheck";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A fresh name for every file: the real functions cache profiles by name.
  static std::string NewFile() {
    return (dir_ / Concat({"p", std::to_string(counter_++), ".ini"})).string();
  }
  static std::string Put(const std::string& bytes) {
    const std::string path = NewFile();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::string Real(const std::string& path, const Probe& p) {
    return platform::SystemProfile().GetPrivateProfileStringA(
        std::string(p.section), std::string(p.key), std::string(p.default_value), p.size, path);
  }

  static inline fs::path dir_;
  static inline int counter_ = 0;
};

TEST_P(ProfileCrossCheck, OurRulesReadAndWriteLikeTheRealFunctions) {
  const CrossCase& c = GetParam();
  std::vector<Probe> probes = c.probes;
  for (const Write& w : c.writes)
    probes.push_back({w.section, w.key});

  const auto bytes = [&](const std::string& t) { return c.utf16 ? text::Encode(kUtf16Le, t) : t; };
  const std::string real_file = c.text ? Put(bytes(*c.text)) : NewFile();
  std::string ours = c.text.value_or("");
  if (c.utf16) {
    ASSERT_EQ(text::Decode(bytes(ours)).text, ours) << c.what;
  }
  for (const Probe& p : probes) {
    EXPECT_EQ(Escaped(text::GetString(ours, p.section, p.key, p.default_value, p.size)),
              Escaped(Real(real_file, p)))
        << c.what << ": read " << Describe(p);
  }

  for (const Write& w : c.writes) {
    const bool written = platform::SystemProfile().WritePrivateProfileStringA(
        std::string(w.section), std::string(w.key), std::string(w.value), real_file);
    ASSERT_TRUE(written) << c.what;
    ours = text::SetString(ours, w.section, w.key, w.value);
    const std::string our_file = Put(bytes(ours));
    if (c.utf16) {
      std::ifstream in(real_file, std::ios::binary);
      char mark[2] = {};
      in.read(mark, 2);
      EXPECT_EQ(std::string(mark, 2), "\xFF\xFE") << c.what << ": the system keeps UTF-16";
    }
    for (const Probe& p : probes) {
      const std::string theirs = Real(real_file, p);
      EXPECT_EQ(Escaped(Real(our_file, p)), Escaped(theirs))
          << c.what << ": after writing " << Escaped(w.key) << "=" << Escaped(w.value)
          << ", Windows reads " << Describe(p) << " from our text " << Escaped(ours);
      EXPECT_EQ(Escaped(text::GetString(ours, p.section, p.key, p.default_value, p.size)),
                Escaped(theirs))
          << c.what << ": after writing " << Escaped(w.key) << ", we read " << Describe(p);
    }
  }
}

const std::vector<Probe> kProgramKeys = {
    {"mainform", "top"}, {"mainform", "left"}, {"formmein", "stay"}};

std::vector<CrossCase> Table() {
  using namespace std::string_literals;
  std::vector<CrossCase> t = {
      {"program's own file",
       "[mainform]\r\ntop=12\r\nleft=-3\r\n[formmein]\r\nstay=1\r\n",
       kProgramKeys,
       {{"mainform", "top", "-800"}, {"mainform", "left", "32"}, {"formmein", "stay", "0"}}},
      {"missing file",
       std::nullopt,
       kProgramKeys,
       {{"mainform", "top", "0"}, {"mainform", "left", "0"}, {"formmein", "stay", "1"}}},
      {"empty file", "", kProgramKeys, {{"mainform", "top", "1"}}},
      {"case of sections and keys",
       "[MainForm]\r\nTOP=5\r\nLeft=6\r\n",
       {{"mainform", "top"}, {"MAINFORM", "left"}, {"mainform", "LEFT"}, {"MainForm", "Top"}},
       {{"mainform", "top", "7"}, {"MAINFORM", "LEFT", "8"}, {"Formmein", "Stay", "1"}}},
      {"blanks around names and values",
       "  [ mainform ]\t\r\n \t top \t= \t 7 \t \r\n\tleft=\t-1\t\r\n",
       {{"mainform", "top"}, {" mainform ", " left\t"}, {"\tmainform", "top "}},
       {{"mainform", "top", " \t 9"}, {"mainform", "left", "2  "}, {" new ", " key ", "v"}}},
      {"blanks inside names and values",
       "[a b]\r\nk x = 1 2 \r\n",
       {{"a b", "k x"}, {" a b ", " k x "}, {"a  b", "k x"}},
       {{"a b", "k x", "3 4"}}},
      {"blank bytes",
       "[\x1A"
       "a\t]\r\n\x0B"
       "k\x0C=\x1A"
       "5\x1A\r\nj=\x1F"
       "6\x01\r\n",
       {{"a", "k"}, {"a", "j"}},
       {{"a", "j",
         "\x1A"
         "7"}}},
      {"quotes",
       "[a]\r\nq1=\"abc\"\r\nq2='abc'\r\nq3=\"abc'\r\nq4=\"\r\nq5=\"\"\r\nq6= \" a \" \r\n"
       "q7=\"a\"b\"\r\nq8=x\"a\"\r\nq9=''\r\n",
       {{"a", "q1"},
        {"a", "q2"},
        {"a", "q3"},
        {"a", "q4"},
        {"a", "q5"},
        {"a", "q6"},
        {"a", "q7"},
        {"a", "q8"},
        {"a", "q9"}},
       {{"a", "q1", "5"}, {"a", "q2", "\"6\""}, {"a", "q3", "'x'"}}},
      {"duplicate sections and keys",
       "[a]\r\nk=1\r\nK=2\r\n[A]\r\nk=3\r\nj=4\r\n[b]\r\nk=5\r\n",
       {{"a", "k"}, {"A", "j"}, {"b", "k"}},
       {{"a", "j", "5"}, {"a", "k", "6"}, {"A", "K", "7"}}},
      {"missing final line end",
       "[a]\r\nk=1",
       {{"a", "k"}},
       {{"a", "k", "2"}, {"a", "j", "3"}, {"b", "k", "4"}}},
      {"LF line ends",
       "[a]\nk=1\n[b]\nk=2\n",
       {{"a", "k"}, {"b", "k"}},
       {{"a", "j", "3"}, {"b", "k", "4"}, {"c", "k", "5"}}},
      {"lone CR line ends",
       "[a]\rk=1\r[b]\rk=2",
       {{"a", "k"}, {"b", "k"}},
       {{"a", "j", "3"}, {"c", "k", "5"}}},
      {"mixed line ends and blank lines",
       "[a]\n\r\n\rk=1\r\n\n[b]\r\r\nk=2\n\n",
       {{"a", "k"}, {"b", "k"}},
       {{"a", "j", "3"}, {"b", "j", "4"}}},
      {"comment lines",
       "; head\r\n[a]\r\n; note=1\r\nk=1\r\n;k=2\r\n\r\n[b]\r\n",
       {{"a", "k"}, {"a", ";k"}, {"a", "; note"}, {"", "; head"}},
       {{"a", "j", "1"}, {"b", "k", "2"}}},
      {"keys before the first section",
       "k0=zero\r\nk=top\r\n[a]\r\nk=1\r\n",
       {{"", "k0"}, {" ", "k"}, {"a", "k0"}, {"a", "k"}},
       {{"", "k1", "one"}, {"a", "k0", "x"}, {"", "k", "2"}}},
      {"no section at all",
       "k=1\r\nj=2",
       {{"", "k"}, {"", "j"}, {"a", "k"}},
       {{"a", "k", "3"}, {"", "j", "4"}}},
      {"value with = inside",
       "[a]\r\nk = a=b = c \r\n=empty\r\n",
       {{"a", "k"}, {"a", ""}},
       {{"a", "k", "x=y"}, {"a", "", "z"}}},
      {"empty value and no value",
       "[a]\r\nk=\r\nj\r\n",
       {{"a", "k"}, {"a", "j"}},
       {{"a", "j", "1"}, {"a", "k", ""}, {"a", "n", ""}}},
      {"header shapes",
       "[a]x\r\nk=1\r\n[b] ; c\r\nk=2\r\n[c]d]\r\nk=3\r\n[e\r\nk=4\r\n[]\r\nk=5\r\n[ ]\r\nk=6\r\n",
       {{"a", "k"}, {"b", "k"}, {"c", "k"}, {"c]d", "k"}, {"e", "k"}, {"[e", "k"}, {"", "k"}},
       {{"c]d", "n", "1"}, {"e", "k", "9"}, {"", "k", "0"}}},
      {"UTF-8 mark", "\xEF\xBB\xBF[a]\r\nk=1\r\n", {{"a", "k"}}, {{"a", "k", "2"}, {"", "n", "0"}}},
      {"NUL bytes",
       "[a]\r\nk=x\0y\r\nq=\"z\0\"\r\nab\0cd=4\r\n[s\0t]\r\nk=5\r\n"s,
       {{"a", "k"}, {"a", "q"}, {"a", "ab"}, {"s", "k"}},
       {{"a", "ab", "6"}, {"s", "k", "7"}}},
      {"the same value again", "[a]\r\nk = 1 \r\n", {{"a", "k"}}, {{"a", "k", "1"}}},
      {"values with trailing blanks, written twice",
       "[a]\r\nk = 1 \t \r\nj\t\r\n",
       {{"a", "k"}, {"a", "j"}},
       {{"a", "k", "2  "}, {"a", "k", "2  "}, {"a", "j", "3 "}, {"a", "j", "3 "}}},
      {"UTF-16 file",
       "[mainform]\r\ntop=12\r\nleft=-3\r\n[名前]\r\nname=日本語\r\n",
       {{"mainform", "top"}, {"mainform", "left"}, {"名前", "name"}, {"formmein", "stay"}},
       {{"mainform", "top", "-800"}, {"formmein", "stay", "1"}, {"mainform", "left", "0"}},
       true},
      {"UTF-16 file of its mark alone",
       "",
       kProgramKeys,
       {{"mainform", "top", "0"}, {"mainform", "left", "0"}, {"formmein", "stay", "1"}},
       true},
      {"UTF-16 file with LF line ends",
       "[a]\nk=1\n",
       {{"a", "k"}},
       {{"a", "k", "2"}, {"b", "k", "3"}},
       true},
      {"buffer sizes",
       "[a]\r\nk=\"12345\"\r\nj=12345\r\n",
       {{"a", "k", "D", 1},
        {"a", "k", "D", 2},
        {"a", "k", "D", 5},
        {"a", "k", "D", 6},
        {"a", "k", "D", 7},
        {"a", "j", "D", 3},
        {"a", "j", "D", 6},
        {"a", "x", "\"12345\"", 4},
        {"a", "x", "\"12345\"", 6}},
       {}},
      {"defaults",
       "[a]\r\n",
       {{"a", "x", "  de f  "},
        {"a", "x", "\"de f\""},
        {"a", "x", "'x'"},
        {"a", "x", "   "},
        {"a", "x", "x\t"},
        {"a", "x", ""},
        {"b", "x", "\"q\" "}},
       {}},
  };

  // Structured noise: short names, brackets, quotes, blanks and line ends in every mix.
  std::mt19937 random(5);
  const std::string_view alphabet = "ab[]= \t\r\n\"';\x1A";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<Probe> noise_probes;
  static const std::string_view sections[] = {"", "a", "b", "ab", "ba", "a b"};
  static const std::string_view keys[] = {"", "a", "b", "ab", "ba", ";a"};
  for (const auto s : sections) {
    for (const auto k : keys)
      noise_probes.push_back({s, k});
  }
  for (int round = 0; round < 12; ++round) {
    std::string noise(300, ' ');
    for (char& ch : noise)
      ch = alphabet[pick(random)];
    t.push_back({Concat({"noise ", std::to_string(round)}),
                 noise,
                 noise_probes,
                 {{"a", "b", "1"}, {"ab", "a", "2"}, {"", "b", "3"}, {"b", "ab", "'4'"}}});
  }

  // Binary garbage (not starting like a UTF-16 or UTF-8 mark, which the real functions decode).
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 4; ++round) {
    std::string garbage(4096, '\0');
    for (char& ch : garbage)
      ch = static_cast<char>(byte(random));
    garbage[0] = 'g';
    t.push_back({Concat({"garbage ", std::to_string(round)}),
                 garbage,
                 kProgramKeys,
                 {{"mainform", "top", "1"}}});
  }
  return t;
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileCrossCheck, testing::ValuesIn(Table()));

// A read-only file takes no new value. Wine's WritePrivateProfileString opens the file for
// writing before it compares, so here even the value that is there already is refused: the
// Linux backend's table (profile_linux_test.cpp) has the other order, the stored value
// succeeding, which this system does not confirm.
TEST(ProfileCrossCheckReadOnly, EveryWriteIsRefused) {
  const fs::path file = fs::temp_directory_path() / "varnok-profile-readonly.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[a]\r\nk = 5 \r\n";
  }
  ASSERT_TRUE(SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute as the file's Unix write bits, which root's writes pass: there the
  // system itself writes a read-only file, and there is nothing to check against. The test
  // scripts run Wine as root without the file-mode overrides (setpriv) and say so in
  // VARNOK_READONLY_REFUSED: then such a run is a fault of the set-up, not a reason to skip.
  const bool system_writes_it = static_cast<bool>(platform::win32::ScopedFile(
      CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
  if (system_writes_it) {
    SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(file);
    const char* promised = std::getenv("VARNOK_READONLY_REFUSED");
    if (promised != nullptr && std::string_view(promised) == "1")
      FAIL() << "the system opened a read-only file for writing, though the run was promised "
                "file modes that hold (VARNOK_READONLY_REFUSED=1)";
    GTEST_SKIP() << "this system opens read-only files for writing (Wine run as root)";
  }
  EXPECT_FALSE(platform::SystemProfile().WritePrivateProfileStringA("a", "k", "5", file.string()));
  EXPECT_FALSE(
      platform::SystemProfile().WritePrivateProfileStringA("A", " K", " 5", file.string()));
  EXPECT_FALSE(platform::SystemProfile().WritePrivateProfileStringA("a", "k", "6", file.string()));
  EXPECT_FALSE(platform::SystemProfile().WritePrivateProfileStringA("b", "k", "6", file.string()));
  SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ifstream in(file, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  EXPECT_EQ(after, "[a]\r\nk = 5 \r\n");
  fs::remove(file);
}

// A path outside the system code page names the file it names (the wide functions).
TEST(ProfileWide, AFolderTheCodePageCannotSpell) {
  const fs::path folder = fs::temp_directory_path() / fs::path(u8"varnok-日本語テスト-Ünïcødé");
  fs::create_directories(folder);
  const fs::path file = folder / "quorvex.ini";
  const std::u8string utf8 = file.u8string();
  const std::string path(utf8.begin(), utf8.end());
  ASSERT_TRUE(platform::SystemProfile().WritePrivateProfileStringA("mainform", "top", "-8", path));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(platform::SystemProfile().GetPrivateProfileStringA("mainform", "top", "", 2048, path),
            "-8");
  fs::remove_all(folder);
}

// A path that names a folder: the real functions give the default as passed (quotes and all)
// and refuse the write; the Linux backend answers the same through UnreadableDefault.
TEST(ProfileCrossCheckUnreadable, AFolderOfThatName) {
  const fs::path folder = fs::temp_directory_path() / "varnok-profile-folder.ini";
  fs::create_directories(folder);
  for (const Probe& p : std::vector<Probe>{{"a", "k", "\"x\"  "}, {"a", "k", "12345", 3}}) {
    EXPECT_EQ(text::UnreadableDefault(p.default_value, p.size),
              platform::SystemProfile().GetPrivateProfileStringA(
                  std::string(p.section), std::string(p.key), std::string(p.default_value), p.size,
                  folder.string()))
        << Describe(p);
  }
  EXPECT_FALSE(
      platform::SystemProfile().WritePrivateProfileStringA("a", "k", "1", folder.string()));
  fs::remove_all(folder);
}

}  // namespace
