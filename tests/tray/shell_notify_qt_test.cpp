// The Linux notification area on Qt (offscreen: no tray host is needed, Qt keeps the icons
// and their state all the same): bookkeeping by (hWnd, uID), the tip from code page 932, mouse
// actions turned into the callback message for the control the block names, and the menu
// published to StatusNotifierItem hosts.
#include "ui/qt/shell_notify_qt.h"

#include <gtest/gtest.h>
#include <optional>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/system_services.h"
#include "tests/support/fakes.h"
#include "tests/support/notify_blocks.h"
#include "tray/TaskTrayMini.h"
#include "ui/qt/qt_widgetset.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {

using platform::NotifyIconBlock;
using platform::qt::QtShellNotify;

using fakes::NotifyBlock;

QIcon Solid(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

QColor MiddleOf(const QIcon& icon) {
  return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

// A window that records the messages it gets.
class Receiver : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::intptr_t> mouse_messages;
  std::vector<std::uintptr_t> ids;
  bool throw_on_message = false;

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg != TrayCallbackMessage)
      return;
    ids.push_back(message.WParam);
    mouse_messages.push_back(message.LParam);
    if (throw_on_message)
      throw Exception("handler failed");
  }
};

// Stands in for the widget Qt docks into an XEmbed tray host: same object name, and like it
// reports a press (and a left double click) by emitting activated() on its icon.
class FakeTrayWidget : public QWidget {
 public:
  explicit FakeTrayWidget(QSystemTrayIcon* icon) : icon_(icon) {
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      emit icon_->activated(QSystemTrayIcon::Trigger);
    if (event->button() == Qt::RightButton)
      emit icon_->activated(QSystemTrayIcon::Context);
    if (event->button() == Qt::MiddleButton)
      emit icon_->activated(QSystemTrayIcon::MiddleClick);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      emit icon_->activated(QSystemTrayIcon::DoubleClick);
  }

 private:
  QSystemTrayIcon* icon_;
};

// Offscreen Qt has no tray host to watch and says so for every icon shown.
void QuietOffscreenTrayNotice() {
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1String("systemTrayWindowChanged")))
          return;
        if (previous != nullptr)
          previous(type, context, message);
      });
}

void Send(QWidget& widget, QEvent::Type type, Qt::MouseButton button) {
  QMouseEvent event(type, QPointF(4, 4), QPointF(504, 704), button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// The entries of a published menu as text, separators as "-".
std::vector<std::string> Entries(const QMenu* menu) {
  std::vector<std::string> entries;
  for (const QAction* action : menu->actions())
    entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return entries;
}

QAction* Entry(const QMenu* menu, const std::string& text) {
  for (QAction* action : menu->actions()) {
    if (action->text().toStdString() == text)
      return action;
  }
  return nullptr;
}

// A popup menu of the program: help, a line, exit; each choice is noted.
TPopupMenu* ProgramMenu(TComponent* owner, std::vector<std::string>& chosen) {
  auto* menu = new TPopupMenu(owner);
  for (const char* caption : {"ヘルプ(&H)", "-", "終了(&X)"}) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->OnClick = [&chosen, caption](TObject*) { chosen.emplace_back(caption); };
    menu->Add(item);
  }
  return menu;
}

// The shell on its own, with the headless backend resolving windows.
class QtShell : public testing::Test {
 protected:
  void SetUp() override {
    QuietOffscreenTrayNotice();
    platform::qt::EnsureApplication();
    scope.emplace(
        fakes::With(&platform::Services::widget_set, static_cast<platform::IWidgetSet*>(&ui)));
    app = std::make_unique<TApplication>();
    app->SetTitle("Varnok");
    form = new TForm(app.get());
    receiver = new Receiver(form);
    receiver->SetParent(form);
    handle = static_cast<std::uint32_t>(receiver->Handle());
  }
  void TearDown() override {
    shell.reset();
    app.reset();
    scope.reset();
  }
  QSystemTrayIcon* Add(std::uint32_t id = 1, std::uint32_t flags = 7) {
    EXPECT_TRUE(
        shell->Shell_NotifyIconA(platform::kNimAdd, NotifyBlock(handle, id, 1, "x", flags)));
    return shell->FindTrayIcon(handle, id);
  }

  fakes::HeadlessWidgetSet ui;
  std::optional<platform::ServicesScope> scope;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
  Receiver* receiver = nullptr;
  std::uint32_t handle = 0;
  std::unique_ptr<QtShellNotify> shell = std::make_unique<QtShellNotify>(
      ui, [](platform::NativeHandle h) { return Solid(h == 1 ? Qt::red : Qt::green); });
};

TEST_F(QtShell, KeepsOneIconPerWindowAndId) {
  const std::uint32_t other_window = handle + 1;
  ASSERT_TRUE(shell->Shell_NotifyIconA(platform::kNimAdd, NotifyBlock(handle, 1, 1, "38\x81\x8E")));
  QSystemTrayIcon* icon = shell->FindTrayIcon(handle, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), QStringLiteral("38℃"));
  EXPECT_EQ(MiddleOf(icon->icon()), QColor(Qt::red));

  EXPECT_FALSE(shell->Shell_NotifyIconA(platform::kNimAdd, NotifyBlock(handle, 1, 2, "again")));
  EXPECT_TRUE(
      shell->Shell_NotifyIconA(platform::kNimAdd, NotifyBlock(other_window, 1, 2, "other")));
  EXPECT_NE(shell->FindTrayIcon(other_window, 1), icon);

  EXPECT_TRUE(shell->Shell_NotifyIconA(platform::kNimModify, NotifyBlock(handle, 1, 2, "Varnok")));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Varnok"));
  EXPECT_EQ(MiddleOf(icon->icon()), QColor(Qt::green));
  // Only what the flags name changes.
  EXPECT_TRUE(shell->Shell_NotifyIconA(platform::kNimModify, NotifyBlock(handle, 1, 1, "none", 0)));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Varnok"));
  EXPECT_EQ(MiddleOf(icon->icon()), QColor(Qt::green));

  EXPECT_TRUE(shell->Shell_NotifyIconA(platform::kNimDelete, NotifyBlock(handle, 1, 1, "")));
  EXPECT_EQ(shell->FindTrayIcon(handle, 1), nullptr);
  EXPECT_NE(shell->FindTrayIcon(other_window, 1), nullptr);
  EXPECT_FALSE(shell->Shell_NotifyIconA(platform::kNimDelete, NotifyBlock(handle, 1, 1, "")));
  EXPECT_FALSE(shell->Shell_NotifyIconA(platform::kNimModify, NotifyBlock(handle, 1, 1, "")));
  EXPECT_FALSE(shell->Shell_NotifyIconA(3, NotifyBlock(other_window, 1, 1, "")));
}

TEST_F(QtShell, TheTipIsCutAt63BytesAndDamageShowsAsReplacement) {
  const std::string tip = std::string(62, 'a') + "\x81\x8E";  // the unit cut it after 0x81
  NotifyIconBlock block = NotifyBlock(handle, 1, 1, tip.substr(0, 63));
  ASSERT_TRUE(shell->Shell_NotifyIconA(platform::kNimAdd, block));
  EXPECT_EQ(shell->FindTrayIcon(handle, 1)->toolTip(), QString(62, 'a') + QChar(0xFFFD));
}

struct ActivationCase {
  QSystemTrayIcon::ActivationReason reason;
  std::vector<std::intptr_t> messages;
};

TEST_F(QtShell, WholeClicksBecomeThePressesAndReleasesTheyStandFor) {
  const std::vector<ActivationCase> cases = {
      {QSystemTrayIcon::Trigger, {513, 514}},
      {QSystemTrayIcon::Context, {516, 517}},
      {QSystemTrayIcon::MiddleClick, {519, 520}},
      {QSystemTrayIcon::DoubleClick, {515}},
      {QSystemTrayIcon::Unknown, {}},
  };
  QSystemTrayIcon* icon = Add(7);
  for (const ActivationCase& c : cases) {
    receiver->mouse_messages.clear();
    emit icon->activated(c.reason);
    EXPECT_TRUE(receiver->mouse_messages.empty()) << "delivered later, not inside Qt's signal";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver->mouse_messages, c.messages) << c.reason;
  }
  EXPECT_EQ(receiver->ids, (std::vector<std::uintptr_t>(7, 7)));
}

TEST_F(QtShell, RawButtonsOfAnXEmbedIconMapOneToOne) {
  QSystemTrayIcon* icon = Add();
  FakeTrayWidget widget(icon);
  // A left double click as it arrives: press, release, double click, release.
  Send(widget, QEvent::MouseButtonPress, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonDblClick, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonPress, Qt::RightButton);
  Send(widget, QEvent::MouseButtonRelease, Qt::RightButton);
  Send(widget, QEvent::MouseButtonPress, Qt::MiddleButton);
  Send(widget, QEvent::MouseButtonRelease, Qt::MiddleButton);
  Send(widget, QEvent::MouseButtonDblClick, Qt::MiddleButton);
  Send(widget, QEvent::MouseButtonPress, Qt::BackButton);
  Send(widget, QEvent::MouseButtonRelease, Qt::BackButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver->mouse_messages,
            (std::vector<std::intptr_t>{513, 514, 515, 514, 516, 517, 519, 520, 521}));
}

TEST_F(QtShell, ATrayWidgetThatGoesIsForgotten) {
  QSystemTrayIcon* icon = Add();
  {
    FakeTrayWidget first(icon);
    Send(first, QEvent::MouseButtonPress, Qt::LeftButton);
  }
  // Qt docks a new widget after the host came back; a release reaching it before any press
  // (the press went to the old one) belongs to no known icon.
  FakeTrayWidget second(icon);
  Send(second, QEvent::MouseButtonRelease, Qt::LeftButton);
  Send(second, QEvent::MouseButtonPress, Qt::RightButton);
  Send(second, QEvent::MouseButtonRelease, Qt::RightButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver->mouse_messages, (std::vector<std::intptr_t>{513, 516, 517}));
}

TEST_F(QtShell, NothingIsDeliveredForAnIconWithoutACallbackMessage) {
  QSystemTrayIcon* silent = Add(2, 2 | 4);  // icon and tip, no message
  QSystemTrayIcon* icon = Add(1);
  emit silent->activated(QSystemTrayIcon::Trigger);
  // Clicked after it: its messages arriving show that the earlier click was handled too.
  emit icon->activated(QSystemTrayIcon::Trigger);
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver->mouse_messages, (std::vector<std::intptr_t>{513, 514}));
  EXPECT_EQ(receiver->ids, (std::vector<std::uintptr_t>{1, 1}));
}

TEST_F(QtShell, NothingIsDeliveredToAWindowThatWentAway) {
  QSystemTrayIcon* icon = Add(1);
  emit icon->activated(QSystemTrayIcon::Trigger);
  receiver->Free();  // the window goes while the messages wait
  receiver = nullptr;
  // The only observable outcome is none: no message reaches the freed window, which the
  // sanitizer run would report as a use after free.
  QCoreApplication::processEvents();
}

// The same shell, its icons going to a StatusNotifierItem host; the program's right-button
// release answers `answer` (as the widget set's probe would) and is counted.
class QtShellOnDBusHost : public QtShell {
 protected:
  void SetUp() override {
    QtShell::SetUp();
    shell = std::make_unique<QtShellNotify>(
        ui, [](platform::NativeHandle) { return Solid(Qt::red); }, [] { return true; },
        [this](const std::function<void()>& release) {
          ++probes;
          release();
          return answer;
        });
  }

  TPopupMenu* answer = nullptr;
  int probes = 0;
  std::vector<std::string> chosen;
};

TEST_F(QtShellOnDBusHost, TheMenuOfARightButtonReleaseIsPublishedAndItsEntriesRunTheItems) {
  answer = ProgramMenu(form, chosen);
  QSystemTrayIcon* icon = Add();
  QMenu* published = shell->PublishedMenu(handle, 1);
  ASSERT_NE(published, nullptr);
  // Named before the icon is shown (hosts read it once), learnt once the program runs on.
  EXPECT_EQ(icon->contextMenu(), published);
  EXPECT_TRUE(published->isEmpty());
  EXPECT_EQ(probes, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(receiver->mouse_messages, (std::vector<std::intptr_t>{517}));
  EXPECT_EQ(Entries(published), (std::vector<std::string>{"ヘルプ(&H)", "-", "終了(&X)"}));
  EXPECT_TRUE(ui.popups.empty()) << "the probe's widget set shows nothing";

  // The host reports the choice inside Qt's handling of its request: the item runs later.
  Entry(published, "終了(&X)")->trigger();
  EXPECT_TRUE(chosen.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(chosen, (std::vector<std::string>{"終了(&X)"}));
  EXPECT_EQ(receiver->mouse_messages, (std::vector<std::intptr_t>{517})) << "no click reported";
}

TEST_F(QtShellOnDBusHost, ThePublishedMenuFollowsTheProgramsMenuAndForgetsWhatIsFreed) {
  answer = ProgramMenu(form, chosen);
  Add();
  QCoreApplication::processEvents();
  QMenu* published = shell->PublishedMenu(handle, 1);
  const QList<QAction*> before = published->actions();

  // Shown again unchanged: the entries stay (a change makes the host fetch the menu again).
  emit published->aboutToShow();
  EXPECT_EQ(published->actions(), before);
  answer->Items()[0]->SetCaption("ヘルプ(&H)...");
  emit published->aboutToShow();
  EXPECT_EQ(Entries(published), (std::vector<std::string>{"ヘルプ(&H)...", "-", "終了(&X)"}));
  EXPECT_EQ(probes, 1) << "a known menu is read again, not asked for again";

  // A chosen entry whose item is freed before it runs does nothing; the entry goes too.
  Entry(published, "ヘルプ(&H)...")->trigger();
  answer->Items()[0]->Free();
  QCoreApplication::processEvents();
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(Entries(published), (std::vector<std::string>{"-", "終了(&X)"}));

  // The menu freed: nothing is published; the next showing asks the program again.
  answer->Free();
  answer = nullptr;
  EXPECT_TRUE(published->isEmpty());
  emit published->aboutToShow();
  EXPECT_EQ(probes, 2);
  EXPECT_TRUE(published->isEmpty());
  answer = ProgramMenu(form, chosen);
  emit published->aboutToShow();
  EXPECT_EQ(Entries(published), (std::vector<std::string>{"ヘルプ(&H)", "-", "終了(&X)"}));
}

TEST_F(QtShellOnDBusHost, NothingIsLearntForAnIconThatWentOrAsksForNoMessages) {
  answer = ProgramMenu(form, chosen);
  Add(1);
  Add(2, 2 | 4);  // icon and tip, no message: the program cannot be asked
  EXPECT_TRUE(shell->Shell_NotifyIconA(platform::kNimDelete, NotifyBlock(handle, 1, 1, "")));
  QCoreApplication::processEvents();
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(shell->PublishedMenu(handle, 2)->isEmpty());
  // A choice that arrives after its icon was deleted.
  Add(3);
  QCoreApplication::processEvents();
  Entry(shell->PublishedMenu(handle, 3), "終了(&X)")->trigger();
  EXPECT_TRUE(shell->Shell_NotifyIconA(platform::kNimDelete, NotifyBlock(handle, 3, 1, "")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(QtShell, AnXEmbedIconPublishesNoMenuAndTheProgramIsNotAsked) {
  int probes = 0;
  shell = std::make_unique<QtShellNotify>(
      ui, [](platform::NativeHandle) { return Solid(Qt::red); }, [] { return false; },
      [&](const std::function<void()>& release) {
        ++probes;
        release();
        return nullptr;
      });
  QSystemTrayIcon* icon = Add();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell->PublishedMenu(handle, 1), nullptr);
  EXPECT_EQ(icon->contextMenu(), nullptr) << "Qt would pop it up beside the program's own";
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(receiver->mouse_messages.empty());
}

TEST_F(QtShell, AnExceptionFromTheWindowGoesToTheErrorReport) {
  receiver->throw_on_message = true;
  emit Add()->activated(QSystemTrayIcon::MiddleClick);
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver->mouse_messages, (std::vector<std::intptr_t>{519, 520}));
  ASSERT_EQ(ui.error_boxes.size(), 2u);
  EXPECT_EQ(ui.error_boxes[0].caption, "Varnok");
  EXPECT_EQ(ui.error_boxes[0].text, "handler failed.");
}

// The program's own pieces end to end, without a tray host: the tray unit on the real Qt
// widget set, desktop and notification area.
class QtTrayUnit : public testing::Test {
 protected:
  void SetUp() override {
    QuietOffscreenTrayNotice();
    services.emplace(nullptr);
    TaskTrayMiniInitialize();
    app = std::make_unique<TApplication>();
    app->SetTitle("Varnok");
  }
  void TearDown() override {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TaskTrayMiniFinalize();
    services.reset();
  }

  std::optional<platform::SystemServices> services;
  std::unique_ptr<TApplication> app;
};

TEST_F(QtTrayUnit, AClickOnTheIconReachesOnMouseUpAndTheIconFollowsSetIcon) {
  auto* form = new TForm(app.get());
  auto* tray = new TTaskTrayMini(form);
  std::vector<std::string> events;
  tray->OnMouseUp = [&](TObject* sender, TMouseButton button, TShiftState shift, int, int) {
    events.push_back((sender == tray ? "tray " : "? ") + std::to_string(button) + " " +
                     std::to_string(shift.Bits()));
  };
  auto red = std::make_unique<TIcon>();
  red->Assign(platform::ArgbImage{16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000u)});
  tray->SetIcon(0, red.get(), "Varnok");
  red.reset();  // the refresh frees its icon right away

  auto* qt_shell = dynamic_cast<QtShellNotify*>(&services->shell());
  ASSERT_NE(qt_shell, nullptr);
  const auto window = static_cast<std::uint32_t>(CallbackWindow->Handle());
  QSystemTrayIcon* icon = qt_shell->FindTrayIcon(window, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Varnok"));
  EXPECT_EQ(MiddleOf(icon->icon()), QColor(Qt::red));

  emit icon->activated(QSystemTrayIcon::Trigger);
  QCoreApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"tray 0 8"}));

  auto lime = std::make_unique<TIcon>();
  lime->Assign(platform::ArgbImage{16, 16, std::vector<std::uint32_t>(256, 0xFF00FF00u)});
  tray->SetIcon(1, lime.get(), "38\x81\x8E");
  EXPECT_EQ(icon->toolTip(), QStringLiteral("38℃"));
  EXPECT_EQ(MiddleOf(icon->icon()), QColor(Qt::green));

  form->SetFormStyle(fsStayOnTop);  // the icon stays with the same window
  tray->SetIcon(2, lime.get(), "Varnok");
  EXPECT_EQ(qt_shell->FindTrayIcon(window, 1), nullptr);
}

// The tray unit on the real widget set, its icon going to a StatusNotifierItem host: the menu
// it pops up on a right click is published without being shown, and a choice runs the item.
TEST_F(QtTrayUnit, OnAStatusNotifierHostTheTraysMenuIsPublishedWithoutShowingIt) {
  auto* set = platform::qt::QtWidgetSet::From(services->widget_set());
  ASSERT_NE(set, nullptr);
  QtShellNotify shell(
      services->widget_set(), [set](platform::NativeHandle h) { return set->FindIcon(h); },
      [] { return true; },
      [set](const std::function<void()>& release) { return set->ProbePopupMenu(release); });
  platform::Services on_host = platform::CurrentServices();
  on_host.shell = &shell;
  platform::ServicesScope scope(on_host);

  auto* form = new TForm(app.get());
  std::vector<std::string> chosen;
  auto* tray = new TTaskTrayMini(form);
  tray->SetPopupMenuR(ProgramMenu(form, chosen));
  auto red = std::make_unique<TIcon>();
  red->Assign(platform::ArgbImage{16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000u)});
  tray->SetIcon(0, red.get(), "Varnok");
  // Were the menu popped up for real, this would not return (an offscreen menu waits for the
  // user).
  QCoreApplication::processEvents();
  const auto window = static_cast<std::uint32_t>(CallbackWindow->Handle());
  QMenu* published = shell.PublishedMenu(window, 1);
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(Entries(published), (std::vector<std::string>{"ヘルプ(&H)", "-", "終了(&X)"}));

  Entry(published, "終了(&X)")->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(chosen, (std::vector<std::string>{"終了(&X)"}));
  tray->SetIcon(2, red.get(), "");
}

// The widget set's probe: menus are noted, not shown; nothing comes forward meanwhile.
TEST_F(QtTrayUnit, AProbeAnswersTheLastMenuAskedForThatStillExists) {
  auto* set = platform::qt::QtWidgetSet::From(services->widget_set());
  ASSERT_NE(set, nullptr);
  auto* form = new TForm(app.get());
  std::vector<std::string> chosen;
  TPopupMenu* first = ProgramMenu(form, chosen);
  TPopupMenu* second = ProgramMenu(form, chosen);
  form->Show();
  platform::IDesktop& desktop = *platform::CurrentServices().desktop;
  EXPECT_EQ(set->ProbePopupMenu([] {}), nullptr);
  EXPECT_EQ(set->ProbePopupMenu([&] {
    EXPECT_TRUE(set->Probing());
    EXPECT_FALSE(desktop.SetForegroundWindow(form->Handle())) << "nothing comes forward";
    first->Popup(1, 1);
    second->Popup(2, 2);
  }),
            second);
  EXPECT_FALSE(set->Probing());
  EXPECT_TRUE(desktop.SetForegroundWindow(form->Handle()));
  EXPECT_EQ(set->ProbePopupMenu([&] {
    first->Popup(1, 1);
    second->Popup(2, 2);
    second->Free();
  }),
            first);
  EXPECT_TRUE(chosen.empty());
}

TEST(QtShellFactory, NeedsTheQtWidgetSet) {
  fakes::HeadlessWidgetSet headless;
  EXPECT_THROW(platform::CreateSystemShellNotify(headless), Exception);
}

}  // namespace
