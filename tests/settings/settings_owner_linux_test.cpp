// Root run with another user's HOME (sudo -E): what the settings place needs created there
// belongs to that user, so the user's own runs can read and write it afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/process.h"
#include "os/profile.h"

namespace {

namespace fs = std::filesystem;

// Both ids differ from root's 0 and from each other, so an owner left at root or a swapped uid and
// gid shows up in the compared text. chown takes bare numbers, so no account with these ids has to
// exist.
constexpr uid_t kUser = 4321;
constexpr gid_t kGroup = 4322;

class RootInAUsersHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "only root can create files for another user";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer. root is set only once
    // that has succeeded.
    std::string pattern = ::testing::TempDir() + "varnok-owner.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    home = root / "home";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), kUser, kGroup), 0);
  }
  void TearDown() override {
    // gtest calls TearDown even after a skip or a failed assertion in SetUp, and root is still
    // empty then.
    if (!root.empty())
      fs::remove_all(root);
  }

  // Gives "uid:gid mode" with the mode in decimal, so 0600 reads "4321:4322 384". lstat reports on
  // a link itself and not on its target.
  static std::string Owner(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
      return "missing";
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
           std::to_string(info.st_mode & 07777);
  }

  fs::path root;
  fs::path home;
};

std::string Mode(uid_t uid, gid_t gid, unsigned mode) {
  return std::to_string(uid) + ":" + std::to_string(gid) + " " + std::to_string(mode);
}

TEST_F(RootInAUsersHome, EveryFolderAndTheFileBelongToTheHomesOwner) {
  const fs::path file = home / ".config" / "varnok" / "quorvex.ini";
  platform::PrepareSettingsFile(file.string());
  EXPECT_EQ(Owner(home / ".config"), Mode(kUser, kGroup, 0700));
  EXPECT_EQ(Owner(home / ".config" / "varnok"), Mode(kUser, kGroup, 0700));
  EXPECT_EQ(Owner(file), Mode(kUser, kGroup, 0600));
  // Writing through the real service after the preparation shows whether the write replaces the
  // file by one of root's.
  ASSERT_TRUE(
      platform::SystemProfile().WritePrivateProfileStringA("mainform", "top", "5", file.string()));
  EXPECT_EQ(Owner(file), Mode(kUser, kGroup, 0600)) << "the write keeps the owner";
}

TEST_F(RootInAUsersHome, AFileTheWriteItselfCreatesIsTheFoldersOwners) {
  const fs::path folder = home / "varnok";
  fs::create_directories(folder);
  ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
  const fs::path file = folder / "quorvex.ini";
  ASSERT_TRUE(
      platform::SystemProfile().WritePrivateProfileStringA("mainform", "top", "5", file.string()));
  // This test sets no expectation for the mode, so the text is cut at the blank before it.
  EXPECT_EQ(Owner(file).substr(0, Owner(file).find(' ')), "4321:4322");
}

TEST_F(RootInAUsersHome, RootsOwnPlaceStaysRoots) {
  ASSERT_EQ(::chown(home.c_str(), 0, 0), 0);
  const fs::path file = home / ".config" / "varnok" / "quorvex.ini";
  platform::PrepareSettingsFile(file.string());
  EXPECT_EQ(Owner(home / ".config" / "varnok"), Mode(0, 0, 0700));
  EXPECT_EQ(Owner(file), Mode(0, 0, 0600));
}

TEST_F(RootInAUsersHome, WhatExistsKeepsItsOwner) {
  // A folder root made earlier stays root's: changing owners of what exists is not ours to do.
  const fs::path folder = home / ".config" / "varnok";
  // Root creates both folders here, so they are root's although home above them is the user's. The
  // file is expected to follow the folder that holds it, not home.
  fs::create_directories(folder);
  const fs::path file = folder / "quorvex.ini";
  platform::PrepareSettingsFile(file.string());
  EXPECT_EQ(Owner(file), Mode(0, 0, 0600));
}

}  // namespace
