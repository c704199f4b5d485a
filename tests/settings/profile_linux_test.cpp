#include "os/linux/profile_linux.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "os/profile.h"
#include "tests/support/as_ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_io::kMaxProfileFileSize;
using namespace std::string_literals;

class ProfileLinuxFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("varnok-profile-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "quorvex.ini").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static struct stat Stat(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
  }
  static ino_t Inode(const std::string& path) { return Stat(path).st_ino; }
  static mode_t Mode(const std::string& path) { return Stat(path).st_mode & 07777; }
  static std::string Xattr(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return value;
  }
  std::string Get(const std::string& path, const char* section, const char* key,
                  const char* default_value = "\"D\"") {
    return profile.GetPrivateProfileStringA(section, key, default_value, 2048, path);
  }
  bool Set(const std::string& path, const char* section, const char* key, const char* value) {
    return profile.WritePrivateProfileStringA(section, key, value, path);
  }
  int EntriesInDir() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
      ++n;
    return n;
  }

  platform::IProfile& profile = platform::SystemProfile();
  fs::path dir;
  std::string file;
};

TEST_F(ProfileLinuxFiles, MissingFileReadsDefaultsAndIsCreatedWithCrlf) {
  EXPECT_EQ(Get(file, "mainform", "top"), "D");  // unquoted, as for an empty file
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(Set(file, "mainform", "top", "0"));
  ASSERT_TRUE(Set(file, "mainform", "left", "-5"));
  ASSERT_TRUE(Set(file, "formmein", "stay", "1"));
  EXPECT_EQ(Contents(file), "[mainform]\r\ntop=0\r\nleft=-5\r\n[formmein]\r\nstay=1\r\n");
  EXPECT_EQ(Get(file, "MainForm", "Left"), "-5");
  EXPECT_EQ(EntriesInDir(), 1);  // no temporary file left behind
}

TEST_F(ProfileLinuxFiles, NewFileGetsTheModeOfAnyNewFile) {
  const std::string reference = (dir / "reference").string();
  const int fd = ::open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(Set(file, "a", "k", "1"));
  EXPECT_EQ(Mode(file), Mode(reference));
}

TEST_F(ProfileLinuxFiles, ExistingFileKeepsItsBytesAndMode) {
  const std::string before =
      "; mine\n[MainForm]\ntop = 1\n\n[other]\nx=\"q\"\r\n[formmein]\nstay=0";
  Put(file, before);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Held open, the old file keeps its inode number (a freed one may be handed out again) and
  // shows whether anything was written into it rather than beside it.
  const int old_fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(old_fd, 0);
  struct stat old_st {};
  ASSERT_EQ(::fstat(old_fd, &old_st), 0);
  ASSERT_TRUE(Set(file, "mainform", "top", "-800"));
  ASSERT_TRUE(Set(file, "mainform", "left", "32"));
  ASSERT_TRUE(Set(file, "formmein", "stay", "1"));
  EXPECT_EQ(Contents(file),
            "; mine\n[MainForm]\ntop = -800\nleft=32\n\n[other]\nx=\"q\"\r\n[formmein]\nstay=1");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_NE(Inode(file), old_st.st_ino);  // replaced whole, by rename
  std::string old_bytes(before.size() + 1, '\0');
  EXPECT_EQ(::pread(old_fd, old_bytes.data(), old_bytes.size(), 0),
            static_cast<ssize_t>(before.size()));
  old_bytes.resize(before.size());
  EXPECT_EQ(old_bytes, before);  // never written in place
  ::close(old_fd);
  EXPECT_EQ(Get(file, "other", "x"), "q");
  EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(ProfileLinuxFiles, WritingTheStoredValueLeavesTheFileUntouched) {
  Put(file, "[a]\r\nk=5\r\n");
  const ino_t inode = Inode(file);
  ASSERT_TRUE(Set(file, "a", "k", "5"));
  EXPECT_EQ(Inode(file), inode);
}

// The system compares the value before it looks at the file's rights: writing what is there
// already succeeds in a read-only file (and writes nothing), for root as for anyone.
TEST_F(ProfileLinuxFiles, TheStoredValueSucceedsEvenInAReadOnlyFile) {
  Put(file, "[a]\r\nk = 5 \r\nj\r\n");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const struct stat before = Stat(file);
  EXPECT_TRUE(Set(file, "a", "k", "5"));
  EXPECT_TRUE(Set(file, "A", " K ", "  5"));
  const struct stat after = Stat(file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Contents(file), "[a]\r\nk = 5 \r\nj\r\n");
  // A new value is refused, and so is a value for a key that has no "=" yet.
  EXPECT_FALSE(Set(file, "a", "k", "6"));
  EXPECT_FALSE(Set(file, "a", "j", ""));
  EXPECT_EQ(Contents(file), "[a]\r\nk = 5 \r\nj\r\n");
}

// A file that nobody may write is read-only to root too, as a file marked read-only is to an
// administrator: the rename would otherwise replace it behind its owner's back.
TEST_F(ProfileLinuxFiles, AReadOnlyFileIsRefusedWhoeverAsks) {
  Put(file, "[a]\nk=1\n");
  for (const mode_t mode : {0444, 0400, 0000}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_FALSE(Set(file, "a", "k", "2")) << std::oct << mode;
    EXPECT_FALSE(Set(file, "b", "k", "2")) << std::oct << mode;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(Contents(file), "[a]\nk=1\n") << std::oct << mode;
  }
  EXPECT_EQ(EntriesInDir(), 1);
}

// Settings files on Linux are text in the locale's encoding (UTF-8); one that starts with a
// UTF-16 mark is read and written in UTF-16 throughout, as the system does.
struct Utf16Case {
  const char* what;
  bool little;
  std::u16string before;
  std::u16string after;  // after writing a=k=2, then b=n=3
};

std::string Utf16Bytes(const std::u16string& s, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t c : s) {
    const auto lo = static_cast<char>(c & 0xFF);
    const auto hi = static_cast<char>(c >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

class ProfileLinuxUtf16 : public ProfileLinuxFiles,
                          public testing::WithParamInterface<Utf16Case> {};

TEST_P(ProfileLinuxUtf16, ReadsAndWritesUtf16) {
  const Utf16Case& c = GetParam();
  Put(file, Utf16Bytes(c.before, c.little));
  EXPECT_EQ(Get(file, "a", "k"), "1") << c.what;
  EXPECT_EQ(Get(file, "a", "n"), "日本") << c.what;
  ASSERT_TRUE(Set(file, "a", "k", "2"));
  ASSERT_TRUE(Set(file, "b", "n", "3"));
  EXPECT_EQ(Contents(file), Utf16Bytes(c.after, c.little)) << c.what;
  EXPECT_EQ(Get(file, "b", "n"), "3");
  const ino_t inode = Inode(file);
  ASSERT_TRUE(Set(file, "b", "n", "3"));
  EXPECT_EQ(Inode(file), inode);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileLinuxUtf16,
    testing::Values(
        Utf16Case{"little-endian", true, u"[a]\r\nk=1\r\nn=日本\r\n",
                  u"[a]\r\nk=2\r\nn=日本\r\n[b]\r\nn=3\r\n"},
        Utf16Case{"big-endian", false, u"[a]\nk=1\nn=日本\n", u"[a]\nk=2\nn=日本\n[b]\nn=3\n"},
        // Characters beyond the first plane, and a lone surrogate, come back unit for unit.
        Utf16Case{"surrogates", true, u"[x]\r\ny=\U0001F321\xD800z\r\n[a]\r\nk=1\r\nn=日本\r\n",
                  u"[x]\r\ny=\U0001F321\xD800z\r\n[a]\r\nk=2\r\nn=日本\r\n[b]\r\nn=3\r\n"}));

TEST_F(ProfileLinuxFiles, AnOddLastByteOfAUtf16FileStays) {
  const std::string before = Utf16Bytes(u"[a]\r\nk=1\r\n", true) + "\x41";
  Put(file, before);
  ASSERT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_EQ(Contents(file), Utf16Bytes(u"[a]\r\nk=2\r\n", true) + "\x41");
}

// The old value's trailing blanks go with it: writing the same text twice gives the same bytes
// (the system drops them when it reads the line and writes the line anew).
TEST_F(ProfileLinuxFiles, TrailingBlanksOfAValueDoNotGrow) {
  Put(file, "[a]\r\nk=1 \t \r\nj\t\r\n");
  ASSERT_TRUE(Set(file, "a", "k", "2  "));
  EXPECT_EQ(Contents(file), "[a]\r\nk=2  \r\nj\t\r\n");
  const ino_t inode = Inode(file);
  ASSERT_TRUE(Set(file, "a", "k", "2  "));
  EXPECT_EQ(Contents(file), "[a]\r\nk=2  \r\nj\t\r\n");
  EXPECT_EQ(Inode(file), inode);  // nothing to write
  ASSERT_TRUE(Set(file, "a", "j", "3 "));
  ASSERT_TRUE(Set(file, "a", "j", "3 "));
  EXPECT_EQ(Contents(file), "[a]\r\nk=2  \r\nj=3 \r\n");
}

// Above the limit a file reads as unreadable, but a write still goes through (a close must
// never be refused for it): only the value changes, the rest is streamed across.
TEST_F(ProfileLinuxFiles, FilesAboveTheLimitReadAsDefaultsButTakeWrites) {
  const std::string head = "[mainform]\r\ntop=5\r\n";
  std::string big = head + std::string(kMaxProfileFileSize - head.size(), ';');
  Put(file, big);
  EXPECT_EQ(Get(file, "mainform", "top"), "5");  // exactly at the limit: still read

  big += "\r\n[tail]\r\nx=1\r\n";
  Put(file, big);
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  EXPECT_EQ(Get(file, "mainform", "top"), "\"D\"");  // unreadable: default as given
  ASSERT_TRUE(Set(file, "mainform", "top", "-800"));
  ASSERT_TRUE(Set(file, "formmein", "stay", "1"));
  ASSERT_TRUE(Set(file, "tail", "x", "1"));  // nothing to change
  std::string expected = big;
  expected.replace(head.find('5'), 1, "-800");
  expected += "[formmein]\r\nstay=1\r\n";
  EXPECT_EQ(Contents(file), expected);
  EXPECT_EQ(Mode(file), 0604u);
  EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(ProfileLinuxFiles, BinaryGarbageReadsAsMissing) {
  std::mt19937 random(70);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage(std::size_t{64} * 1024, '\0');
  for (char& c : garbage)
    c = static_cast<char>(byte(random));
  garbage[0] = 'g';  // not a UTF-16 mark
  Put(file, garbage);
  EXPECT_EQ(Get(file, "mainform", "top"), "D");
  EXPECT_EQ(Get(file, "formmein", "stay"), "D");
  ASSERT_TRUE(Set(file, "mainform", "top", "1"));
  EXPECT_EQ(Contents(file).substr(0, garbage.size()), garbage);
}

TEST_F(ProfileLinuxFiles, ADirectoryOfThatNameIsUnreadableAndUnwritable) {
  fs::create_directory(file);
  EXPECT_EQ(Get(file, "mainform", "top"), "\"D\"");
  EXPECT_FALSE(Set(file, "mainform", "top", "1"));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(ProfileLinuxFiles, AFifoOfThatNameDoesNotHangAnything) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(Get(file, "mainform", "top"), "\"D\"");
  EXPECT_FALSE(Set(file, "mainform", "top", "1"));
}

TEST_F(ProfileLinuxFiles, AMissingFolderIsUnreadableAndUnwritable) {
  const std::string nowhere = (dir / "gone" / "quorvex.ini").string();
  EXPECT_EQ(Get(nowhere, "mainform", "top"), "\"D\"");
  EXPECT_FALSE(Set(nowhere, "mainform", "top", "1"));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// Writes go through symbolic links to the file they name, which is created where a link
// dangles; the links stay links.
struct LinkCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> links;  // name in dir -> link text
  const char* real;                                        // the file that takes the write
  bool real_exists;
};

class ProfileLinuxLinks : public ProfileLinuxFiles, public testing::WithParamInterface<LinkCase> {};

TEST_P(ProfileLinuxLinks, WritesReachTheTarget) {
  const LinkCase& c = GetParam();
  fs::create_directories(dir / "sub");
  const fs::path real = dir / c.real;
  if (c.real_exists)
    Put(real.string(), "[a]\nk=1\n");
  for (const auto& [name, target] : c.links) {
    const std::string text = std::string(target).starts_with('@')
                                 ? (dir / (target + 1)).string()  // absolute
                                 : target;
    fs::create_symlink(text, dir / name);
  }
  EXPECT_EQ(Get(file, "a", "k"), c.real_exists ? "1" : "D") << c.what;
  ASSERT_TRUE(Set(file, "a", "k", "2")) << c.what;
  EXPECT_EQ(Contents(real.string()), c.real_exists ? "[a]\nk=2\n" : "[a]\r\nk=2\r\n") << c.what;
  for (const auto& [name, target] : c.links)
    EXPECT_TRUE(fs::is_symlink(dir / name)) << c.what << ": " << name;
  EXPECT_EQ(Get(file, "a", "k"), "2") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ProfileLinuxLinks,
    testing::Values(
        LinkCase{"absolute", {{"quorvex.ini", "@real.ini"}}, "real.ini", true},
        LinkCase{"relative, other folder", {{"quorvex.ini", "sub/real.ini"}}, "sub/real.ini", true},
        LinkCase{"chain", {{"quorvex.ini", "l2"}, {"l2", "sub/../real.ini"}}, "real.ini", true},
        LinkCase{"dangling", {{"quorvex.ini", "@sub/new.ini"}}, "sub/new.ini", false},
        LinkCase{"dangling relative chain",
                 {{"quorvex.ini", "l2"}, {"l2", "sub/new.ini"}},
                 "sub/new.ini",
                 false}));

TEST_F(ProfileLinuxFiles, ALinkLoopIsUnwritable) {
  fs::create_symlink("b.ini", file);
  fs::create_symlink("quorvex.ini", dir / "b.ini");
  EXPECT_EQ(Get(file, "a", "k"), "\"D\"");
  EXPECT_FALSE(Set(file, "a", "k", "1"));
  EXPECT_TRUE(fs::is_symlink(file));
}

// A file with several names changes under all of them: it is written in place, never split
// into two files by a rename.
TEST_F(ProfileLinuxFiles, AHardLinkedFileIsWrittenInPlace) {
  Put(file, "[a]\nk=1\n");
  const std::string other = (dir / "other.ini").string();
  fs::create_hard_link(file, other);
  const ino_t inode = Inode(file);
  ASSERT_TRUE(Set(file, "a", "k", "22"));
  ASSERT_TRUE(Set(other, "b", "j", "3"));
  EXPECT_EQ(Contents(file), "[a]\nk=22\n[b]\nj=3\n");
  EXPECT_EQ(Contents(other), Contents(file));
  EXPECT_EQ(Inode(file), inode);
  EXPECT_EQ(Stat(file).st_nlink, 2u);
  ASSERT_TRUE(Set(file, "a", "k", "1"));  // shorter: the rest is cut off
  EXPECT_EQ(Contents(other), "[a]\nk=1\n[b]\nj=3\n");
  EXPECT_EQ(EntriesInDir(), 2);  // no backup left behind
}

// When the disk refuses the new contents half-way, the old ones are what the file holds: from
// the temporary file that never replaced it, or written back into a hard-linked file.
TEST_F(ProfileLinuxFiles, AFailedWriteLeavesTheOldContents) {
  const std::string before = "[a]\nk=1\n" + std::string(200, ';') + "\n";
  Put(file, before);
  const std::string other = (dir / "other.ini").string();
  Put(other, before);
  fs::create_hard_link(other, dir / "other-link.ini");

  // Files may not grow past 300 bytes: the first 300 of the new text get written, then the
  // write fails (with SIGXFSZ ignored, as EFBIG).
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 300;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string long_value(200, '7');
  const bool renamed = Set(file, "a", "k", long_value.c_str());
  const bool in_place = Set(other, "a", "k", long_value.c_str());
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(renamed);
  EXPECT_FALSE(in_place);
  EXPECT_EQ(Contents(file), before);
  EXPECT_EQ(Contents(other), before);
  EXPECT_EQ(Contents((dir / "other-link.ini").string()), before);
  EXPECT_EQ(EntriesInDir(), 3);  // neither a temporary nor a backup file left
}

// Mode, extended attributes and the access control list survive the replacement.
TEST_F(ProfileLinuxFiles, ModeAttributesAndAclSurvive) {
  Put(file, "[a]\nk=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  if (::setxattr(file.c_str(), "user.origin", "test", 4, 0) != 0)
    GTEST_SKIP() << "no extended attributes on this file system";
  // user::rw- user:65534:r-- group::r-- mask::r-- other::--- in the kernel's layout: version 2,
  // then tag, permissions and id (little-endian) per entry.
  const std::string acl =
      "\x02\x00\x00\x00"s
      "\x01\x00\x06\x00\xFF\xFF\xFF\xFF"s
      "\x02\x00\x04\x00\xFE\xFF\x00\x00"s
      "\x04\x00\x04\x00\xFF\xFF\xFF\xFF"s
      "\x10\x00\x04\x00\xFF\xFF\xFF\xFF"s
      "\x20\x00\x00\x00\xFF\xFF\xFF\xFF"s;
  const bool has_acl =
      ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const mode_t mode = Mode(file);
  const ino_t inode = Inode(file);

  ASSERT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_NE(Inode(file), inode);  // replaced by rename, not written in place
  EXPECT_EQ(Contents(file), "[a]\nk=2\n");
  EXPECT_EQ(Mode(file), mode);
  EXPECT_EQ(Xattr(file, "user.origin"), "test");
  if (has_acl) {
    EXPECT_EQ(Xattr(file, "system.posix_acl_access"), acl);
  }
}

TEST_F(ProfileLinuxFiles, TheOwnerStays) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  Put(file, "[a]\nk=1\n");
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_EQ(Stat(file).st_uid, 65534u);
  EXPECT_EQ(Stat(file).st_gid, 65534u);
  EXPECT_EQ(Contents(file), "[a]\nk=2\n");
}

// A folder's default ACL would give the replacement rights the old file did not have.
TEST_F(ProfileLinuxFiles, AFoldersDefaultAclDoesNotCreepIn) {
  Put(file, "[a]\nk=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // default: user::rwx user:65534:rwx group::rwx mask::rwx other::rwx (a named user, so that
  // what a new file inherits is more than its mode and is kept as an ACL of its own)
  const std::string acl =
      "\x02\x00\x00\x00"s
      "\x01\x00\x07\x00\xFF\xFF\xFF\xFF"s
      "\x02\x00\x07\x00\xFE\xFF\x00\x00"s
      "\x04\x00\x07\x00\xFF\xFF\xFF\xFF"s
      "\x10\x00\x07\x00\xFF\xFF\xFF\xFF"s
      "\x20\x00\x07\x00\xFF\xFF\xFF\xFF"s;
  if (::setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no ACLs on this file system";
  ASSERT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Xattr(file, "system.posix_acl_access"), "");
}

TEST_F(ProfileLinuxFiles, PermissionsAreHonoured) {
  if (const std::optional<bool> passed = test_support::RerunAsOrdinaryUser()) {
    EXPECT_TRUE(*passed) << "the run as an ordinary user failed (its output is above)";
    return;
  }
  Put(file, "[a]\nk=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(Get(file, "a", "k"), "\"D\"");
  EXPECT_FALSE(Set(file, "a", "k", "1"));  // not even the stored value: it cannot be read

  // A writable file in a folder that takes no new file: written in place, as the system would.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const ino_t inode = Inode(file);
  EXPECT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_EQ(Contents(file), "[a]\nk=2\n");
  EXPECT_EQ(Inode(file), inode);
  // But no new file in it.
  EXPECT_FALSE(Set((dir / "new.ini").string(), "a", "k", "1"));
}

}  // namespace
