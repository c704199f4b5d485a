// The notification area on Linux: one QSystemTrayIcon per icon block (hWnd, uID), whose mouse
// actions reach the control of hWnd as the shell's callback message, as on Windows.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "os/shell_notify.h"
#include "ui/qt/qt_free_watch.h"
#include "vcl/widgetset.h"

class TComponent;
class TMenuItem;

namespace platform::qt {

class DesktopNotifications;

class QtShellNotify final : public QObject, public IShellNotify {
 public:
  /// The picture behind an icon handle of the widget set (copied at the time of each call).
  using IconLookup = std::function<QIcon(NativeHandle)>;
  /// Whether the icon just made goes to a StatusNotifierItem host over D-Bus (which draws the
  /// icon's menu itself) rather than into an XEmbed tray.
  using HostQuery = std::function<bool()>;
  /// Runs `release`, the program's handling of a right-button release on an icon, so that
  /// nothing is shown and no window comes forward; answers the popup menu the program asked
  /// to show, or null.
  using MenuProbe = std::function<TPopupMenu*(const std::function<void()>& release)>;

  /// `windows` resolves a block's hWnd to its control when a mouse action is delivered.
  /// Without `dbus_host` every icon is taken for an XEmbed one; without `probe` no menu is
  /// published.
  QtShellNotify(IWidgetSet& windows, IconLookup icons, HostQuery dbus_host = {},
                MenuProbe probe = {});
  ~QtShellNotify() override;
  QtShellNotify(const QtShellNotify&) = delete;
  QtShellNotify& operator=(const QtShellNotify&) = delete;

  /// Add fails for an icon that exists, modify and delete for one that does not.
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) override;
  /// A balloon (kNimModify with kNifInfo) becomes a desktop notification on the session bus;
  /// a click on it reaches the block's window as its callback message with
  /// kNinBalloonUserClick.
  bool Shell_NotifyInfoA(std::uint32_t message, const NotifyInfoBlock& block) override;

  /// The tray icon shown for (hWnd, uID), or null.
  QSystemTrayIcon* FindTrayIcon(std::uint32_t window, std::uint32_t id) const;
  /// The menu published to the D-Bus host for (hWnd, uID); null for an XEmbed icon.
  QMenu* PublishedMenu(std::uint32_t window, std::uint32_t id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Key = std::pair<std::uint32_t, std::uint32_t>;  // (hWnd, uID)
  struct Shown {
    // The menu before the icon, so that the icon, which refers to it, goes first.
    std::unique_ptr<QMenu> menu;            // published to a D-Bus host; null for XEmbed
    std::unique_ptr<QSystemTrayIcon> icon;  // null until a tray host is there
    QIcon picture;                          // what the icon shows, kept for a late icon
    QString tip;
    std::uint32_t callback_message = 0;                  // 0: the block asked for no notifications
    TPopupMenu* source = nullptr;                        // the program's menu that `menu` shows
    std::vector<std::pair<QAction*, TMenuItem*>> items;  // a freed item's entry is gone
  };
  struct Press {
    QObject* widget = nullptr;
    std::uint32_t mouse_message = 0;
  };

  void Apply(Shown& shown, const NotifyIconBlock& block);
  // Icons are made once a tray host is there, so that Qt chooses the host's kind.
  void MakeIcon(Key key, Shown& shown);
  void MakeWaitingIcons();
  void Activated(Key key, QSystemTrayIcon::ActivationReason reason);
  void Deliver(Key key, std::uint32_t mouse_message);
  // The published menu: learnt from the program, kept in step with the menu's items, and
  // forgotten with the components it names.
  void LearnMenu(Key key);
  void MenuAboutToShow(Key key);
  void Publish(Key key, TPopupMenu* source);
  void Choose(Key key, const QAction* action);
  void Forget(const TComponent* component);

  IWidgetSet& windows_;
  IconLookup icons_;
  HostQuery dbus_host_;
  MenuProbe probe_;
  std::unique_ptr<FreeWatch> watch_;
  std::unique_ptr<DesktopNotifications> notifications_;  // made with the first balloon
  std::map<Key, Shown> shown_;
  // Qt's XEmbed tray widgets seen so far, each with the icon it shows.
  std::map<QObject*, Key> tray_widgets_;
  // A press on a tray widget whose icon is not known yet: Qt names it by emitting activated()
  // on that icon while the press is handled.
  Press pending_press_;
};

}  // namespace platform::qt
