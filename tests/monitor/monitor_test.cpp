/*
 * Runs the real main and about windows over fake system services and a scripted drive, and checks
 * what reaches the tray, the gauge and the error boxes. The fixture installs the fakes, and a test
 * sets up the drive before it creates the window, because creation already takes the first
 * reading. Each shell call is recorded at the moment it happens, in one log shared with the drive,
 * so the order between tray and drive can be checked. Later refreshes come from the button or from
 * the timer. A last test, without the window, covers how error messages are closed with a full
 * stop.
 */
#include <gtest/gtest.h>
#include <optional>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "about/Vajon_.h"
#include "monitor/Unit1.h"
#include "os/codepage.h"
#include "settings/inifile_.h"
#include "tests/monitor/scripted_drive.h"
#include "tests/support/fakes.h"
#include "tray/TaskTrayMini.h"

namespace {

// One shown temperature as the shell saw it.
struct Shown {
  // The number of the shell call: 0 adds the icon, 1 modifies it.
  std::uint32_t message;
  std::string tip;
  int image;          // index in ImageList1 whose picture the icon carried; -1 for another picture
  bool grey = false;  // a picture without colour: every pixel's red, green and blue alike
};

// Holds the fakes and the application for one test. SetUp leaves the window uncreated so that the
// test can first script the drive; Create then builds it.
class MonitorWindow : public ::testing::Test {
 protected:
  // The tray support is initialised and the fakes are hooked up before any form exists, since
  // creating Form1 already calls the shell and opens the drive.
  void SetUp() override {
    TaskTrayMiniInitialize();
    drive.log = &log;
    // Puts the scripted drive in the place of the platform's drive service for as long as the
    // scope lives.
    drive_scope.emplace(
        fakes::With(&platform::Services::drive, static_cast<platform::IDriveIo*>(&drive)));
    // Recording inside the call keeps each icon's picture as it was then, and sets the call among
    // the drive's log entries in true order.
    fakes.shell.on_call = [this] { Record(); };
  }
  // The order matters: the forms go while the drive and tray support are still in place, then the
  // global pointers are cleared because they would dangle. StayOnTop is global too and would carry
  // a ticked box into the next test.
  void TearDown() override {
    app.reset();  // frees the forms, the about window first
    Form1 = nullptr;
    Formvajon = nullptr;
    drive_scope.reset();
    TaskTrayMiniFinalize();
    StayOnTop = false;
  }

  // The first reading happens inside CreateForm(Form1), so the drive script must be complete
  // before this call. The shell hook also runs during it and looks up Form1's image list, so it
  // counts on Form1 being set by then.
  void Create() {
    app = std::make_unique<TApplication>();
    Application->SetTitle("Varnok");
    Application->CreateForm(Form1);
    Application->CreateForm(Formvajon);
  }

  void Record() {
    // The hook runs once the call has been stored, so the last entry is the current one.
    const auto& call = fakes.shell.calls.back();
    const std::uint32_t hicon = GetNotifyField(call.block, platform::NotifyField::kHIcon);
    int image = -1;
    if (const platform::ArgbImage* picture = fakes.ui.IconImage(hicon)) {
      // The icon is identified by comparing whole pictures, since a handle says nothing about its
      // source. The search doesn't stop at a match: if two pictures in the list were equal, the
      // higher index would win.
      for (int i = 0; i < Form1->ImageList1->Count(); ++i) {
        if (*picture == Form1->ImageList1->Image(i))
          image = i;
      }
    }
    bool grey = false;
    if (const platform::ArgbImage* picture = fakes.ui.IconImage(hicon)) {
      grey = std::all_of(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) {
        // The three colour bytes are compared and the alpha byte is left out, so a transparent
        // edge doesn't hide that a picture is grey.
        return ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
      });
    }
    shown.push_back({call.message, std::string(platform::GetNotifyTip(call.block)), image, grey});
    log.push_back("shell " + std::to_string(call.message));
  }

  fakes::FakePlatform fakes;
  TableDrive drive;
  // Written by both the drive fake and Record: "open", "close" and "shell N" in the order they
  // happened.
  std::vector<std::string> log;
  std::vector<Shown> shown;
  std::unique_ptr<TApplication> app;
  std::optional<platform::ServicesScope> drive_scope;
};

// The degree sign with C in code page 932: one character of two bytes, so a tip such as 38 with it
// is four bytes long.
const std::string kDegree = "\x81\x8E";
// "Varnok: ディスクが応答しません": opened, but nothing came back.
const std::string kSilentTip =
    "Varnok: \x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x89\x9E\x93\x9A\x82\xB5\x82\xDC\x82\xB9"
    "\x82\xF1";

TEST_F(MonitorWindow, CreationAddsTheIconBeforeTheFirstReadingAndShowsIt) {
  // Only slot 2 carries a temperature; the other two slots check that the reading is chosen by its
  // id and not by its position.
  drive.table = {{0, 1, {}}, {1, 9, {}}, {2, 194, {38, 0, 0, 0, 0, 0}}};
  Create();
  // The icon is added before the drive is opened, so a slow drive can't delay it, and the
  // modification comes after the drive has been closed again.
  ASSERT_EQ(log, (std::vector<std::string>{"shell 0", "open", "close", "shell 1"}));
  EXPECT_EQ(shown[0].tip, "Varnok");
  EXPECT_EQ(shown[1].tip, "38" + kDegree);
  // The pictures in the list run cool, normal, hot; 38 lies from 30 to 69 and takes index 1.
  EXPECT_EQ(shown[1].image, 1);
  EXPECT_FLOAT_EQ(Form1->AnalogMeter1->Value(), 38.0f);
  EXPECT_EQ(Form1->ClientWidth(), 100);
  EXPECT_EQ(Form1->ClientHeight(), 65);
  EXPECT_TRUE(Form1->AnalogMeter1->ShowTicksScale());
  EXPECT_EQ(Form1->AnalogMeter1->Caption(), "");
  EXPECT_FALSE(Form1->Visible()) << "nothing shows the window before the loop runs";
}

// One attribute table, with the modifications a single refresh makes of it and the gauge value it
// leaves.
struct RefreshCase {
  const char* name;
  std::vector<AttributeSlot> table;
  std::vector<std::pair<std::string, int>> modifications;  // tip, image
  float gauge;
};

TEST_F(MonitorWindow, RefreshTable) {
  // One refresh modifies the icon once for each matching attribute: 40 and 75 under two 194s give
  // two modifications, and the gauge ends on 75. Any 194 puts the 190s out of play, even one in an
  // earlier slot. In the rows without a temperature the gauge's 0 is its starting value, not a
  // reading.
  const RefreshCase cases[] = {
      {"29 is cool", {{3, 194, {29}}}, {{"29" + kDegree, 0}}, 29},
      {"30 is normal", {{3, 194, {30}}}, {{"30" + kDegree, 1}}, 30},
      {"69 is normal", {{3, 194, {69}}}, {{"69" + kDegree, 1}}, 69},
      {"70 is hot", {{3, 194, {70}}}, {{"70" + kDegree, 2}}, 70},
      {"0 is cool", {{3, 194, {0}}}, {{"0" + kDegree, 0}}, 0},
      {"255 shows as 100", {{3, 194, {255}}}, {{"100" + kDegree, 2}}, 100},
      {"only the first raw byte counts",
       {{3, 194, {45, 20, 0, 50, 0, 0}}},
       {{"45" + kDegree, 1}},
       45},
      {"every 194 in turn",
       {{1, 194, {40}}, {7, 194, {75}}},
       {{"40" + kDegree, 1}, {"75" + kDegree, 2}},
       75},
      {"120 shows as 100", {{3, 194, {120}}}, {{"100" + kDegree, 2}}, 100},
      {"empty table: the reason, the application icon, the gauge untouched",
       {},
       {{kSilentTip, -1}},
       0},
      // Which attribute carries the temperature: 194, else 190 (airflow temperature).
      {"194 only", {{0, 1, {20}}, {4, 194, {41}}}, {{"41" + kDegree, 1}}, 41},
      {"190 only, shown as 194 would be",
       {{0, 1, {20}}, {4, 190, {72}}},
       {{"72" + kDegree, 2}},
       72},
      {"190 above 100, limited like 194",
       {{2, 190, {255, 1, 2, 3, 4, 5}}},
       {{"100" + kDegree, 2}},
       100},
      {"both: 194 wins wherever it stands",
       {{1, 190, {29}}, {5, 194, {33}}, {9, 190, {80}}},
       {{"33" + kDegree, 1}},
       33},
      {"every 190 in turn when there is no 194",
       {{1, 190, {25}}, {3, 190, {35}}},
       {{"25" + kDegree, 0}, {"35" + kDegree, 1}},
       35},
      {"neither: the reason instead",
       {{0, 1, {38}}, {1, 189, {38}}, {2, 195, {38}}},
       {{kSilentTip, -1}},
       0},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before Create, because the reading under test is the one made on creation.
    drive.table = c.table;
    Create();
    std::vector<std::pair<std::string, int>> got;
    for (const Shown& s : shown) {
      // Leaves out the call that adds the icon, which comes before the reading and carries no
      // temperature.
      if (s.message == platform::kNimModify)
        got.emplace_back(s.tip, s.image);
    }
    EXPECT_EQ(got, c.modifications);
    EXPECT_FLOAT_EQ(Form1->AnalogMeter1->Value(), c.gauge);
    // Each row needs a new window, as an old one would keep its last temperature and show it in a
    // row without a reading. The fixture's own TearDown then meets the state left by the last
    // SetUp.
    TearDown();
    SetUp();
    // These two outlive the window, so they are emptied last, after anything its closing may have
    // added.
    shown.clear();
    log.clear();
  }
}

TEST_F(MonitorWindow, UnreadableDriveKeepsTheApplicationIconAndSaysWhy) {
  // The refusal keeps its default, access denied, which is where the text about missing rights
  // comes from.
  drive.openable = false;
  Create();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].message, platform::kNimAdd);
  EXPECT_EQ(shown[0].tip, "Varnok");
  EXPECT_EQ(shown[1].message, platform::kNimModify);
  EXPECT_EQ(shown[1].image, -1);
  EXPECT_TRUE(shown[1].grey) << "the application icon, grey";
  EXPECT_EQ(platform::Cp932ToUtf8(shown[1].tip), "Varnok: 権限がありません (管理者権限が必要です)");
  EXPECT_FLOAT_EQ(Form1->AnalogMeter1->Value(), 0.0f);
}

// The window over a drive going from 41 to standby to 39 to gone and back: only a reading of
// this refresh gets a coloured disc; otherwise the last temperature stays with the reason.
TEST_F(MonitorWindow, RefreshOverADriveThatSleepsAndGoes) {
  struct Step {
    const char* name;
    std::function<void(TableDrive&)> script;
    std::string tip_utf8;  // '*' stands for the wall-clock time of the refresh
    int image;
    float gauge;
  };
  // Builds a script step that replaces the whole drive, so that no standby flag or refusal of an
  // earlier step lingers.
  const auto reading = [](std::uint8_t t) {
    return [t](TableDrive& d) {
      d = TableDrive{};
      d.table = {{2, 9, {}}, {3, 194, {t}}};
      d.answer.source = platform::AnswerSource::kAtaSmart;
    };
  };
  const Step steps[] = {
      {"41", reading(41), "41℃", 1, 41},
      {"standby",
       [](TableDrive& d) {
         d = TableDrive{};
         d.answer.standby = true;
       },
       "41℃ (待機中 *から)", -1, 41},
      {"39", reading(39), "39℃", 1, 39},
      {"gone",
       [](TableDrive& d) {
         d = TableDrive{};
         d.openable = false;
         d.refusal = platform::OpenFailure::kNoSuchDrive;
       },
       "39℃ (ディスクが見つかりません)", -1, 39},
      {"back, hot", reading(120), "100℃", 2, 100},
  };
  reading(41)(drive);
  drive.log = &log;
  bool created = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.script(drive);
    // The step has just overwritten the drive and its log pointer with it, so the pointer is set
    // again.
    drive.log = &log;
    shown.clear();
    // The first step is read by the creation itself; the later ones refresh the same window, which
    // is what lets the last temperature carry over.
    if (!created) {
      Create();
      created = true;
    } else {
      Form1->Button1->Click();
    }
    ASSERT_FALSE(shown.empty());
    const std::string tip = platform::Cp932ToUtf8(shown.back().tip);
    const std::size_t star = step.tip_utf8.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(tip, step.tip_utf8);
    } else {
      // The standby note holds the real time of the refresh, so only the text on either side of it
      // can be compared.
      EXPECT_TRUE(tip.starts_with(step.tip_utf8.substr(0, star))) << tip;
      EXPECT_TRUE(tip.ends_with(step.tip_utf8.substr(star + 1))) << tip;
    }
    // Counted in code page 932 bytes: 63 and a closing null fill the shell's 64-byte tip.
    EXPECT_LE(shown.back().tip.size(), 63u);
    EXPECT_EQ(shown.back().message, platform::kNimModify);
    EXPECT_EQ(shown.back().image, step.image);
    EXPECT_EQ(shown.back().grey, step.image == -1) << "grey exactly when the reading is old";
    EXPECT_FLOAT_EQ(Form1->AnalogMeter1->Value(), step.gauge);
  }
}

TEST_F(MonitorWindow, SameTemperatureTwiceStillChangesTheTrayButNotTheGauge) {
  drive.table = {{3, 194, {38}}};
  Create();
  // Counts the repaints asked of the gauge alone; other controls may repaint freely.
  const auto repaints = [&] {
    int n = 0;
    for (const auto& [control, what] : fakes.ui.syncs) {
      if (control == Form1->AnalogMeter1 && what == platform::Prop::Repaint)
        ++n;
    }
    return n;
  };
  Form1->AnalogMeter1->Handle();  // a native window, so repaints are visible
  // Taken after the native window exists, so whatever its creation caused isn't charged to the
  // refresh.
  const int before = repaints();
  shown.clear();
  Form1->Button1->Click();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].tip, "38" + kDegree);
  EXPECT_EQ(repaints(), before);
}

TEST_F(MonitorWindow, TimerDropsRefreshErrorsWhileTheButtonReportsThem) {
  drive.table = {{3, 194, {38}}};
  Create();
  // Hooked in after Create, so the first reading succeeds and only later refreshes throw.
  drive.on_query = [] { throw Exception("drive exploded"); };
  Form1->SetClientWidth(140);  // a window that grew behind our back
  fakes.ui.TickTimers();
  EXPECT_TRUE(fakes.ui.error_boxes.empty());
  // The width goes back from 140 to 100 although the reading threw: restoring the size doesn't
  // depend on the drive.
  EXPECT_EQ(Form1->ClientWidth(), 100);
  EXPECT_EQ(log.back(), "close") << "the drive is closed on the failing path too";

  Form1->Button1->Click();
  ASSERT_EQ(fakes.ui.error_boxes.size(), 1u);
  EXPECT_EQ(fakes.ui.error_boxes[0].caption, "Varnok");
  // The message was thrown without a full stop; the error report adds it.
  EXPECT_EQ(fakes.ui.error_boxes[0].text, "drive exploded.");
}

TEST_F(MonitorWindow, AlwaysOnTopBoxFollowsProgramChangesToo) {
  Create();
  // Setting the box from the program must run the same handler as a click, so form style and
  // StayOnTop change together either way.
  Form1->CheckBox1->SetChecked(true);
  EXPECT_EQ(Form1->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(StayOnTop);
  Form1->CheckBox1->NativeClick();  // the user's click clears it
  EXPECT_EQ(Form1->FormStyle(), fsNormal);
  EXPECT_FALSE(StayOnTop);
}

TEST_F(MonitorWindow, LeftReleaseOnTheTrayFlipsVisibilityOtherButtonsDoNothing) {
  Create();
  Form1->Show();
  // The handler is called directly, without a sender; it must decide by the button alone.
  Form1->TaskTrayMini1MouseUp(nullptr, mbMiddle, TShiftState(ssMiddle), 0, 0);
  EXPECT_TRUE(Form1->Visible());
  Form1->TaskTrayMini1MouseUp(nullptr, mbLeft, TShiftState(ssLeft), 0, 0);
  EXPECT_FALSE(Form1->Visible());
  Form1->TaskTrayMini1MouseUp(nullptr, mbLeft, TShiftState(ssLeft), 0, 0);
  EXPECT_TRUE(Form1->Visible());
  Form1->BitBtn1->Click();
  EXPECT_FALSE(Form1->Visible());
}

TEST_F(MonitorWindow, HelpShowsTheAboutWindowModallyAndBringsItForwardWhenShowing) {
  Create();
  // With no on_modal hook set, the fake's modal call returns at once, so the about window is
  // hidden again by the next check.
  Form1->popHelp->Click();
  ASSERT_EQ(fakes.ui.modal_shown.size(), 1u);
  EXPECT_EQ(fakes.ui.modal_shown[0], Formvajon);
  EXPECT_FALSE(Formvajon->Visible());

  // The second request arrives while the window is showing. Showing a visible form modally again
  // would be an error, so it must be brought forward instead: still one modal call, and no error
  // box.
  fakes.ui.on_modal = [](TForm&) { Form1->popHelp->Click(); };  // asked again while open
  fakes.ui.modal_shown.clear();
  Form1->popHelp->Click();
  EXPECT_EQ(fakes.ui.modal_shown.size(), 1u);
  ASSERT_EQ(fakes.ui.brought_to_front.size(), 1u);
  EXPECT_EQ(fakes.ui.brought_to_front[0], Formvajon);
  EXPECT_TRUE(fakes.ui.error_boxes.empty());
}

TEST_F(MonitorWindow, GaugeMenuIsThePopupMenu) {
  Create();
  ASSERT_EQ(Form1->AnalogMeter1->PopupMenu(), Form1->PopupMenu1);
  Form1->AnalogMeter1->NativeContextMenu(40, 50);
  ASSERT_EQ(fakes.ui.popups.size(), 1u);
  EXPECT_EQ(fakes.ui.popups[0].x, 40);
  const auto& items = Form1->PopupMenu1->Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->Caption(), "ヘルプ(&H)");
  EXPECT_TRUE(items[1]->IsLine());
  EXPECT_EQ(items[2]->Caption(), "終了(&X)");
}

TEST_F(MonitorWindow, LayoutAndTabOrder) {
  Create();
  EXPECT_EQ(Form1->Caption(), "Varnok");
  const auto& children = Form1->ChildControls();
  // Fatal, since the next check takes the first child by index.
  ASSERT_GE(children.size(), 4u);
  EXPECT_EQ(children[0], Form1->Button1) << "stacked lowest, first in the tab order";
  EXPECT_EQ(Form1->Button1->TabOrder(), 0);
  // Far to the right of the 100-wide client area, so the button exists for its click handler but
  // can't be seen in the window.
  EXPECT_EQ(Form1->Button1->Left(), 344);
  // 84 plus a width of 15 ends at 99, just inside the client width of 100.
  EXPECT_EQ(Form1->CheckBox1->Left(), 84);
  EXPECT_EQ(Form1->CheckBox1->Width(), 15);
  EXPECT_EQ(Form1->BitBtn1->Hint(), "非表示");
  EXPECT_EQ(Form1->CheckBox1->Hint(), "常に前面");
  // In milliseconds: one refresh a minute.
  EXPECT_EQ(Form1->Timer1->Interval(), 60000u);
  EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(MonitorWindow, UnwritableSettingsRefuseTheCloseWithAnErrorBox) {
  Create();
  fakes.profile.writable = false;
  // Two attempts, because a refused close must leave the program able to try, and refuse, again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // GuardEvent turns what the handler throws into an error box; a bare Click would let the
    // exception out into the test.
    GuardEvent(Form1->popSyuryo, [] { Form1->popSyuryo->Click(); });  // as a menu runs it
    ASSERT_EQ(fakes.ui.error_boxes.size(), static_cast<size_t>(attempt + 1));
    const std::string& text = fakes.ui.error_boxes.back().text;
    const std::string tail = " に書き込めません.";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The path stands directly before the message: ".ini" is four characters long, so it starts
    // four before the tail.
    EXPECT_EQ(text.find(".ini"), text.size() - tail.size() - 4) << text;
    EXPECT_FALSE(Application->Terminated());
  }
  fakes.profile.writable = true;
  GuardEvent(Form1->popSyuryo, [] { Form1->popSyuryo->Click(); });
  EXPECT_TRUE(Application->Terminated());
  // The box was never ticked, so the close that succeeds stores "0".
  EXPECT_EQ((fakes.profile.values[{"formmein", "stay"}]), "0");
}

TEST(ErrorReport, FullStopRule) {
  // A full stop is added when the last character sorts above '.', and an empty message stays
  // empty. The last row ends in a byte above 0x7F, which must count as above '.' and not as a
  // negative number.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc!", "abc!"},  // '!' sorts below '.'
      {"", ""},
      {"x/", "x/."},  // '/' sorts above '.'
      {"/a/b.ini に書き込めません", "/a/b.ini に書き込めません."},
  };
  for (const auto& [message, report] : cases) {
    EXPECT_EQ(TApplication::ErrorReportText(message), report) << message;
  }
}

}  // namespace
