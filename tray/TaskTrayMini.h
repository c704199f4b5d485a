// Notification-area icon component and the hidden window that receives the shell's
// notifications for every such icon of the process.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/shell_notify.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

class TTaskTrayMini;

inline constexpr std::uint32_t TrayCallbackMessage = platform::kTrayCallbackMessage;
static_assert(TrayCallbackMessage == WM_USER_BASE + 101);

class TMyCallback : public TWinControl {
 public:
  explicit TMyCallback(TComponent* AOwner);
  ~TMyCallback() override;
  TTaskTrayMini* CurrentTray = nullptr;
  void WMTrayNotify(TMessage& Message);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  // Where the cursor was when it could last be read; stands in when it cannot be.
  TPoint last_cursor_;
};

class TTaskTrayMini : public TComponent {
 public:
  explicit TTaskTrayMini(TComponent* AOwner);
  ~TTaskTrayMini() override;

  TMouseEvent OnMouseUp;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMMouseUp;
  TMouseEvent OnMMouseDown;
  /// A click on a balloon shown by ShowBalloon.
  TNotifyEvent OnBalloonClick;

  int IconID() const { return icon_id_; }
  TPopupMenu* PopupMenuR() const { return popup_menu_r_; }
  void SetPopupMenuR(TPopupMenu* Value);
  bool EnableMouseUp() const { return enable_mouse_up_; }
  void SetEnableMouseUp(bool v) { enable_mouse_up_ = v; }
  bool EnableMouseDown() const { return enable_mouse_down_; }
  void SetEnableMouseDown(bool v) { enable_mouse_down_ = v; }
  bool EnableMMouseUp() const { return enable_m_mouse_up_; }
  void SetEnableMMouseUp(bool v) { enable_m_mouse_up_ = v; }
  bool EnableMMouseDown() const { return enable_m_mouse_down_; }
  void SetEnableMMouseDown(bool v) { enable_m_mouse_down_ = v; }

  /// Mode 0 adds, 1 modifies, 2 deletes the icon; any other mode only refills the block.
  /// Tip is narrow text in code page 932 (its bytes are what the block carries).
  void SetIcon(std::uint8_t Mode, TIcon* Icon, const std::string& Tip);
  const platform::NotifyIconBlock& IconData() const { return icon_data_; }

  /// Shows a balloon notification with a warning icon for the icon added by SetIcon; Title and
  /// Text are code page 932 (cut to 63 and 255 bytes, between characters). The one call made
  /// with the larger block; true when the system took it.
  bool ShowBalloon(const std::string& Title, const std::string& Text);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  int icon_id_ = 0;
  TPopupMenu* popup_menu_r_ = nullptr;
  platform::NotifyIconBlock icon_data_{};
  bool enable_mouse_up_ = false;
  bool enable_mouse_down_ = false;
  bool enable_m_mouse_up_ = false;
  bool enable_m_mouse_down_ = false;
};

/// Process-wide state of the unit, created by TaskTrayMiniInitialize and freed by
/// TaskTrayMiniFinalize (the composition root and the tests call both).
using TTrayIconList = std::vector<std::pair<std::string, TTaskTrayMini*>>;
extern TTrayIconList* TrayIconList;
extern TMyCallback* CallbackWindow;
void TaskTrayMiniInitialize();
void TaskTrayMiniFinalize();
