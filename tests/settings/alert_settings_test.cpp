// The [alerts] switches: read with their defaults, never written, so a saved file stays what
// the window's own keys make it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "monitor/Unit1.h"
#include "monitor/window_settings.h"
#include "settings/inifile_.h"
#include "tests/monitor/scripted_drive.h"
#include "tests/settings/recording_profile.h"
#include "tests/support/fakes.h"
#include "tray/TaskTrayMini.h"
#include "vcl/Forms.h"

namespace {

using settings_test::ProfileOverride;
using settings_test::RecordingProfile;

// Set during static initialization, before gtest runs a test, so that each SettingsFileName() call
// in the tests sees the private folder. putenv keeps the pointer it is given instead of copying
// the text, which is why the string is static: a local one would leave the environment pointing at
// freed memory.
const bool kPrivateConfigHome = [] {
  static std::string assignment =
      "XDG_CONFIG_HOME=" +
      (std::filesystem::temp_directory_path() / "varnok-alert-settings-test-config").string();
  return putenv(assignment.data()) == 0;
}();

TEST(AlertSettings, ReadTable) {
  struct Case {
    const char* name;
    const char* hot;     // null: key missing
    const char* health;  // null: key missing
    TAlertSettings expected;
  };
  // Only a value that converts to zero switches a warning off. "no" and "" do not convert, so the
  // default, on, stands, just as for a missing key.
  const Case cases[] = {
      {"no keys: both on", nullptr, nullptr, {true, true}},
      {"hot=0", "0", nullptr, {false, true}},
      {"health=0", nullptr, "0", {true, false}},
      {"both 0", "0", "0", {false, false}},
      {"1 is on", "1", "1", {true, true}},
      {"not a number leaves it on", "no", "off", {true, true}},
      {"empty leaves it on", "", "", {true, true}},
  };
  fakes::FakePlatform fake_platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh profile for each row: values or calls left from the row before would spoil both
    // comparisons below.
    RecordingProfile profile;
    ProfileOverride use{profile};
    if (c.hot != nullptr)
      profile.values[{"alerts", "hot"}] = c.hot;
    if (c.health != nullptr)
      profile.values[{"alerts", "health"}] = c.health;
    EXPECT_EQ(ReadAlertSettings(), c.expected);
    const std::string path = SettingsFileName();
    // The whole call list is compared, so a write, a repeated read or the other order fails here,
    // even when the returned switches are right.
    EXPECT_EQ(profile.calls, (std::vector<RecordingProfile::Call>{
                                 RecordingProfile::Read("alerts", "hot", path),
                                 RecordingProfile::Read("alerts", "health", path)}));
  }
}

// The window as it runs: created (which reads the switches), then saved, on the system's own
// profile functions and a real file.
class AlertSettingsOnTheSystemProfile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kPrivateConfigHome);
    // A run that was broken off may have left its file behind, and the tests start from a missing
    // one.
    std::filesystem::remove(path);
    // The scopes are opened here, after fake_platform has been constructed, so they replace its
    // profile and drive while its other fakes, such as the shell, stay in use.
    system_profile.emplace(fakes::With(&platform::Services::profile, &platform::SystemProfile()));
    drive_scope.emplace(
        fakes::With(&platform::Services::drive, static_cast<platform::IDriveIo*>(&drive)));
    TaskTrayMiniInitialize();
    // StayOnTop is a global that outlives the window, so it is reset before and after each test.
    StayOnTop = false;
    Form1 = new TForm1(&app);
  }
  void TearDown() override {
    // The window goes first, while the tray code and the scripted drive it was created with are
    // still in place.
    TComponent::FreeAndNil(Form1);
    TaskTrayMiniFinalize();
    StayOnTop = false;
    drive_scope.reset();
    std::filesystem::remove(path);
  }
  static std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fakes::FakePlatform fake_platform;
  std::optional<platform::ServicesScope> system_profile;
  TableDrive drive;
  std::optional<platform::ServicesScope> drive_scope;
  TApplication app;
  const std::string path = SettingsFileName();
};

TEST_F(AlertSettingsOnTheSystemProfile, SavingWritesNoAlertKeys) {
  drive.table = {{0, 194, {72}}};  // hot, so the first refresh warns
  Form1->FormCreate(Form1);
  ASSERT_EQ(fake_platform.shell.info_calls.size(), 1u) << "warnings are on without the keys";
  EXPECT_FALSE(std::filesystem::exists(path)) << "reading the switches creates nothing";
  Form1->SetBounds(-800, 32, 100, 65);
  Form1->CheckBox1->SetChecked(true);
  SaveSettings();
  // SetBounds takes left before top, so -800 is the left edge. Comparing all the bytes shows that
  // no [alerts] section was added; stay=1 comes from ticking the box.
  EXPECT_EQ(Contents(path), "[mainform]\r\ntop=32\r\nleft=-800\r\n[formmein]\r\nstay=1\r\n");
}

TEST_F(AlertSettingsOnTheSystemProfile, TheUsersKeysAreReadAndSurviveASave) {
  {
    // Binary mode keeps the CRLF line ends as written, and the block closes the stream so that the
    // text is in the file before it is read.
    std::ofstream out(path, std::ios::binary);
    out << "[alerts]\r\nhot=0\r\nhealth=0\r\n";
  }
  EXPECT_EQ(ReadAlertSettings(), (TAlertSettings{false, false}));
  SaveSettings();
  const std::string after = Contents(path);
  // A search, not a full comparison, because the save adds the window's own sections to the same
  // file.
  EXPECT_NE(after.find("[alerts]\r\nhot=0\r\nhealth=0\r\n"), std::string::npos) << after;
  EXPECT_EQ(ReadAlertSettings(), (TAlertSettings{false, false}));
}

}  // namespace
