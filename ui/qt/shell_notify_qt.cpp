// The notification area on Linux through Qt's system tray (XEmbed hosts and StatusNotifierItem
// hosts alike), speaking the Windows shell's language towards the program.
//
// Mouse actions become the callback message of the icon's block (1125), sent to the control
// whose handle the block names, with wParam = uID and lParam = the Windows mouse message:
//   - XEmbed hosts (Qt docks a widget of its own into the host): the widget's raw button
//     events, seen through an event filter, map one to one:
//       press -> 513 / 516 / 519, release -> 514 / 517 / 520, double click -> 515 / 518 / 521
//     for the left / right / middle button (a double click arrives instead of the second
//     press, exactly as on Windows: down, up, double click, up).
//   - StatusNotifierItem hosts over D-Bus report whole clicks, on release, which Qt hands on
//     as QSystemTrayIcon::activated:
//       Activate (left click) -> Trigger -> 513 then 514
//       SecondaryActivate (middle click) -> MiddleClick -> 519 then 520
//       ContextMenu -> Context -> 516 then 517
//     (and DoubleClick -> 515, which these hosts never send: a double click is two Activates).
//     A right click is not reported at all by most such hosts (xfce4-panel, lxqt-panel): they
//     draw the item's menu themselves, from a description the program publishes over D-Bus
//     beforehand, and show their own panel menu when there is none. So for such a host each
//     icon publishes a menu: the one the program pops up on a right-button release, learnt by
//     letting the program handle a release while the widget set only notes the menu it asks
//     for (nothing is shown, no window comes forward), once the icon is added and again
//     whenever the host is about to show a menu whose source has gone. A chosen entry runs the
//     program's menu item, as a choice in its own popup menu would.
// Deliveries are queued, as the Windows shell posts its notifications: the program's handlers
// (menus, nested loops, deleting the icon) never run inside Qt's own handling of the click.
//
// A tray host that goes away and comes back needs nothing from us: Qt watches the host's
// selection (XEmbed) or the watcher's name (D-Bus) and shows every visible icon again. But Qt
// chooses the kind of host once, at its first icon, so icons added before any host ran are
// made only when one comes (TrayHostWatch).
#include "ui/qt/shell_notify_qt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMouseEvent>
#include <QString>
#include <vector>

#include "os/codepage.h"
#include "ui/qt/desktop_notifications_qt.h"
#include "ui/qt/qt_canvas.h"
#include "ui/qt/qt_widgetset.h"
#include "ui/qt/tray_host_watch.h"
#include "ui/system.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace platform::qt {
namespace {

// The object name Qt gives the widget it docks into an XEmbed tray host.
constexpr char kXEmbedTrayWidget[] = "QSystemTrayIconSys";

QString TipOf(const NotifyIconBlock& block) {
  return Text(Cp932ToUtf8(GetNotifyTip(block)));
}

// The Windows mouse message of a raw button event; 0 for other buttons and events.
std::uint32_t RawMessage(QEvent::Type type, Qt::MouseButton button) {
  std::uint32_t down = 0;
  switch (button) {
    case Qt::LeftButton:
      down = kWmLButtonDown;
      break;
    case Qt::RightButton:
      down = kWmRButtonDown;
      break;
    case Qt::MiddleButton:
      down = kWmMButtonDown;
      break;
    default:
      return 0;
  }
  switch (type) {
    case QEvent::MouseButtonPress:
      return down;
    case QEvent::MouseButtonRelease:
      return down + 1;
    case QEvent::MouseButtonDblClick:
      return down + 2;
    default:
      return 0;
  }
}

// Qt's own test, which it makes once per process when it makes its first tray icon: a
// StatusNotifierItem watcher on the session bus, with a host registered. Asked right after
// each icon is made, it gets Qt's answer (unless a host came or went in between).
bool QtUsesStatusNotifierHost() {
  static const bool answer = [] {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(watcher)) {
      return false;
    }
    QDBusInterface proxy(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return proxy.property("IsStatusNotifierHostRegistered").toBool();
  }();
  return answer;
}

std::vector<std::uint32_t> ActivationMessages(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return {kWmLButtonDown, kWmLButtonUp};
    case QSystemTrayIcon::Context:
      return {kWmRButtonDown, kWmRButtonUp};
    case QSystemTrayIcon::MiddleClick:
      return {kWmMButtonDown, kWmMButtonUp};
    case QSystemTrayIcon::DoubleClick:
      return {kWmLButtonDblClk};
    default:
      return {};
  }
}

}  // namespace

QtShellNotify::QtShellNotify(IWidgetSet& windows, IconLookup icons, HostQuery dbus_host,
                             MenuProbe probe)
    : windows_(windows),
      icons_(std::move(icons)),
      dbus_host_(std::move(dbus_host)),
      probe_(std::move(probe)),
      // Told when a published menu or one of its items is freed.
      watch_(std::make_unique<FreeWatch>([this](const TComponent* gone) { Forget(gone); })) {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);
  QObject::connect(&TrayHostWatch::Get(), &TrayHostWatch::Changed, this,
                   &QtShellNotify::MakeWaitingIcons);
}

QtShellNotify::~QtShellNotify() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(this);
  // The icons go first, while the map of their tray widgets is still there to be told.
  shown_.clear();
  tray_widgets_.clear();
  watch_.reset();
}

bool QtShellNotify::Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) {
  const Key key{GetNotifyField(block, NotifyField::kHWnd),
                GetNotifyField(block, NotifyField::kUId)};
  auto it = shown_.find(key);
  switch (message) {
    case kNimAdd: {
      if (it != shown_.end())
        return false;
      Shown& shown = shown_[key];
      Apply(shown, block);
      if (TrayHostWatch::Get().ReadyForFirstIcon())
        MakeIcon(key, shown);
      return true;
    }
    case kNimModify:
      if (it == shown_.end())
        return false;
      Apply(it->second, block);
      return true;
    case kNimDelete:
      if (it == shown_.end())
        return false;
      shown_.erase(it);
      return true;
    default:
      return false;
  }
}

QSystemTrayIcon* QtShellNotify::FindTrayIcon(std::uint32_t window, std::uint32_t id) const {
  auto it = shown_.find({window, id});
  return it == shown_.end() ? nullptr : it->second.icon.get();
}

QMenu* QtShellNotify::PublishedMenu(std::uint32_t window, std::uint32_t id) const {
  auto it = shown_.find({window, id});
  return it == shown_.end() ? nullptr : it->second.menu.get();
}

void QtShellNotify::Apply(Shown& shown, const NotifyIconBlock& block) {
  const std::uint32_t flags = GetNotifyField(block, NotifyField::kUFlags);
  if (flags & kNifMessage)
    shown.callback_message = GetNotifyField(block, NotifyField::kUCallbackMessage);
  // The widget set's icon is copied now; the caller may free its icon right after the call.
  if (flags & kNifIcon) {
    shown.picture = icons_(GetNotifyField(block, NotifyField::kHIcon));
    // The same picture again (most refreshes): setting it would only make the host redraw.
    if (shown.icon != nullptr &&
        (shown.picture.isNull() || shown.picture.cacheKey() != shown.icon->icon().cacheKey()))
      shown.icon->setIcon(shown.picture);
  }
  if (flags & kNifTip) {
    shown.tip = TipOf(block);
    if (shown.icon != nullptr)
      shown.icon->setToolTip(shown.tip);
  }
}

void QtShellNotify::MakeIcon(Key key, Shown& shown) {
  shown.icon = std::make_unique<QSystemTrayIcon>();
  QObject::connect(
      shown.icon.get(), &QSystemTrayIcon::activated, this,
      [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
  if (!shown.picture.isNull())
    shown.icon->setIcon(shown.picture);
  shown.icon->setToolTip(shown.tip);
  // Asked now, just after Qt chose the icon's kind of host. An XEmbed icon gets no menu:
  // Qt would pop it up by itself on a right press, beside the program's own.
  const bool dbus = dbus_host_ && dbus_host_();
  TrayHostWatch::Get().Choose(dbus ? TrayKind::kStatusNotifier : TrayKind::kXEmbed);
  if (dbus) {
    shown.menu = std::make_unique<QMenu>();
    QObject::connect(shown.menu.get(), &QMenu::aboutToShow, this,
                     [this, key] { MenuAboutToShow(key); });
    // Set before the icon is shown: hosts read where the menu is once, when it registers.
    shown.icon->setContextMenu(shown.menu.get());
    QMetaObject::invokeMethod(
        this, [this, key] { LearnMenu(key); }, Qt::QueuedConnection);
  }
  // Shown also when its host has gone meanwhile: Qt shows it again when one comes back.
  shown.icon->show();
}

void QtShellNotify::MakeWaitingIcons() {
  if (!TrayHostWatch::Get().ReadyForFirstIcon())
    return;
  for (auto& [key, shown] : shown_) {
    if (shown.icon == nullptr)
      MakeIcon(key, shown);
  }
}

bool QtShellNotify::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return false;
  }
  if (!watched->isWidgetType() || watched->objectName() != QLatin1String(kXEmbedTrayWidget)) {
    return false;
  }
  pending_press_ = {};
  const std::uint32_t mouse_message =
      RawMessage(type, static_cast<const QMouseEvent*>(event)->button());
  if (mouse_message == 0)
    return false;
  if (type == QEvent::MouseButtonPress) {
    // Qt answers the press by emitting activated() on the widget's icon; Activated takes it
    // from there, learning which icon the widget belongs to.
    pending_press_ = {watched, mouse_message};
    return false;
  }
  auto it = tray_widgets_.find(watched);
  if (it == tray_widgets_.end())
    return false;
  Deliver(it->second, mouse_message);
  // Qt would report the double click once more as activated(DoubleClick).
  return type == QEvent::MouseButtonDblClick;
}

void QtShellNotify::Activated(Key key, QSystemTrayIcon::ActivationReason reason) {
  if (pending_press_.widget != nullptr) {
    const Press press = std::exchange(pending_press_, Press{});
    if (tray_widgets_.find(press.widget) == tray_widgets_.end()) {
      QObject::connect(press.widget, &QObject::destroyed, this,
                       [this](QObject* widget) { tray_widgets_.erase(widget); });
    }
    tray_widgets_[press.widget] = key;
    Deliver(key, press.mouse_message);
    return;
  }
  for (std::uint32_t mouse_message : ActivationMessages(reason))
    Deliver(key, mouse_message);
}

void QtShellNotify::Deliver(Key key, std::uint32_t mouse_message) {
  auto it = shown_.find(key);
  if (it == shown_.end() || it->second.callback_message == 0)
    return;
  const std::uint32_t callback = it->second.callback_message;
  QMetaObject::invokeMethod(
      this,
      [this, key, callback, mouse_message] {
        // Looked up now: the window may have gone while the message waited.
        TWinControl* control = windows_.FindControl(key.first);
        if (control == nullptr)
          return;
        GuardEvent(control, [&] { control->Perform(callback, key.second, mouse_message); });
      },
      Qt::QueuedConnection);
}

bool QtShellNotify::Shell_NotifyInfoA(std::uint32_t message, const NotifyInfoBlock& block) {
  if (message != kNimModify ||
      (GetNotifyInfoField(block, NotifyInfoField::kUFlags) & kNifInfo) == 0)
    return false;
  if (notifications_ == nullptr) {
    notifications_ = std::make_unique<DesktopNotifications>(
        [this](std::uint32_t window, std::uint32_t id, std::uint32_t callback) {
          // Queued, as every delivery: the daemon's signal is not the place to run handlers.
          QMetaObject::invokeMethod(
              this,
              [this, window, id, callback] {
                TWinControl* control = windows_.FindControl(window);
                if (control == nullptr || callback == 0)
                  return;
                GuardEvent(control, [&] { control->Perform(callback, id, kNinBalloonUserClick); });
              },
              Qt::QueuedConnection);
        });
  }
  return notifications_->Show(block);
}

void QtShellNotify::LearnMenu(Key key) {
  auto it = shown_.find(key);
  if (it == shown_.end() || it->second.menu == nullptr || it->second.callback_message == 0 ||
      !probe_) {
    return;
  }
  TWinControl* control = windows_.FindControl(key.first);
  if (control == nullptr)
    return;
  const std::uint32_t callback = it->second.callback_message;
  TPopupMenu* source = probe_(
      [&] { GuardEvent(control, [&] { control->Perform(callback, key.second, kWmRButtonUp); }); });
  // The program may have deleted the icon, or freed the menu, while it ran.
  if (shown_.count(key) != 0)
    Publish(key, source);
}

void QtShellNotify::MenuAboutToShow(Key key) {
  auto it = shown_.find(key);
  if (it == shown_.end())
    return;
  // The menu's own items may have changed; a menu that went away is learnt again.
  if (it->second.source != nullptr)
    Publish(key, it->second.source);
  else
    LearnMenu(key);
}

void QtShellNotify::Publish(Key key, TPopupMenu* source) {
  Shown& shown = shown_.at(key);
  std::vector<const TMenuItem*> wanted;
  if (source != nullptr)
    wanted.assign(source->Items().begin(), source->Items().end());
  // Unchanged entries are left alone: every change makes the host fetch the menu again.
  const QList<QAction*> actions = shown.menu->actions();
  bool same = source == shown.source && actions.size() == static_cast<qsizetype>(wanted.size());
  for (qsizetype i = 0; same && i < actions.size(); ++i) {
    const TMenuItem* item = wanted[static_cast<std::size_t>(i)];
    same = actions[i]->isSeparator() == item->IsLine() &&
           (item->IsLine() || actions[i]->text() == Text(item->Caption()));
  }
  if (same)
    return;
  shown.menu->clear();
  shown.items.clear();
  shown.source = source;
  if (source == nullptr)
    return;
  watch_->Watch(source);
  for (TMenuItem* item : source->Items()) {
    if (item->IsLine()) {
      shown.menu->addSeparator();
      continue;
    }
    // "&" marks the access key for Qt as it does for the component.
    QAction* action = shown.menu->addAction(Text(item->Caption()));
    watch_->Watch(item);
    shown.items.emplace_back(action, item);
    QObject::connect(action, &QAction::triggered, this, [this, key, action] {
      // Run later, outside Qt's handling of the host's request, as a posted command would.
      QMetaObject::invokeMethod(
          this, [this, key, action] { Choose(key, action); }, Qt::QueuedConnection);
    });
  }
}

void QtShellNotify::Choose(Key key, const QAction* action) {
  auto it = shown_.find(key);
  if (it == shown_.end())
    return;
  for (const auto& [published, item] : it->second.items) {
    if (published == action) {
      GuardEvent(item, [item = item] { item->Click(); });
      return;
    }
  }
}

void QtShellNotify::Forget(const TComponent* component) {
  for (auto& [key, shown] : shown_) {
    if (shown.menu == nullptr)
      continue;
    if (shown.source == component) {
      shown.menu->clear();
      shown.items.clear();
      shown.source = nullptr;
      continue;
    }
    std::erase_if(shown.items, [component](const auto& entry) {
      if (entry.second != component)
        return false;
      delete entry.first;
      return true;
    });
  }
}

}  // namespace platform::qt

namespace platform {

std::unique_ptr<IShellNotify> CreateSystemShellNotify(IWidgetSet& widget_set) {
  qt::QtWidgetSet* set = qt::QtWidgetSet::From(widget_set);
  if (set == nullptr)
    throw Exception("The notification area needs the Qt widget set");
  return std::make_unique<qt::QtShellNotify>(
      widget_set, [set](NativeHandle handle) { return set->FindIcon(handle); },
      qt::QtUsesStatusNotifierHost,
      [set](const std::function<void()>& release) { return set->ProbePopupMenu(release); });
}

}  // namespace platform
