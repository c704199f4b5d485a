// The notification area on Linux: one QSystemTrayIcon per icon block (hWnd, uID), whose mouse
// actions reach the control of hWnd as the shell's callback message, as on Windows.
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "os/shell_notify.h"
#include "os/widgetset.h"

namespace platform::qt {

class QtShellNotify final : public QObject, public IShellNotify {
 public:
  /// The picture behind an icon handle of the widget set (copied at the time of each call).
  using IconLookup = std::function<QIcon(NativeHandle)>;

  /// `windows` resolves a block's hWnd to its control when a mouse action is delivered.
  QtShellNotify(IWidgetSet& windows, IconLookup icons);
  ~QtShellNotify() override;
  QtShellNotify(const QtShellNotify&) = delete;
  QtShellNotify& operator=(const QtShellNotify&) = delete;

  /// Add fails for an icon that exists, modify and delete for one that does not.
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) override;

  /// The tray icon shown for (hWnd, uID), or null.
  QSystemTrayIcon* FindTrayIcon(std::uint32_t window, std::uint32_t id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Key = std::pair<std::uint32_t, std::uint32_t>;  // (hWnd, uID)
  struct Shown {
    std::unique_ptr<QSystemTrayIcon> icon;
    std::uint32_t callback_message = 0;  // 0: the block asked for no notifications
  };
  struct Press {
    QObject* widget = nullptr;
    std::uint32_t mouse_message = 0;
  };

  void Apply(Shown& shown, const NotifyIconBlock& block);
  void Activated(Key key, QSystemTrayIcon::ActivationReason reason);
  void Deliver(Key key, std::uint32_t mouse_message);

  IWidgetSet& windows_;
  IconLookup icons_;
  std::map<Key, Shown> shown_;
  // Qt's XEmbed tray widgets seen so far, each with the icon it shows.
  std::map<QObject*, Key> tray_widgets_;
  // A press on a tray widget whose icon is not known yet: Qt names it by emitting activated()
  // on that icon while the press is handled.
  Press pending_press_;
};

}  // namespace platform::qt
