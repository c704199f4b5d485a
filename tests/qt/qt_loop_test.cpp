// Message loops, modal showing, timers, popup menus and the error box on the Qt backend.
#include <QMenu>
#include <QTest>

#include "tests/qt/qt_test_support.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

namespace {

using qt_test::QtBackend;

// Plain Qt forgets a quit made before the loop starts, so a bare exec() would wait here for ever.
// The quit has to be remembered, yet the loop must still handle what is already waiting, or the
// zero timer would never run.
TEST_F(QtBackend, QuitBeforeRunReturnsAfterHandlingWhatIsQueued) {
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  services_->widget_set().QuitMessageLoop();
  services_->widget_set().RunMessageLoop();  // must not wait for anything
  EXPECT_TRUE(handled);
}

TEST_F(QtBackend, QuitFromAnEventEndsTheRunningLoop) {
  int ran = 0;
  QTimer::singleShot(1, [&] {
    ++ran;
    services_->widget_set().QuitMessageLoop();
  });
  services_->widget_set().RunMessageLoop();
  EXPECT_EQ(ran, 1);
  // A second run works as well: the loop does not stay quit.
  QTimer::singleShot(1, [&] {
    ++ran;
    services_->widget_set().QuitMessageLoop();
  });
  // Would return at once, with ran still 1, if the first quit were left standing.
  services_->widget_set().RunMessageLoop();
  EXPECT_EQ(ran, 2);
}

TEST_F(QtBackend, ModalShowingDisablesOtherFormsAndTimersKeepTicking) {
  TForm* main = nullptr;
  app_->CreateForm(main);
  main->SetClientWidth(100);
  main->SetClientHeight(65);
  main->Handle();
  main->Show();
  TForm* dialog = NewForm(200, 100);
  auto* timer = new TTimer(main);
  timer->SetInterval(5);
  int ticks = 0;
  std::vector<bool> main_enabled;
  timer->OnTimer = [&](TObject*) {
    ++ticks;
    // Sampled during the showing, because the main form is enabled again by the time ShowModal
    // returns.
    main_enabled.push_back(WidgetOf(*main)->isEnabled());
    if (ticks == 3)
      dialog->Close();
  };
  // Blocks in a loop of its own that still serves timers; the third tick closes the dialog, and
  // Close gives mrCancel.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_GE(ticks, 3);
  // An assertion that stops the test, since the checks below index up to element 2.
  ASSERT_GE(main_enabled.size(), 3u);
  EXPECT_FALSE(main_enabled[0]);
  EXPECT_FALSE(main_enabled[2]);
  EXPECT_TRUE(WidgetOf(*main)->isEnabled());
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(WidgetOf(*dialog)->isVisible());
  EXPECT_TRUE(main->Visible());

  // A close request on the disabled main form during the showing is refused.
  bool main_close_refused = false;
  // The timer is still running, so the new handler gets its first tick during the second showing.
  timer->OnTimer = [&](TObject*) {
    // QWidget::close() reaches a disabled window too, so being disabled is not enough: the request
    // itself has to be refused.
    WidgetOf(*main)->close();
    main_close_refused = !app_->Terminated() && main->Visible();
    dialog->Close();
  };
  // The same dialog is shown a second time, so the first showing must have left it usable.
  dialog->ShowModal();
  EXPECT_TRUE(main_close_refused);
}

// However a form comes on screen during the showing (the monitor window from the tray's click,
// a form made meanwhile), it takes no input until the showing ends.
TEST_F(QtBackend, FormsShownDuringAModalShowingTakeNoInput) {
  TForm* monitor = NewForm();  // hidden when the showing begins
  TForm* dialog = NewForm(200, 100);
  TForm* later = nullptr;
  bool monitor_visible = false;
  // The flags start at the opposite of what is expected, so a callback that never ran cannot pass
  // the test.
  bool monitor_enabled = true;
  bool later_enabled = true;
  // Armed before ShowModal, which does not return until the dialog closes.
  QTimer::singleShot(10, [&] {
    monitor->Show();
    later = NewForm();
    later->Show();
    // A second step, so that the events of both showings are handled before the states are read.
    QTimer::singleShot(10, [&] {
      monitor_visible = WidgetOf(*monitor)->isVisible();
      monitor_enabled = WidgetOf(*monitor)->isEnabled();
      later_enabled = WidgetOf(*later)->isEnabled();
      dialog->Close();
    });
  });
  dialog->ShowModal();
  EXPECT_TRUE(monitor_visible);
  EXPECT_FALSE(monitor_enabled);
  EXPECT_FALSE(later_enabled);
  // Both forms must be enabled again, although neither was on screen when the showing began.
  EXPECT_TRUE(WidgetOf(*monitor)->isEnabled());
  EXPECT_TRUE(WidgetOf(*later)->isEnabled());
}

// Two loops are nested here: RunMessageLoop runs the first timer, which stays inside ShowModal.
// One quit has to end the inner loop and then the outer one; if it reached only one of them, the
// test would hang.
TEST_F(QtBackend, EndingTheRunEndsAModalShowingToo) {
  TForm* dialog = NewForm();
  bool returned = false;
  QTimer::singleShot(1, [&] {
    QTimer::singleShot(5, [&] { services_->widget_set().QuitMessageLoop(); });
    dialog->ShowModal();
    returned = true;
  });
  services_->widget_set().RunMessageLoop();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(dialog->Visible());
}

TEST_F(QtBackend, PopupMenuRunsTheChosenItemOnly) {
  struct Case {
    Qt::Key key;
    int help;
    int exit;
  };
  // The & in a caption marks the key that picks the item: H runs the first, X the last, and Escape
  // closes the menu with nothing run.
  for (const Case& c : {Case{Qt::Key_H, 1, 0}, Case{Qt::Key_X, 0, 1}, Case{Qt::Key_Escape, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    TForm* form = NewForm();
    auto* menu = new TPopupMenu(form);
    auto* help = new TMenuItem(form);
    help->SetCaption("ヘルプ(&H)");
    auto* line = new TMenuItem(form);
    // A caption of a single dash makes a separator, which is why the listing below expects one
    // between the items.
    line->SetCaption("-");
    auto* exit = new TMenuItem(form);
    exit->SetCaption("終了(&X)");
    menu->Add(help);
    menu->Add(line);
    menu->Add(exit);
    int helps = 0, exits = 0;
    help->OnClick = [&](TObject* s) {
      EXPECT_EQ(s, help);
      ++helps;
    };
    exit->OnClick = [&](TObject*) { ++exits; };

    QStringList shown;
    // Popup returns only when the menu has closed, so the key press has to be arranged beforehand.
    qt_test::WhenReady choose(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [&] {
          auto* qmenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          for (QAction* a : qmenu->actions())
            shown << (a->isSeparator() ? "-" : a->text());
          QTest::keyClick(qmenu, c.key);
        });
    menu->Popup(30, 40);
    EXPECT_EQ(shown,
              (QStringList{QString::fromUtf8("ヘルプ(&H)"), "-", QString::fromUtf8("終了(&X)")}));
    // The chosen handler has run by the time Popup returns, so the counts are read without a wait.
    EXPECT_EQ(helps, c.help);
    EXPECT_EQ(exits, c.exit);
    // The handlers refer to counters of this pass, so the form goes, with the menu and items it
    // owns, before they do.
    form->Free();
  }
}

TEST_F(QtBackend, AnExceptionFromAMenuItemIsReported) {
  TForm* form = NewForm();
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("終了(&X)");
  item->OnClick = [](TObject*) { throw Exception("no"); };
  menu->Add(item);
  qt_test::WhenReady choose([] { return QApplication::activePopupWidget() != nullptr; },
                            [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X); });
  // Two helpers act in turn inside Popup: the first picks the item, the second closes the error
  // box that follows.
  qt_test::BoxCloser closer;
  menu->Popup(10, 10);
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(closer.boxes[0].text, "no.");
}

TEST_F(QtBackend, ErrorBoxHasTheCaptionTheTextAnErrorIconAndOneOkButton) {
  qt_test::BoxCloser closer;
  services_->widget_set().ShowErrorBox("Varnok", "<b>ドライブ</b> 1.");
  ASSERT_EQ(closer.boxes.size(), 1u);
  // Valid only until the next box is recorded, since a growing vector may move its elements. The
  // second report is therefore read through closer.boxes again.
  const auto& box = closer.boxes[0];
  EXPECT_EQ(box.title, "Varnok");
  // The text must arrive as given, tags included and with no full stop added; that is done by
  // ShowException, as the second report shows.
  EXPECT_EQ(box.text, QString::fromUtf8("<b>ドライブ</b> 1."));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // The application's default report goes the same way, captioned with the title.
  app_->ShowException("書き込みエラー");
  ASSERT_EQ(closer.boxes.size(), 2u);
  EXPECT_EQ(closer.boxes[1].title, "Varnok");
  EXPECT_EQ(closer.boxes[1].text, QString::fromUtf8("書き込みエラー."));
}

TEST_F(QtBackend, TimersFollowIntervalAndEnabled) {
  TForm* form = NewForm();
  auto* timer = new TTimer(form);
  timer->SetInterval(5);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
  timer->SetEnabled(false);
  const int stopped_at = ticks;
  // Six intervals of 5 ms, long enough for a timer still running to give itself away.
  QTest::qWait(30);
  EXPECT_EQ(ticks, stopped_at);
  timer->SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > stopped_at; }));

  // A handler may free its own timer (touching nothing of its own closure afterwards).
  timer->OnTimer = [&timer](TObject*) {
    // Free destroys the closure together with the timer, so the captured variable is cleared first
    // and the call goes through a local copy. The wait below sees the null.
    TTimer* self = timer;
    timer = nullptr;
    self->Free();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return timer == nullptr; }));
}

}  // namespace
