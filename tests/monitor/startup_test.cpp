#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about/Vajon_.h"
#include "app/startup.h"
#include "monitor/Unit1.h"
#include "tests/monitor/scripted_drive.h"
#include "tests/support/fakes.h"
#include "tray/TaskTrayMini.h"

namespace {

// Watches components go and records the order.
class Witness : public TComponent {
 public:
  explicit Witness(std::vector<std::string>& log) : TComponent(nullptr), log_(log) {}
  void Watch(TComponent* c) { c->FreeNotification(this); }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    if (op == TOperation::opRemove)
      log_.push_back("freed " + c->Name());
  }

 private:
  std::vector<std::string>& log_;
};

TEST(Startup, RunsInOrderAndEndsThroughTheMonitorWindowsClose) {
  fakes::FakePlatform fakes;
  TableDrive drive;
  drive.table = {{3, 194, {38}}};
  platform::ServicesScope drive_scope(
      fakes::With(&platform::Services::drive, static_cast<platform::IDriveIo*>(&drive)));
  TaskTrayMiniInitialize();

  std::vector<std::string> log;
  Witness witness(log);
  fakes.shell.on_call = [&] {
    const auto& call = fakes.shell.calls.back();
    if (call.message == platform::kNimDelete) {
      // The icon goes while the window still has all its components.
      log.push_back("tray delete, components " + std::to_string(Form1->ComponentCount()));
    }
  };
  bool shown_before_loop = false;
  fakes.ui.Post([&] {
    shown_before_loop = Form1->Visible();
    // Off the task bar before anything was shown.
    const auto key =
        std::make_pair(platform::NativeHandle{fakes::HeadlessWidgetSet::kApplicationHandle},
                       platform::kGwlExStyle);
    EXPECT_EQ(fakes.desktop.longs[key] & platform::kWsExToolWindow, platform::kWsExToolWindow);
    EXPECT_EQ(Application->Title(), "Varnok");
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_FALSE(Formvajon->Visible());
    witness.Watch(Form1);
    witness.Watch(Formvajon);
    witness.Watch(Form1->TaskTrayMini1);
    Form1->popSyuryo->Click();
  });

  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(shown_before_loop);
  // The about window goes first; the monitor window removes its icon while it still has
  // every component, then announces its end, then its components go.
  ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0], "freed Formvajon");
  EXPECT_EQ(log[1].rfind("tray delete, components ", 0), 0u);
  EXPECT_NE(log[1], "tray delete, components 0");
  EXPECT_EQ(log[2], "freed Form1");
  EXPECT_EQ(log[3], "freed TaskTrayMini1");
  EXPECT_EQ(Form1, nullptr);

  TaskTrayMiniFinalize();
}

}  // namespace
