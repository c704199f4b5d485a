// The Linux notification area docked into a real XEmbed tray host (run under Xvfb with
// a tray host): Qt's own tray widget shows the icon, and its raw button events reach the tray
// unit. Skips when there is no display or no tray host.
#include <gtest/gtest.h>
#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/system_services.h"
#include "tray/TaskTrayMini.h"
#include "ui/qt/qt_widgetset.h"
#include "vcl/Forms.h"

namespace {

// Qt's widget for an icon docked into an XEmbed host, once it is shown there.
QWidget* DockedTrayWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible()) {
      return widget;
    }
  }
  return nullptr;
}

template <class Predicate>
bool WaitFor(Predicate done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class DockedTray : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      GTEST_SKIP() << "no X display";
    services.emplace(nullptr);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
      GTEST_SKIP() << "no tray host";
    TaskTrayMiniInitialize();
    app = std::make_unique<TApplication>();
    app->SetTitle("Varnok");
  }
  void TearDown() override {
    if (app == nullptr)
      return;
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TaskTrayMiniFinalize();
    services.reset();
  }

  std::optional<platform::SystemServices> services;
  std::unique_ptr<TApplication> app;
};

TEST_F(DockedTray, RawButtonsOfQtsTrayWidgetReachTheUnit) {
  auto* form = new TForm(app.get());
  auto* tray = new TTaskTrayMini(form);
  std::vector<std::string> events;
  const auto record = [&](const char* what) {
    return [&events, what](TObject*, TMouseButton button, TShiftState shift, int, int) {
      events.push_back(std::string(what) + " " + std::to_string(button) + " " +
                       std::to_string(shift.Bits()));
    };
  };
  tray->OnMouseDown = record("down");
  tray->OnMouseUp = record("up");
  tray->OnMMouseDown = record("mdown");
  tray->OnMMouseUp = record("mup");
  auto icon = std::make_unique<TIcon>();
  icon->Assign(platform::ArgbImage{16, 16, std::vector<std::uint32_t>(256, 0xFF00FF00u)});
  tray->SetIcon(0, icon.get(), "Varnok");

  ASSERT_TRUE(WaitFor([] { return DockedTrayWidget() != nullptr; })) << "the icon never docked";
  QWidget* docked = DockedTrayWidget();
  // A single click, then the rest of a double click as X delivers it: the second press comes
  // as a double click, then the release.
  QTest::mouseClick(docked, Qt::LeftButton);
  QTest::mouseDClick(docked, Qt::LeftButton);
  QTest::mouseRelease(docked, Qt::LeftButton);
  QTest::mouseClick(docked, Qt::MiddleButton);
  ASSERT_TRUE(WaitFor([&] { return events.size() >= 5; })) << testing::PrintToString(events);
  QCoreApplication::processEvents();
  EXPECT_EQ(events,
            (std::vector<std::string>{"down 0 8", "up 0 8", "up 0 8", "mdown 2 32", "mup 2 32"}));
  tray->SetIcon(2, icon.get(), "Varnok");
  EXPECT_TRUE(WaitFor([] { return DockedTrayWidget() == nullptr; }));
}

}  // namespace
