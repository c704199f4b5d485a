// Form peers, the handle registry and the desktop service on the Qt backend.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <climits>

#include "tests/qt/qt_test_support.h"
#include "vcl/StdCtrls.h"

namespace {

using qt_test::QtBackend;

TEST_F(QtBackend, FormShowsExactClientAreaInAFixedDialogFrame) {
  TForm* form = NewForm(100, 65);
  form->SetCaption("Varnok 温度");
  form->Show();
  QWidget* w = WidgetOf(*form);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->size(), QSize(100, 65));
  // Not resizable: the size hints pin the client area.
  EXPECT_EQ(w->minimumSize(), QSize(100, 65));
  EXPECT_EQ(w->maximumSize(), QSize(100, 65));
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Varnok 温度"));
  const Qt::WindowFlags f = w->windowFlags();
  // Compared as a whole, because Qt::Dialog and Qt::Tool contain the Qt::Window bit and would pass
  // a test of that flag alone.
  EXPECT_EQ(w->windowType(), Qt::Window);  // a normal window, not a tool or dialog window
  EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));

  // A later size change keeps it fixed at the new size.
  form->SetClientWidth(120);
  // Only the width was set; the height of 65 must survive in both limits.
  EXPECT_EQ(w->minimumSize(), QSize(120, 65));
  EXPECT_EQ(w->maximumSize(), QSize(120, 65));
}

// QWidget::setWindowFlags hides the widget and may replace its native window. The style therefore
// has to change on the living window: same QWindow, same id, still visible.
TEST_F(QtBackend, StayOnTopTogglesOnTheSameNativeWindow) {
  TForm* form = NewForm();
  form->Show();
  QWidget* w = WidgetOf(*form);
  ASSERT_NE(w, nullptr);
  QWindow* window = w->windowHandle();
  ASSERT_NE(window, nullptr);
  const WId id = w->winId();
  // On, off and on again, so that the flag is seen to be cleared as well as set.
  for (TFormStyle style : {fsStayOnTop, fsNormal, fsStayOnTop}) {
    form->SetFormStyle(style);
    const bool on = style == fsStayOnTop;
    EXPECT_EQ(w->windowHandle(), window);
    EXPECT_EQ(w->winId(), id);
    EXPECT_TRUE(w->isVisible());  // recreating the window would have hidden it
    EXPECT_EQ(window->flags().testFlag(Qt::WindowStaysOnTopHint), on);
    // The widget keeps its own copy of the flags. If it fell behind, a later change made through
    // the widget would bring the old state back.
    EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
  }
}

TEST_F(QtBackend, StayOnTopChosenBeforeTheFirstShowingIsThereWhenShown) {
  TForm* form = NewForm();
  form->SetFormStyle(fsStayOnTop);
  form->Show();
  QWidget* w = WidgetOf(*form);
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_TRUE(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

// An ordinary form that may close is hidden and the run goes on. The main form ends the run
// instead and is still visible right afterwards. A refusal leaves both as they were.
TEST_F(QtBackend, CloseBoxAsksTheFormWhichHidesOrEndsTheRun) {
  struct Case {
    bool main;
    bool can_close;
    bool visible_after;
    bool terminated_after;
  };
  for (const Case& c : {Case{false, true, false, false}, Case{false, false, true, false},
                        Case{true, true, true, true}, Case{true, false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "main " << c.main << " can_close " << c.can_close);
    // Each case needs a fresh application: Terminated would stay set after the third case, and the
    // main form must be the first one created. The fixture's own TearDown then pairs with the last
    // SetUp.
    TearDown();
    SetUp();
    TForm* form = nullptr;
    if (c.main) {
      // The first form made through CreateForm becomes the main form; NewForm below gives one that
      // is not.
      app_->CreateForm(form);
      form->SetClientWidth(100);
      form->SetClientHeight(65);
      form->Handle();
    } else {
      form = NewForm();
    }
    int queries = 0;
    form->OnCloseQuery = [&](TObject*, bool& can_close) {
      ++queries;
      can_close = c.can_close;
    };
    form->Show();
    QWidget* w = WidgetOf(*form);
    // close() delivers the close event before it returns, so the checks need no wait.
    w->close();  // what the close box, the system menu and Alt+F4 deliver
    // Exactly one: hiding the form as a result must not ask a second time.
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(form->Visible(), c.visible_after);
    EXPECT_EQ(w->isVisible(), c.visible_after);
    EXPECT_EQ(app_->Terminated(), c.terminated_after);
  }
}

TEST_F(QtBackend, AnExceptionInTheCloseQueryIsReportedAndTheFormStays) {
  TForm* form = NewForm();
  // The handler throws without giving an answer, and that has to count as a refusal.
  form->OnCloseQuery = [](TObject*, bool&) { throw Exception("書き込めません"); };
  form->Show();
  // Created first, because the error box opens and is closed again inside close().
  qt_test::BoxCloser closer;
  WidgetOf(*form)->close();
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(closer.boxes[0].title, "Varnok");
  EXPECT_EQ(closer.boxes[0].text, QString::fromUtf8("書き込めません."));
  EXPECT_TRUE(form->Visible());
}

TEST_F(QtBackend, ScreenCentredFormIsCentredAtItsFirstShowingOnly) {
  TForm* form = NewForm(566, 409);
  form->SetPosition(poScreenCenter);
  form->Show();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The whole screen, with panels and task bars included, not the available area.
  const QRect area = screen->geometry();
  QWidget* w = WidgetOf(*form);
  // The outer frame is centred, not the client area. A frame 566 wide on a screen 800 wide goes to
  // (800 - 566) / 2 = 117; max keeps a frame wider than the screen from starting beyond its left
  // edge.
  const int left = area.x() + std::max(0, (area.width() - w->frameGeometry().width()) / 2);
  const int top = area.y() + std::max(0, (area.height() - w->frameGeometry().height()) / 2);
  EXPECT_EQ(w->pos(), QPoint(left, top));
  EXPECT_EQ(form->Left(), left);
  EXPECT_EQ(form->Top(), top);
  EXPECT_TRUE(form->Positioned());

  // The user (here: the program) moves it; the next showing leaves it there.
  form->Hide();
  // The position setting is still poScreenCenter, so only the memory of the first showing keeps
  // these values from being overwritten.
  form->SetLeft(7);
  form->SetTop(9);
  form->Show();
  EXPECT_EQ(w->pos(), QPoint(7, 9));
}

TEST_F(QtBackend, DesignedPositionPlacesTheOuterFrame) {
  TForm* form = NewForm();
  form->SetLeft(40);
  form->SetTop(30);
  form->Show();
  // For a window, pos() counts from the outer frame, whereas geometry() leaves the frame out.
  EXPECT_EQ(WidgetOf(*form)->pos(), QPoint(40, 30));
  EXPECT_EQ(WidgetOf(*form)->frameGeometry().topLeft(), QPoint(40, 30));

  // Moved by the user (or the window manager): the component learns the new place.
  WidgetOf(*form)->windowHandle()->setFramePosition(QPoint(60, 70));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Left() == 60 && form->Top() == 70; }));
  // The move must not disturb the client size.
  EXPECT_EQ(form->ClientWidth(), 100);
  EXPECT_EQ(form->ClientHeight(), 65);
}

TEST_F(QtBackend, HandlesAreSmallUniqueNumbersMappedToTheirControls) {
  TForm* form = NewForm();
  auto* button = new TButton(form);
  button->SetParent(form);
  auto* hidden = new TWinControl(form);  // a message window without a parent window
  const platform::NativeHandle app = services_->widget_set().ApplicationHandle();
  const platform::NativeHandle handles[] = {form->Handle(), button->Handle(), hidden->Handle(),
                                            app};
  // Compares each pair once: with four handles, six pairs. Zero is ruled out as a handle, and the
  // upper limit demands that it fits in 32 bits.
  for (std::size_t i = 0; i < std::size(handles); ++i) {
    EXPECT_GE(handles[i], 1u);
    EXPECT_LE(handles[i], static_cast<platform::NativeHandle>(UINT32_MAX));
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(handles[i], handles[j]);
  }
  EXPECT_EQ(services_->widget_set().ApplicationHandle(), app);  // stable
  EXPECT_EQ(services_->widget_set().FindControl(form->Handle()), form);
  EXPECT_EQ(services_->widget_set().FindControl(button->Handle()), button);
  EXPECT_EQ(services_->widget_set().FindControl(hidden->Handle()), hidden);
  // The application's handle is a number without a control or a widget behind it, so both lookups
  // must answer null.
  EXPECT_EQ(services_->widget_set().FindControl(app), nullptr);
  EXPECT_EQ(qt_->FindWidget(app), nullptr);
  EXPECT_EQ(WidgetOf(*button)->parentWidget(), WidgetOf(*form));
  EXPECT_FALSE(WidgetOf(*hidden)->isVisible());

  // Read before Free, because the button must not be touched afterwards. The registry has to
  // forget the number together with the window.
  const platform::NativeHandle gone = button->Handle();
  button->Free();
  EXPECT_EQ(services_->widget_set().FindControl(gone), nullptr);
  EXPECT_EQ(qt_->FindWidget(gone), nullptr);
}

TEST_F(QtBackend, ChildWindowsFollowTheirParentWindow) {
  TForm* first = NewForm();
  TForm* second = NewForm();
  // Owned by the application, not by a form, so freeing its parent form does not free the button.
  auto* button = new TButton(app_.get());
  button->SetParent(first);
  const platform::NativeHandle on_first = button->Handle();
  button->SetParent(second);  // a new parent means a new native window
  // The old number must not lead to the button any more, although the button itself lives on.
  EXPECT_EQ(services_->widget_set().FindControl(on_first), nullptr);
  const platform::NativeHandle on_second = button->Handle();
  EXPECT_EQ(WidgetOf(*button)->parentWidget(), WidgetOf(*second));
  second->Free();  // the button outlives its parent: it is left without a window, then alone
  EXPECT_EQ(services_->widget_set().FindControl(on_second), nullptr);
  EXPECT_EQ(button->Parent(), nullptr);
  // Asking for the handle again makes a new window, this time without a parent, and it must stay
  // hidden.
  EXPECT_EQ(services_->widget_set().FindControl(button->Handle()), button);
  EXPECT_FALSE(WidgetOf(*button)->isVisible());
}

TEST_F(QtBackend, WindowLongsAreStoredPerWindowAndUnknownWindowsHaveNone) {
  auto& desktop = platform::Desktop();
  const platform::NativeHandle app = app_->Handle();
  EXPECT_EQ(desktop.GetWindowLongA(app, platform::kGwlExStyle), 0);
  // The call answers with the value it replaces: 0 first, then 0x180 (0x80 | 0x100) when 0x80 is
  // stored below.
  EXPECT_EQ(desktop.SetWindowLongA(app, platform::kGwlExStyle, 0x80 | 0x100), 0);
  EXPECT_EQ(desktop.GetWindowLongA(app, platform::kGwlExStyle), 0x180);
  EXPECT_EQ(desktop.SetWindowLongA(app, platform::kGwlExStyle, 0x80), 0x180);
  // No such window: nothing stored, nothing answered.
  const platform::NativeHandle unknown = 0xDEAD;
  EXPECT_EQ(desktop.SetWindowLongA(unknown, platform::kGwlExStyle, 0x80), 0);
  // Asked after the attempt to store, to show that nothing was kept under the unknown number.
  EXPECT_EQ(desktop.GetWindowLongA(unknown, platform::kGwlExStyle), 0);
}

TEST_F(QtBackend, ForegroundOfTheApplicationMeansItsMainForm) {
  TForm* main = nullptr;
  app_->CreateForm(main);
  main->SetClientWidth(100);
  main->SetClientHeight(65);
  main->Handle();
  auto& desktop = platform::Desktop();
  EXPECT_FALSE(desktop.SetForegroundWindow(app_->Handle()));  // hidden: nothing to bring up
  main->Show();
  EXPECT_TRUE(desktop.SetForegroundWindow(app_->Handle()));
  EXPECT_TRUE(desktop.SetForegroundWindow(main->Handle()));
  // Activation is up to the window system and comes later; the true results above only say that
  // the request was made.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == WidgetOf(*main); }));
  EXPECT_FALSE(desktop.SetForegroundWindow(0xDEAD));
  // Only the answer is checked, since where the pointer is depends on the session.
  TPoint p{-1, -1};
  EXPECT_TRUE(desktop.GetCursorPos(p));
}

}  // namespace
