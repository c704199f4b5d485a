/*
 * Sends a block's title and text to the desktop's notification daemon over D-Bus and leads a click
 * back to the icon concerned. Show hands off the call and returns; the daemon's reply later brings
 * the id under which shown_ keeps the window, icon id and callback message. ActionInvoked looks
 * that entry up for the click handler, and NotificationClosed drops it.
 */
#include "ui/qt/desktop_notifications_qt.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "os/codepage.h"

namespace platform::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a daemon invokes when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");

QString FromCp932(std::string_view text) {
  return QString::fromStdString(Cp932ToUtf8(text));
}

}  // namespace

DesktopNotifications::DesktopNotifications(Clicked clicked, QDBusConnection bus)
    : bus_(std::move(bus)), clicked_(std::move(clicked)) {}

DesktopNotifications::~DesktopNotifications() {
  if (listening_) {
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(ActionInvoked(uint, QString)));
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(NotificationClosed(uint, uint)));
  }
}

bool DesktopNotifications::Show(const NotifyInfoBlock& block) {
  if (!bus_.isConnected())
    return false;
  // Listened to from the first notification on: a program that never warns keeps its bus
  // connection free of the daemon's broadcasts.
  if (!listening_) {
    listening_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                              SLOT(ActionInvoked(uint, QString))) &&
                 bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                              this, SLOT(NotificationClosed(uint, uint)));
  }
  // Copied out of the block now, because the reply arrives after Show has returned and the
  // caller's block may be gone.
  const Target target{GetNotifyInfoField(block, NotifyInfoField::kHWnd),
                      GetNotifyInfoField(block, NotifyInfoField::kUId),
                      GetNotifyInfoField(block, NotifyInfoField::kUCallbackMessage)};
  QVariantMap hints;
  // The hint has to travel as a D-Bus byte, hence uchar; an int would go out as a 32-bit integer.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));  // normal
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // "表示": the label some daemons show for the click action.
  const QStringList actions{kDefaultAction, QString::fromUtf8("\xE8\xA1\xA8\xE7\xA4\xBA")};
  // The 0 asks for a new notification rather than replacing an earlier one; -1 leaves the display
  // time to the daemon.
  call << QStringLiteral("Varnok") << uint{0} << QStringLiteral("dialog-warning")
       << FromCp932(GetNotifyInfoTitle(block)) << FromCp932(GetNotifyInfoText(block)) << actions
       << hints << int{-1};
  // Asynchronous: a daemon that is slow to start must not hold up the refresh.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [this, target](QDBusPendingCallWatcher* finished) {
                     const QDBusPendingReply<uint> reply = *finished;
                     // An error reply carries no id to file the target under.
                     if (!reply.isError())
                       shown_[reply.value()] = target;
                     finished->deleteLater();
                   });
  return true;
}

void DesktopNotifications::ActionInvoked(uint id, const QString& action) {
  // An id that is not in shown_, such as one of another program's notification, is ignored.
  auto it = shown_.find(id);
  if (it == shown_.end() || action != kDefaultAction)
    return;
  // A copy, so the values hold even if the entry is erased while the click handler runs.
  const Target target = it->second;
  if (clicked_)
    clicked_(target.window, target.id, target.callback);
}

void DesktopNotifications::NotificationClosed(uint id, uint) {
  // Erasing an unknown id does nothing.
  shown_.erase(id);
}

}  // namespace platform::qt
