#include "os/linux/profile_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "os/profile.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_io::kMaxProfileFileSize;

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
  static ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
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

TEST_F(ProfileLinuxFiles, FilesAboveTheLimitAreNeitherReadNorRewritten) {
  const std::string head = "[mainform]\r\ntop=5\r\n";
  std::string big = head + std::string(kMaxProfileFileSize - head.size(), ';');
  Put(file, big);
  EXPECT_EQ(Get(file, "mainform", "top"), "5");  // exactly at the limit: still ours

  big += ';';
  Put(file, big);
  EXPECT_EQ(Get(file, "mainform", "top"), "\"D\"");  // unreadable: default as given
  EXPECT_FALSE(Set(file, "mainform", "top", "6"));
  EXPECT_EQ(Contents(file), big);
}

TEST_F(ProfileLinuxFiles, BinaryGarbageReadsAsMissing) {
  std::mt19937 random(70);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage)
    c = static_cast<char>(byte(random));
  Put(file, garbage);
  EXPECT_EQ(Get(file, "mainform", "top"), "D");
  EXPECT_EQ(Get(file, "formmein", "stay"), "D");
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

TEST_F(ProfileLinuxFiles, ASymbolicLinkStaysALink) {
  const std::string real = (dir / "real.ini").string();
  Put(real, "[a]\nk=1\n");
  fs::create_symlink(real, file);
  ASSERT_TRUE(Set(file, "a", "k", "2"));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(Contents(real), "[a]\nk=2\n");
}

TEST_F(ProfileLinuxFiles, PermissionsAreHonoured) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permission checks do not apply to root";
  Put(file, "[a]\nk=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(Set(file, "a", "k", "2"));  // a read-only file is not replaced behind its back
  EXPECT_EQ(Contents(file), "[a]\nk=1\n");

  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  EXPECT_FALSE(Set(file, "a", "k", "2"));  // the folder cannot take the replacement
  EXPECT_EQ(Contents(file), "[a]\nk=1\n");

  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(Get(file, "a", "k"), "\"D\"");
}

}  // namespace
