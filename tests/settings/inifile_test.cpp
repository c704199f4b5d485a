#include "monitor/window_settings.h"
#include "settings/inifile_.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "monitor/Unit1.h"
#include "os/process.h"
#include "tests/settings/recording_profile.h"
#include "tests/support/fakes.h"
#include "tray/TaskTrayMini.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

using settings_test::ProfileOverride;
using settings_test::RecordingProfile;
using testing::ElementsAre;

// Linux keeps the settings under $XDG_CONFIG_HOME: these tests point it into a folder of their
// own, so that they never touch the user's real settings. (Windows ignores the variable.)
const bool kPrivateConfigHome = [] {
  static std::string assignment =
      "XDG_CONFIG_HOME=" +
      (std::filesystem::temp_directory_path() / "varnok-settings-test-config").string();
  return putenv(assignment.data()) == 0;
}();

class SettingsProcedures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kPrivateConfigHome);
    TaskTrayMiniInitialize();
    StayOnTop = false;
    Form1 = new TForm1(&app);
    Form1->SetBounds(200, 300, 100, 65);  // anywhere but the defaults
  }
  void TearDown() override {
    TComponent::FreeAndNil(Form1);
    TaskTrayMiniFinalize();
    StayOnTop = false;
  }

  void Store(const char* section, const char* key, const char* value) {
    profile.values[{section, key}] = value;
  }

  fakes::FakePlatform fake_platform;
  TApplication app;
  RecordingProfile profile;
  ProfileOverride use{profile};
  const std::string path = SettingsFileName();
};

TEST_F(SettingsProcedures, TheFileIsWhereTheSystemKeepsTheNameBesideTheExecutable) {
  const std::string beside = ChangeFileExt(ParamStr(0), ".ini");
  const std::filesystem::path file(beside);
  EXPECT_EQ(file.parent_path(), std::filesystem::path(ParamStr(0)).parent_path());
  EXPECT_EQ(file.stem(), std::filesystem::path(ParamStr(0)).stem());
  EXPECT_EQ(file.extension(), ".ini");
  EXPECT_EQ(path, platform::SettingsFilePath(beside));
}

TEST_F(SettingsProcedures, LoadWithoutFileAppliesTheDefaults) {
  LoadSettings();
  EXPECT_THAT(profile.calls, ElementsAre(RecordingProfile::Read("mainform", "top", path),
                                         RecordingProfile::Read("mainform", "left", path),
                                         RecordingProfile::Read("formmein", "stay", path)));
  EXPECT_EQ(Form1->Top(), 0);
  EXPECT_EQ(Form1->Left(), 0);
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_EQ(Form1->FormStyle(), fsNormal);
  EXPECT_FALSE(StayOnTop);
}

TEST_F(SettingsProcedures, LoadAppliesStoredValuesUnchecked) {
  Store("mainform", "top", "-800");
  Store("mainform", "left", "0x20");
  Store("formmein", "stay", "1");
  LoadSettings();
  EXPECT_EQ(Form1->Top(), -800);
  EXPECT_EQ(Form1->Left(), 32);
  EXPECT_TRUE(Form1->CheckBox1->Checked());
  EXPECT_EQ(Form1->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(StayOnTop);
  EXPECT_EQ(Form1->Width(), 100);
  EXPECT_EQ(Form1->Height(), 65);
}

TEST_F(SettingsProcedures, UnconvertiblePositionsFallBackToZero) {
  Store("mainform", "top", "150px");
  Store("mainform", "left", "2147483648");
  LoadSettings();
  EXPECT_EQ(Form1->Top(), 0);
  EXPECT_EQ(Form1->Left(), 0);
}

struct StayCase {
  const char* stored;
  bool on_top;
};

class SettingsStay : public SettingsProcedures, public testing::WithParamInterface<StayCase> {};

TEST_P(SettingsStay, AnyIntegerButZeroIsOn) {
  Store("formmein", "stay", GetParam().stored);
  LoadSettings();
  EXPECT_EQ(StayOnTop, GetParam().on_top);
  EXPECT_EQ(Form1->CheckBox1->Checked(), GetParam().on_top);
  EXPECT_EQ(Form1->FormStyle(), GetParam().on_top ? fsStayOnTop : fsNormal);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, SettingsStay, testing::Values(
    StayCase{"1", true}, StayCase{"2", true}, StayCase{"-1", true}, StayCase{"0x10", true},
    StayCase{"0", false}, StayCase{"", false}, StayCase{"yes", false}, StayCase{"true", false}));
// clang-format on

TEST_F(SettingsProcedures, StoredOffClearsAChoiceThatWasOn) {
  Form1->CheckBox1->SetChecked(true);
  ASSERT_TRUE(StayOnTop);
  ASSERT_EQ(Form1->FormStyle(), fsStayOnTop);
  Store("formmein", "stay", "0");
  LoadSettings();
  EXPECT_FALSE(StayOnTop);
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_EQ(Form1->FormStyle(), fsNormal);
}

// What the box's click handler sees tells the order: all three reads and the position first,
// then the box, then the window's style.
struct ClickSeen {
  bool raised = false;
  std::size_t profile_calls = 0;
  int top = 0;
  int left = 0;
  TFormStyle style = fsNormal;
};

TEST_F(SettingsProcedures, LoadReadsAllThenTicksTheBoxThenSetsTheStyle) {
  Store("mainform", "top", "10");
  Store("mainform", "left", "20");
  Store("formmein", "stay", "1");
  ClickSeen seen;
  Form1->CheckBox1->OnClick = [&](TObject*) {
    seen = {true, profile.calls.size(), Form1->Top(), Form1->Left(), Form1->FormStyle()};
  };
  LoadSettings();
  ASSERT_TRUE(seen.raised);
  EXPECT_EQ(seen.profile_calls, 3u);
  EXPECT_EQ(seen.top, 10);
  EXPECT_EQ(seen.left, 20);
  EXPECT_EQ(seen.style, fsNormal);
  EXPECT_EQ(Form1->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(StayOnTop);
}

TEST_F(SettingsProcedures, LoadSetsTheStyleEvenWhenTheBoxAlreadyAgrees) {
  int clicks = 0;
  Form1->CheckBox1->OnClick = [&](TObject*) { ++clicks; };
  Form1->SetFormStyle(fsStayOnTop);  // a style the unticked box does not match
  LoadSettings();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Form1->FormStyle(), fsNormal);
}

TEST_F(SettingsProcedures, SaveWritesPositionThenTheFlagInOrder) {
  Form1->SetBounds(-5, 123, 100, 65);
  StayOnTop = true;  // the flag is stored, not the box (which is unticked here)
  SaveSettings();
  EXPECT_THAT(profile.calls, ElementsAre(RecordingProfile::Write("mainform", "top", "123", path),
                                         RecordingProfile::Write("mainform", "left", "-5", path),
                                         RecordingProfile::Write("formmein", "stay", "1", path)));
}

TEST_F(SettingsProcedures, SaveStoresAHiddenWindowsPlace) {
  Form1->SetBounds(640, 480, 100, 65);
  Form1->Hide();
  SaveSettings();
  ASSERT_EQ(profile.calls.size(), 3u);
  EXPECT_EQ(profile.calls[0].text, "480");
  EXPECT_EQ(profile.calls[1].text, "640");
  EXPECT_EQ(profile.calls[2].text, "0");
}

class SettingsSaveFailure : public SettingsProcedures, public testing::WithParamInterface<int> {};

TEST_P(SettingsSaveFailure, FirstFailedWriteRaisesAndSkipsTheRest) {
  profile.writes_before_failure = GetParam();
  try {
    SaveSettings();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), path + " に書き込めません");
  }
  EXPECT_EQ(profile.calls.size(), static_cast<std::size_t>(GetParam()) + 1);
  // Every further attempt does the same while the file stays unwritable.
  profile.calls.clear();
  EXPECT_THROW(SaveSettings(), Exception);
}

INSTANTIATE_TEST_SUITE_P(EachKey, SettingsSaveFailure, testing::Values(0, 1, 2));

// The same procedures over the system's own profile functions and the real file beside this
// test: Windows' functions under Wine, our implementation on Linux; the bytes must agree.
class SettingsOnTheSystemProfile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kPrivateConfigHome);
    std::filesystem::remove(path);
    // the fake platform's in-memory settings step aside
    system_profile.emplace(fakes::With(&platform::Services::profile, &platform::SystemProfile()));
    TaskTrayMiniInitialize();
    StayOnTop = false;
    Form1 = new TForm1(&app);
  }
  void TearDown() override {
    TComponent::FreeAndNil(Form1);
    TaskTrayMiniFinalize();
    StayOnTop = false;
    std::filesystem::remove(path);
  }
  static std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fakes::FakePlatform fake_platform;
  std::optional<platform::ServicesScope> system_profile;
  TApplication app;
  const std::string path = SettingsFileName();
};

TEST_F(SettingsOnTheSystemProfile, FirstCloseCreatesTheFileAndTheNextStartReadsIt) {
  LoadSettings();
  EXPECT_FALSE(std::filesystem::exists(path));  // reading creates nothing
  Form1->SetBounds(-800, 32, 100, 65);
  Form1->CheckBox1->SetChecked(true);
  SaveSettings();
  EXPECT_EQ(Contents(path), "[mainform]\r\ntop=32\r\nleft=-800\r\n[formmein]\r\nstay=1\r\n");

  // The next start reads a file as a person or another program may leave it: other spelling,
  // blanks, LF line ends, another order, hexadecimal; none of it the values saved above.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[FormMein]\nStay = 7\n[MainForm]\nLeft=0x1F\n  top =-12\n";
  }
  Form1->SetBounds(5, 5, 100, 65);
  Form1->CheckBox1->SetChecked(false);
  LoadSettings();
  EXPECT_EQ(Form1->Top(), -12);
  EXPECT_EQ(Form1->Left(), 31);
  EXPECT_TRUE(Form1->CheckBox1->Checked());
  EXPECT_TRUE(StayOnTop);
}

TEST_F(SettingsOnTheSystemProfile, SavingKeepsWhatElseTheFileHolds) {
  {
    std::ofstream out(path, std::ios::binary);
    out << "; kept\r\n[MAINFORM]\r\nTOP = 7\r\nwidth=3\r\n\r\n[other]\r\nx=1\r\n";
  }
  LoadSettings();
  EXPECT_EQ(Form1->Top(), 7);
  Form1->SetBounds(9, 8, 100, 65);
  SaveSettings();
  // Windows rewrites the file in its own layout; the meaning is what both systems share.
  const std::string after = Contents(path);
  EXPECT_NE(after.find("; kept"), std::string::npos) << after;
  EXPECT_NE(after.find("width=3"), std::string::npos) << after;
  EXPECT_NE(after.find("[other]\r\nx=1\r\n"), std::string::npos) << after;
  Form1->SetBounds(0, 0, 100, 65);
  LoadSettings();
  EXPECT_EQ(Form1->Top(), 8);
  EXPECT_EQ(Form1->Left(), 9);
}

TEST_F(SettingsOnTheSystemProfile, UnwritableSettingsPathRaisesTheWriteError) {
  std::filesystem::create_directories(path);  // a folder of the settings file's name
  Form1->SetBounds(1, 2, 100, 65);
  try {
    SaveSettings();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), path + " に書き込めません");
  }
  LoadSettings();  // reads as missing, without a word
  EXPECT_EQ(Form1->Top(), 0);
  std::filesystem::remove(path);
}

}  // namespace
