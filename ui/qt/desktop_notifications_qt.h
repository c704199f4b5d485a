// Balloon notifications on Linux: org.freedesktop.Notifications on the session bus, which every
// desktop's notification daemon serves, with or without a tray host. A click on a notification
// (its "default" action) is reported back, so the shell can send the icon's callback message
// with kNinBalloonUserClick, as the Windows shell does for a click on a balloon.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "formats/notify_block.h"

namespace platform::qt {

class DesktopNotifications final : public QObject {
  Q_OBJECT

 public:
  /// Told, on the user-interface thread, that the notification shown for the block's (hWnd,
  /// uID) was clicked; `callback` is the block's callback message.
  using Clicked =
      std::function<void(std::uint32_t window, std::uint32_t id, std::uint32_t callback)>;

  explicit DesktopNotifications(Clicked clicked,
                                QDBusConnection bus = QDBusConnection::sessionBus());
  ~DesktopNotifications() override;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  /// Sends the block's title and text as one notification with a warning icon; the call does
  /// not wait for the daemon. False when there is no session bus to send it on.
  bool Show(const NotifyInfoBlock& block);

  /// The daemon's ids of the notifications that are still shown, for tests.
  std::size_t ShownCount() const { return shown_.size(); }

 private slots:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  struct Target {
    std::uint32_t window = 0;
    std::uint32_t id = 0;
    std::uint32_t callback = 0;
  };

  QDBusConnection bus_;
  Clicked clicked_;
  bool listening_ = false;
  std::map<uint, Target> shown_;  // by the daemon's id
};

}  // namespace platform::qt
