// The window-manager state of the program's windows on a real X server: off the task bar and
// pager (the application's tool-window style), always-on-top switched on the same window.
// Needs DISPLAY; the stacking checks need an EWMH window manager (openbox), else they skip.
#include <gtest/gtest.h>
#include <optional>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/system_services.h"
#include "ui/qt/qt_widgetset.h"
#include "ui/qt/qt_x11.h"
#include "vcl/Forms.h"
#include "vcl/desktop.h"

namespace {

namespace x11 = platform::qt::x11;

bool Has(QWidget& w, const char* atom) {
  const auto state = x11::NetWmState(w);
  return std::find(state.begin(), state.end(), atom) != state.end();
}

class QtX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
      GTEST_SKIP() << "no X display";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    services_.emplace(nullptr);
    qt_ = platform::qt::QtWidgetSet::From(services_->widget_set());
    app_ = std::make_unique<TApplication>();
    ASSERT_TRUE(x11::Available());
  }
  void TearDown() override {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    services_.reset();
  }
  TForm* NewForm() {
    auto* form = new TForm(app_.get());
    form->SetCaption("Varnok");
    form->SetClientWidth(100);
    form->SetClientHeight(65);
    form->SetLeft(50);
    form->SetTop(50);
    form->Handle();
    return form;
  }
  void MarkToolWindow(bool on) {
    auto& d = platform::Desktop();
    const auto owner = app_->Handle();
    const std::int32_t style = d.GetWindowLongA(owner, platform::kGwlExStyle);
    d.SetWindowLongA(
        owner, platform::kGwlExStyle,
        on ? (style | platform::kWsExToolWindow) : (style & ~platform::kWsExToolWindow));
  }
  QWidget* WidgetOf(TForm& f) { return qt_->FindWidget(f.Handle()); }

  std::optional<platform::SystemServices> services_;
  platform::qt::QtWidgetSet* qt_ = nullptr;
  std::unique_ptr<TApplication> app_;
};

TEST_F(QtX11, ToolWindowStyleKeepsEveryFormOffTheTaskbarFromItsFirstShowing) {
  TForm* early = NewForm();
  MarkToolWindow(true);
  early->Show();
  QWidget* w = WidgetOf(*early);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
  EXPECT_TRUE(Has(*w, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_EQ(w->windowType(), Qt::Window);

  // A form made and shown later, and a form shown again after hiding, carry it too.
  TForm* late = NewForm();
  late->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*late)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*WidgetOf(*late), "_NET_WM_STATE_SKIP_TASKBAR"); }));
  early->Hide();
  QTest::qWait(100);
  early->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"); }));

  if (!x11::WindowManagerRunning())
    GTEST_SKIP() << "no window manager: no live state changes";
  MarkToolWindow(false);  // a shown window is asked through the window manager
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
  MarkToolWindow(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
}

TEST_F(QtX11, StayOnTopShowsAsAboveOnTheSameWindow) {
  if (!x11::WindowManagerRunning())
    GTEST_SKIP() << "no window manager";
  MarkToolWindow(true);
  TForm* form = NewForm();
  form->Show();
  QWidget* w = WidgetOf(*form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const WId id = w->winId();
  for (bool on : {true, false, true}) {
    form->SetFormStyle(on ? fsStayOnTop : fsNormal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*w, "_NET_WM_STATE_ABOVE") == on; }))
        << "on " << on;
    EXPECT_EQ(w->winId(), id);
    EXPECT_TRUE(Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"));
  }
  // Hidden while on top and shown again off top: no stale ABOVE comes back.
  form->Hide();
  form->SetFormStyle(fsNormal);
  QTest::qWait(100);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // A stale request would reach the window manager before a later one: once the later one's
  // effect shows (the window back on the task bar), the earlier ones have all been handled.
  MarkToolWindow(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Has(*w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
  EXPECT_FALSE(Has(*w, "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(w->winId(), id);
}

}  // namespace
