/*
 * Runs TIniFile against a recording profile held in memory, so a test can check both what a call
 * returns and what it asked of the system. Each test installs the profile through a
 * ProfileOverride, stores values in it or makes its writes fail, then compares the recorded calls.
 * Reads, writes, the conversion of integers and booleans, and the exception for a refused write
 * are covered this way, without a real file.
 */
#include "vcl/IniFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/settings/recording_profile.h"

namespace {

using settings_test::ProfileOverride;
using settings_test::RecordingProfile;
using testing::ElementsAre;

const std::string kFile = "C:\\Program Files\\Varnok\\quorvex.ini";

class TIniFileCalls : public testing::Test {
 protected:
  // The order matters: members are destroyed from the last to the first, so the override ends
  // before the profile it refers to.
  RecordingProfile profile;
  ProfileOverride use{profile};
  TIniFile ini{kFile};
};

TEST_F(TIniFileCalls, ReadStringIsOneProfileCallWithTheFullPath) {
  profile.values[{"mainform", "top"}] = "12";
  EXPECT_EQ(ini.ReadString("mainform", "top", "dflt"), "12");
  // For strings the caller's default travels in the profile call itself, unlike the integer and
  // boolean reads further down.
  EXPECT_EQ(ini.ReadString("mainform", "left", "dflt"), "dflt");
  EXPECT_THAT(profile.calls,
              ElementsAre(RecordingProfile::Read("mainform", "top", kFile, "dflt"),
                          RecordingProfile::Read("mainform", "left", kFile, "dflt")));
}

TEST_F(TIniFileCalls, NothingIsCachedBetweenReads) {
  profile.values[{"mainform", "top"}] = "1";
  EXPECT_EQ(ini.ReadInteger("mainform", "top", 0), 1);
  profile.values[{"mainform", "top"}] = "2";  // another program changed the file
  EXPECT_EQ(ini.ReadInteger("mainform", "top", 0), 2);
  ini.WriteInteger("mainform", "top", 3);
  EXPECT_EQ(ini.ReadInteger("mainform", "top", 0), 3);
  // Three reads and one write: a cached value would lower the count, and a write that first looked
  // at the old value would raise it.
  EXPECT_EQ(profile.calls.size(), 4u);
}

// One stored text with its expected result from three reads. Asking for a boolean with both
// defaults tells a stored zero from a failed conversion: "0" gives false twice, while "yes" gives
// back false and then true. "2147483648" is one past the largest 32-bit integer and falls back to
// 5, but "$FFFFFFFF" is taken as a bit pattern and gives -1.
struct ReadCase {
  const char* stored;  // nullptr: key missing
  int integer_default_5;
  bool bool_default_false;
  bool bool_default_true;
};

class TIniFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(TIniFileRead, IntegersAndBooleansAreOneReadEach) {
  const ReadCase& c = GetParam();
  RecordingProfile profile;
  ProfileOverride use(profile);
  if (c.stored != nullptr)
    profile.values[{"s", "k"}] = c.stored;
  TIniFile ini(kFile);

  EXPECT_EQ(ini.ReadInteger("s", "k", 5), c.integer_default_5);
  EXPECT_EQ(ini.ReadBool("s", "k", false), c.bool_default_false);
  EXPECT_EQ(ini.ReadBool("s", "k", true), c.bool_default_true);
  // The conversion supplies the default: the profile call itself always gets "".
  const auto read = RecordingProfile::Read("s", "k", kFile, "");
  EXPECT_THAT(profile.calls, ElementsAre(read, read, read));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, TIniFileRead, testing::Values(
    ReadCase{nullptr, 5, false, true},
    ReadCase{"", 5, false, true},
    ReadCase{"0", 0, false, false},
    ReadCase{"1", 1, true, true},
    ReadCase{"2", 2, true, true},
    ReadCase{"-1", -1, true, true},
    ReadCase{"0x10", 16, true, true},
    ReadCase{"0x0", 0, false, false},
    ReadCase{"$FFFFFFFF", -1, true, true},
    ReadCase{"yes", 5, false, true},
    ReadCase{"true", 5, false, true},
    ReadCase{"150px", 5, false, true},
    ReadCase{"2147483648", 5, false, true}));
// clang-format on

TEST_F(TIniFileCalls, WritesAreOneProfileCallInTheWrittenForm) {
  ini.WriteInteger("mainform", "top", -800);
  ini.WriteInteger("mainform", "left", 0);
  ini.WriteBool("formmein", "stay", true);
  ini.WriteBool("formmein", "stay", false);
  // The blanks at both ends must reach the profile untouched.
  ini.WriteString("other", "text", " as is ");
  EXPECT_THAT(profile.calls,
              ElementsAre(RecordingProfile::Write("mainform", "top", "-800", kFile),
                          RecordingProfile::Write("mainform", "left", "0", kFile),
                          RecordingProfile::Write("formmein", "stay", "1", kFile),
                          RecordingProfile::Write("formmein", "stay", "0", kFile),
                          RecordingProfile::Write("other", "text", " as is ", kFile)));
}

TEST_F(TIniFileCalls, FailedWriteRaisesWithTheFullPath) {
  // Zero lets no write through, so the very first one is refused.
  profile.writes_before_failure = 0;
  try {
    ini.WriteInteger("mainform", "top", 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "C:\\Program Files\\Varnok\\quorvex.ini に書き込めません");
  }
  // The refused write is recorded too; a count of one shows that it was not tried again.
  EXPECT_EQ(profile.calls.size(), 1u);
}

TEST(TIniFileMessage, PathIsPassedThroughAsIs) {
  RecordingProfile profile;
  ProfileOverride use(profile);
  profile.writes_before_failure = 0;
  // The blanks and the "%s" would come out changed if the path were split or used as a format
  // string.
  const std::string odd = "/tmp/dir with space/%s/quorvex.ini";
  TIniFile ini(odd);
  EXPECT_THROW(
      {
        try {
          ini.WriteBool("formmein", "stay", true);
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), odd + " に書き込めません");
          // Thrown again so that EXPECT_THROW sees it; caught and dropped here, it would count as
          // no exception.
          throw;
        }
      },
      Exception);
}

}  // namespace
