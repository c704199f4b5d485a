#include "tray/TaskTrayMini.h"

#include <algorithm>
#include <charconv>

#include "vcl/ClassRegistry.h"
#include "vcl/Forms.h"
#include "vcl/desktop.h"

TTrayIconList* TrayIconList = nullptr;
TMyCallback* CallbackWindow = nullptr;

namespace {

using platform::NotifyField;
using platform::SetNotifyField;
using platform::SetNotifyTip;

constexpr auto kBlockSize = static_cast<std::uint32_t>(platform::kNotifyIconBlockSize);

// Set when the process's callback window has been made, and left set when that window is
// gone: the one window is never made again (see the constructor).
bool callback_window_made = false;

// Every TMyCallback alive, the ones read from stored descriptions included: a component that
// goes away must not stay behind as anyone's CurrentTray.
std::vector<TMyCallback*>& LiveCallbackWindows() {
  static std::vector<TMyCallback*> windows;
  return windows;
}

int NextIconId() {
  if (TrayIconList->empty())
    return 1;
  const std::string& last = TrayIconList->back().first;
  long long value = 0;
  std::from_chars(last.data(), last.data() + last.size(), value);
  return static_cast<int>(value + 1);
}

void Pump() {
  if (Application != nullptr)
    Application->ProcessMessages();
}

}  // namespace

void TaskTrayMiniInitialize() {
  RegisterClass("TMyCallback", [](TComponent* owner) { return new TMyCallback(owner); });
  CallbackWindow = nullptr;
  callback_window_made = false;
  delete TrayIconList;
  TrayIconList = new TTrayIconList();
}

void TaskTrayMiniFinalize() {
  // The components in the list belong to their owners; the callback window to its owner.
  delete TrayIconList;
  TrayIconList = nullptr;
  UnRegisterClass("TMyCallback");
}

// ---- TMyCallback ----

TMyCallback::TMyCallback(TComponent* AOwner) : TWinControl(AOwner) {
  LiveCallbackWindows().push_back(this);
}

TMyCallback::~TMyCallback() {
  auto& live = LiveCallbackWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The owner is freeing the process's callback window: forget it, so that nothing hands a
  // destroyed window's handle to the shell again.
  if (CallbackWindow == this)
    CallbackWindow = nullptr;
}

void TMyCallback::WndProc(TMessage& Message) {
  if (Message.Msg == TrayCallbackMessage) {
    WMTrayNotify(Message);
    return;
  }
  TWinControl::WndProc(Message);
}

void TMyCallback::WMTrayNotify(TMessage& Message) {
  const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(Message.WParam));
  const std::string key = std::to_string(id);
  if (TrayIconList != nullptr) {
    // A destroyed component left its pair with no component: its id is never found again.
    auto found = std::find_if(TrayIconList->begin(), TrayIconList->end(), [&](const auto& pair) {
      return pair.second != nullptr && pair.first == key;
    });
    if (found != TrayIconList->end())
      CurrentTray = found->second;
  }
  if (CurrentTray == nullptr)
    return;
  TTaskTrayMini* const tray = CurrentTray;

  // An unreadable cursor (a locked desktop, a backend without pointer) leaves the position
  // where it was last seen, 0,0 before the first reading: a menu opens near the tray rather
  // than at a made-up point.
  TPoint cursor = last_cursor_;
  if (platform::Desktop().GetCursorPos(cursor))
    last_cursor_ = cursor;
  const int X = cursor.X;
  const int Y = cursor.Y;

  // The owner's window comes to the front first, so that what the event or the menu opens
  // gets the focus, and a menu closes when the user clicks elsewhere.
  const auto foreground = [tray] {
    if (auto* owner = dynamic_cast<TWinControl*>(tray->Owner())) {
      platform::Desktop().SetForegroundWindow(owner->Handle());
    }
  };
  const auto raise = [&](const TMouseEvent& event, TMouseButton button, TShiftState shift) {
    foreground();
    event(tray, button, shift, X, Y);
    Pump();
  };

  switch (static_cast<std::uint32_t>(Message.LParam)) {
    case platform::kWmLButtonDown:
      if (tray->OnMouseDown && tray->EnableMouseDown())
        raise(tray->OnMouseDown, mbLeft, ssLeft);
      break;
    case platform::kWmLButtonUp:
      if (tray->OnMouseUp && tray->EnableMouseUp())
        raise(tray->OnMouseUp, mbLeft, ssLeft);
      break;
    case platform::kWmRButtonUp:
      if (TPopupMenu* menu = tray->PopupMenuR()) {
        foreground();
        menu->Popup(X, Y);
        Pump();
      }
      break;
    case platform::kWmMButtonDown:
      if (tray->OnMMouseDown && tray->EnableMMouseDown()) {
        raise(tray->OnMMouseDown, mbMiddle, ssMiddle);
      }
      break;
    case platform::kWmMButtonUp:
      if (tray->OnMMouseUp && tray->EnableMMouseUp())
        raise(tray->OnMMouseUp, mbMiddle, ssMiddle);
      break;
    case platform::kNinBalloonUserClick:
      if (tray->OnBalloonClick) {
        foreground();
        tray->OnBalloonClick(tray);
        Pump();
      }
      break;
    default:
      break;
  }
}

// ---- TTaskTrayMini ----

TTaskTrayMini::TTaskTrayMini(TComponent* AOwner) : TComponent(AOwner) {
  if (TrayIconList == nullptr)
    throw Exception("TaskTrayMini: the unit has not been started");
  enable_mouse_up_ = true;
  enable_mouse_down_ = true;
  enable_m_mouse_up_ = true;
  enable_m_mouse_down_ = true;

  // Only the first component of the process makes the callback window. When that window has
  // gone with its owner, later components do not make another: the icons added before are
  // known to the shell by the old window's handle, and a second window would split the
  // process's icons between two receivers. Such a component can still delete an icon (see
  // SetIcon) but adds nothing.
  if (CallbackWindow == nullptr && !callback_window_made) {
    auto* parent = dynamic_cast<TWinControl*>(AOwner);
    if (parent == nullptr)
      throw Exception("TaskTrayMini: the owner must be a window");
    CallbackWindow = new TMyCallback(AOwner);
    CallbackWindow->SetParent(parent);
    callback_window_made = true;
  }

  icon_id_ = NextIconId();
  TrayIconList->emplace_back(std::to_string(icon_id_), this);

  SetNotifyField(icon_data_, NotifyField::kCbSize, kBlockSize);
  SetNotifyField(icon_data_, NotifyField::kUCallbackMessage, TrayCallbackMessage);
  SetNotifyField(icon_data_, NotifyField::kUId, static_cast<std::uint32_t>(icon_id_));
}

TTaskTrayMini::~TTaskTrayMini() {
  // The pair stays, so later ids keep rising past this one, but it no longer names a
  // component: a late notification for this id finds nothing.
  if (TrayIconList != nullptr) {
    for (auto& pair : *TrayIconList) {
      if (pair.second == this)
        pair.second = nullptr;
    }
  }
  for (TMyCallback* window : LiveCallbackWindows()) {
    if (window->CurrentTray == this)
      window->CurrentTray = nullptr;
  }
}

void TTaskTrayMini::SetPopupMenuR(TPopupMenu* Value) {
  if (Value != popup_menu_r_)
    popup_menu_r_ = Value;
  if (popup_menu_r_ != nullptr)
    popup_menu_r_->FreeNotification(this);
}

void TTaskTrayMini::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A freed menu must never be shown: forget it when it reports its end.
  if (Operation == TOperation::opRemove && AComponent == popup_menu_r_)
    popup_menu_r_ = nullptr;
}

void TTaskTrayMini::SetIcon(std::uint8_t Mode, TIcon* Icon, const std::string& Tip) {
  SetNotifyField(icon_data_, NotifyField::kCbSize, kBlockSize);
  // Without the callback window the handle field keeps the one last sent (0 if none), which
  // still names an icon added through the old window.
  if (CallbackWindow != nullptr) {
    SetNotifyField(icon_data_, NotifyField::kHWnd,
                   static_cast<std::uint32_t>(CallbackWindow->Handle()));
  }
  SetNotifyField(icon_data_, NotifyField::kUId, static_cast<std::uint32_t>(icon_id_));
  SetNotifyField(icon_data_, NotifyField::kUFlags,
                 platform::kNifMessage | platform::kNifIcon | platform::kNifTip);
  SetNotifyField(icon_data_, NotifyField::kUCallbackMessage, TrayCallbackMessage);
  SetNotifyField(icon_data_, NotifyField::kHIcon,
                 Icon != nullptr ? static_cast<std::uint32_t>(Icon->Handle()) : 0);
  SetNotifyTip(icon_data_, Tip);

  std::uint32_t message = 0;
  switch (Mode) {
    case 0:
      message = platform::kNimAdd;
      break;
    case 1:
      message = platform::kNimModify;
      break;
    case 2:
      message = platform::kNimDelete;
      break;
    default:
      return;
  }
  // An icon added or changed now would name a window that no longer exists.
  if (CallbackWindow == nullptr && message != platform::kNimDelete)
    return;
  platform::ShellNotify().Shell_NotifyIconA(message, icon_data_);
}

bool TTaskTrayMini::ShowBalloon(const std::string& Title, const std::string& Text) {
  // Balloons belong to an icon the shell knows: without the callback window there is none.
  if (CallbackWindow == nullptr)
    return false;
  // Timeout for the systems that still honour it; later ones follow the user's own setting.
  constexpr std::uint32_t kBalloonMilliseconds = 10000;
  platform::NotifyInfoBlock block{};
  using platform::NotifyInfoField;
  using platform::SetNotifyInfoField;
  SetNotifyInfoField(block, NotifyInfoField::kCbSize,
                     static_cast<std::uint32_t>(platform::kNotifyInfoBlockSize));
  SetNotifyInfoField(block, NotifyInfoField::kHWnd,
                     static_cast<std::uint32_t>(CallbackWindow->Handle()));
  SetNotifyInfoField(block, NotifyInfoField::kUId, static_cast<std::uint32_t>(icon_id_));
  SetNotifyInfoField(block, NotifyInfoField::kUFlags, platform::kNifInfo);
  // Not a field the shell reads with kNifInfo alone; it tells a backend that delivers the
  // click itself which message to send.
  SetNotifyInfoField(block, NotifyInfoField::kUCallbackMessage, TrayCallbackMessage);
  SetNotifyInfoField(block, NotifyInfoField::kUTimeout, kBalloonMilliseconds);
  SetNotifyInfoField(block, NotifyInfoField::kDwInfoFlags, platform::kNiifWarning);
  platform::SetNotifyInfoText(block, Text);
  platform::SetNotifyInfoTitle(block, Title);
  return platform::ShellNotify().Shell_NotifyInfoA(platform::kNimModify, block);
}
