// Where Linux keeps the settings file, and how its place is made at the first save.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "os/process.h"
#include "os/profile.h"
#include "settings/inifile_.h"
#include "tests/support/as_ordinary_user.h"
#include "tests/support/fakes.h"

namespace {

namespace fs = std::filesystem;

// Sets or removes an environment variable for one test and puts the old value back afterwards.
class EnvVar {
 public:
  // Copies the old value before changing anything, because setenv may invalidate the pointer that
  // getenv returned. A null value unsets the variable, while "" sets it to the empty text; the
  // place rules are tested with both.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    // An empty old_ means the variable did not exist before, so it is removed again and not left
    // behind as an empty text.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, possibly in the middle of another test.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Looks up the real user id and gives "" when there is no entry or no home in it.
std::string PasswordHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// One environment and the path it must lead to. The password database's home differs between
// machines, so a row can only mark its place and the test fills it in.
struct PlaceCase {
  const char* what;
  const char* config_home;  // null: unset
  const char* home;         // null: unset; "" passes the empty text
  std::string expected;     // "@" stands for the password database's home
};

class SettingsPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(SettingsPlace, FollowsTheBaseDirectoryRules) {
  const PlaceCase& c = GetParam();
  EnvVar config("XDG_CONFIG_HOME", c.config_home);
  EnvVar home("HOME", c.home);
  // With a password home of /home/u, "@/.config/varnok/quorvex.ini" becomes
  // "/home/u/.config/varnok/quorvex.ini". The other rows are compared as they stand.
  std::string expected = c.expected;
  if (expected.starts_with('@'))
    expected = PasswordHome() + expected.substr(1);
  // The argument lies beside the program in /usr/bin; the expected paths keep its file name and
  // drop its folder.
  EXPECT_EQ(platform::SettingsFilePath("/usr/bin/quorvex.ini"), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsPlace,
    testing::Values(
        PlaceCase{"config home set", "/srv/cfg", "/home/u", "/srv/cfg/varnok/quorvex.ini"},
        PlaceCase{"config home with a final slash", "/srv/cfg/", "/home/u",
                  "/srv/cfg/varnok/quorvex.ini"},
        PlaceCase{"config home unset", nullptr, "/home/u", "/home/u/.config/varnok/quorvex.ini"},
        PlaceCase{"config home empty", "", "/home/u", "/home/u/.config/varnok/quorvex.ini"},
        PlaceCase{"config home relative", "cfg", "/home/u/", "/home/u/.config/varnok/quorvex.ini"},
        PlaceCase{"no home variable", nullptr, nullptr, "@/.config/varnok/quorvex.ini"},
        PlaceCase{"relative home variable", nullptr, "u", "@/.config/varnok/quorvex.ini"}),
    [](const testing::TestParamInfo<PlaceCase>& param) {
      // gtest allows only letters, digits and underscores in these names, so the index is used and
      // the wording of the row appears in the failure message instead.
      return "Case" + std::to_string(param.index);
    });

class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    root =
        fs::temp_directory_path() / ("varnok-place-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an aborted run may already have this name.
    fs::remove_all(root);
    fs::create_directories(root);
    // Under a umask of 077, for example, a folder asked for with 0777 would still come out as 0700
    // and pass. The umask belongs to the whole process, so TearDown has to put it back.
    old_umask = ::umask(0);  // the modes asked for must not depend on the umask
  }
  void TearDown() override {
    ::umask(old_umask);
    // The overload with an error code keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Gives the permission bits without the file type, or 0 for a missing path, which matches none
  // of the modes expected here.
  static mode_t Mode(const fs::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }
  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root;
  mode_t old_umask = 0;
};

TEST_F(SettingsFolder, FirstSaveMakesPrivateFoldersAndAPrivateFile) {
  // The temporary path lives until the end of this statement, which is enough because setenv
  // copies the text.
  EnvVar config("XDG_CONFIG_HOME", (root / "home" / ".config").c_str());
  fakes::FakePlatform fake_platform;
  // The settings procedures must reach the real file in this test, so the profile service is the
  // system's and not a recording one.
  platform::ServicesScope system_profile(
      fakes::With(&platform::Services::profile, &platform::SystemProfile()));
  const fs::path file = root / "home" / ".config" / "varnok" / "quorvex.ini";
  // An assertion that ends the test, so that nothing is saved if the path turns out to lie outside
  // root.
  ASSERT_EQ(SettingsFileName(), file.string());

  EXPECT_EQ(ReadWindowSettings().Top, 0);
  EXPECT_FALSE(fs::exists(root / "home"));  // reading makes nothing

  WriteWindowSettings({.Top = 12, .Left = -3, .Stay = true});
  // The whole file is compared byte for byte, which fixes the line ends as CR LF, the order of the
  // keys, the spelling of the sections and true as "1".
  EXPECT_EQ(Contents(file), "[mainform]\r\ntop=12\r\nleft=-3\r\n[formmein]\r\nstay=1\r\n");
  EXPECT_EQ(Mode(root / "home"), 0700u);
  EXPECT_EQ(Mode(root / "home" / ".config"), 0700u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u);
  EXPECT_EQ(Mode(file), 0600u);
  const TWindowSettings back = ReadWindowSettings();
  EXPECT_EQ(back.Top, 12);
  EXPECT_EQ(back.Left, -3);
  EXPECT_TRUE(back.Stay);
}

TEST_F(SettingsFolder, WhatExistsIsLeftAsItIs) {
  const fs::path folder = root / "cfg" / "varnok";
  fs::create_directories(folder);
  // These modes all differ from the 0700 and 0600 given to new folders and files, so a stray chmod
  // on existing ones would be noticed.
  fs::permissions(root / "cfg", fs::perms(0755));
  fs::permissions(folder, fs::perms(0750));
  const fs::path file = folder / "quorvex.ini";
  { std::ofstream(file, std::ios::binary) << "[other]\nx=1\n"; }
  fs::permissions(file, fs::perms(0640));

  platform::PrepareSettingsFile(file.string());
  EXPECT_EQ(Mode(root / "cfg"), 0755u);
  EXPECT_EQ(Mode(folder), 0750u);
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Contents(file), "[other]\nx=1\n");
}

TEST_F(SettingsFolder, ALinkInPlaceOfTheFileStaysALink) {
  const fs::path folder = root / "varnok";
  fs::create_directories(folder);
  const fs::path file = folder / "quorvex.ini";
  fs::create_symlink(root / "elsewhere.ini", file);  // dangling

  platform::PrepareSettingsFile(file.string());
  // is_symlink looks at the link itself, while exists follows it. Creating the file through the
  // link would make elsewhere.ini, and replacing the link would fail the first check.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_FALSE(fs::exists(root / "elsewhere.ini"));
}

TEST_F(SettingsFolder, AFolderThatCannotBeMadeIsLeftToTheWrite) {
  // Root is not held back by permission bits, so the folder below would not be closed to it. A
  // value means that the test has already run as an ordinary user and only its result is left to
  // report; without one, this process carries on itself.
  if (const std::optional<bool> passed = test_support::RerunAsOrdinaryUser()) {
    EXPECT_TRUE(*passed) << "the run as an ordinary user failed (its output is above)";
    return;
  }
  // Takes away the right to create entries in root but keeps the search bit, so the check for cfg
  // can still look inside.
  fs::permissions(root, fs::perms(0555));
  const fs::path file = root / "cfg" / "varnok" / "quorvex.ini";
  platform::PrepareSettingsFile(file.string());  // no exception, nothing made
  EXPECT_FALSE(fs::exists(root / "cfg"));
  fs::permissions(root, fs::perms(0755));
}

}  // namespace
