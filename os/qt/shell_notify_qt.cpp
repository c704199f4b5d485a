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
//   - Hosts that report whole clicks only (StatusNotifierItem over D-Bus), through
//     QSystemTrayIcon::activated:
//       Trigger -> 513 then 514, Context -> 516 then 517, MiddleClick -> 519 then 520,
//       DoubleClick -> 515.
// Deliveries are queued, as the Windows shell posts its notifications: the program's handlers
// (menus, nested loops, deleting the icon) never run inside Qt's own handling of the click.
//
// A tray host that goes away and comes back needs nothing from us: Qt watches the host's
// selection and docks every visible icon again, and it docks icons shown before any host ran.
#include "os/qt/shell_notify_qt.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>
#include <vector>

#include "os/codepage.h"
#include "os/qt/qt_widgetset.h"
#include "os/system.h"
#include "vcl/Forms.h"

namespace platform::qt {
namespace {

// The object name Qt gives the widget it docks into an XEmbed tray host.
constexpr char kXEmbedTrayWidget[] = "QSystemTrayIconSys";

QString TipOf(const NotifyIconBlock& block) {
  return QString::fromStdString(Cp932ToUtf8(GetNotifyTip(block)));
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

QtShellNotify::QtShellNotify(IWidgetSet& windows, IconLookup icons)
    : windows_(windows), icons_(std::move(icons)) {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);
}

QtShellNotify::~QtShellNotify() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(this);
  // The icons go first, while the map of their tray widgets is still there to be told.
  shown_.clear();
  tray_widgets_.clear();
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
      shown.icon = std::make_unique<QSystemTrayIcon>();
      QObject::connect(
          shown.icon.get(), &QSystemTrayIcon::activated, this,
          [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
      Apply(shown, block);
      // Shown also when no tray host runs yet: Qt docks it as soon as one appears.
      shown.icon->show();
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

void QtShellNotify::Apply(Shown& shown, const NotifyIconBlock& block) {
  const std::uint32_t flags = GetNotifyField(block, NotifyField::kUFlags);
  if (flags & kNifMessage)
    shown.callback_message = GetNotifyField(block, NotifyField::kUCallbackMessage);
  // The widget set's icon is copied now; the caller may free its icon right after the call.
  if (flags & kNifIcon)
    shown.icon->setIcon(icons_(GetNotifyField(block, NotifyField::kHIcon)));
  if (flags & kNifTip)
    shown.icon->setToolTip(TipOf(block));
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

}  // namespace platform::qt

namespace platform {

std::unique_ptr<IShellNotify> CreateSystemShellNotify(IWidgetSet& widget_set) {
  qt::QtWidgetSet* set = qt::QtWidgetSet::From(widget_set);
  if (set == nullptr)
    throw Exception("The notification area needs the Qt widget set");
  return std::make_unique<qt::QtShellNotify>(
      widget_set, [set](NativeHandle handle) { return set->FindIcon(handle); });
}

}  // namespace platform
