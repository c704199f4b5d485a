// Forms: dialog-framed top-level windows owned by the application window; and the parts that
// every peer shares (registration, the window procedure, the end of a window).
#include "ui/win32/ui_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "ui/win32/ui_text.h"

namespace platform::win32 {
namespace {

// Enumeration callbacks are stdcall on i686, which a lambda cannot be.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

/// Private to the backend: registered, so that no message of the program can collide with it.
UINT ShowLaterMessage() {
  static const UINT message = RegisterWindowMessageW(L"VarnokFormShowLater");
  return message;
}

POINT ContextMenuPoint(LPARAM lparam) {
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  // From the keyboard (Shift+F10, the menu key) there is no point: use the pointer's place.
  if (lparam == -1)
    GetCursorPos(&p);
  return p;
}

}  // namespace

std::vector<HWND> DescendantWindows(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(window, &CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// ---- WindowPeer ------------------------------------------------------------------------------

WindowPeer::~WindowPeer() {
  HWND window = hwnd_.get();
  if (window == nullptr)
    return;
  // The system takes the child windows down with this one; their peers must not outlive them.
  for (HWND child : DescendantWindows(window)) {
    if (WindowPeer* peer = set_.PeerOf(child))
      peer->WindowGone();
  }
  // Messages sent while the window is destroyed no longer reach this half-destroyed peer.
  if (own_class_)
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  set_.Unregister(window);
  hwnd_.reset();
}

void WindowPeer::Attach(HWND window) {
  if (hwnd_.get() == window)
    return;
  hwnd_.reset(window);
  set_.Register(window, this);
}

void WindowPeer::WindowGone() {
  ReleaseOwnedWindows();
  HWND window = hwnd_.release();
  if (window != nullptr) {
    if (own_class_)
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    set_.Unregister(window);
  }
  // The control drops (deletes) this peer: nothing may touch it afterwards.
  if (created_)
    control_.NativeDestroyed();
}

void WindowPeer::Sync(Prop what) {
  switch (what) {
    case Prop::Caption:
      SetWindowTextW(Window(), Widen(control_.Caption()).c_str());
      break;
    case Prop::Color:
      InvalidateRect(Window(), nullptr, TRUE);
      break;
    case Prop::Focus:
      SetFocus(Window());
      break;
    default:
      break;
  }
}

LRESULT WindowPeer::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (RouteChildNotification(message, wparam, lparam, result))
    return result;
  return DefWindowProcW(hwnd_.get(), message, wparam, lparam);
}

bool WindowPeer::RouteChildNotification(UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT& result) {
  if (message == WM_COMMAND && lparam != 0) {
    if (WindowPeer* child = set_.PeerOf(reinterpret_cast<HWND>(lparam))) {
      TWinControl* sender = &child->Control();
      GuardEvent(sender, [&] { child->OnCommand(HIWORD(wparam)); });
      result = 0;
      return true;
    }
  } else if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (item != nullptr) {
      if (WindowPeer* child = set_.PeerOf(item->hwndItem)) {
        bool drawn = false;
        GuardEvent(&child->Control(), [&] { drawn = child->OnDrawItem(*item); });
        result = drawn ? TRUE : FALSE;
        return drawn;
      }
    }
  }
  return false;
}

LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* peer = static_cast<WindowPeer*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
  }
  auto* peer = reinterpret_cast<WindowPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (peer == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCCREATE)
    peer->Attach(window);
  if (message == WM_NCDESTROY) {
    const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
    peer->WindowGone();
    return result;
  }
  return Guarded(&peer->Control(), 0, [&] { return peer->HandleMessage(message, wparam, lparam); });
}

// ---- FormPeer --------------------------------------------------------------------------------
namespace {

class FormPeer final : public WindowPeer {
 public:
  FormPeer(Win32WidgetSet& set, TForm& form);
  void Sync(Prop what) override;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void SetTip(HWND tool, const std::wstring& text);

 protected:
  // The system destroyed the tooltip with its owner: forget it without destroying it again.
  void ReleaseOwnedWindows() override { static_cast<void>(tooltip_.release()); }

 private:
  /// The outer size for the form's client size at the window's resolution.
  SIZE FrameSize() const;
  void ApplyBounds();
  void ApplyVisible();
  void ApplyStacking();
  void CenterOnActiveMonitor();
  void ReportBounds();
  void LayoutClientAligned();
  void FocusOnActivation();
  bool Activate(WPARAM wparam);
  LRESULT DefaultButton() const;
  void NextControl(WPARAM wparam, LPARAM lparam);

  TForm& form_;
  HWND focus_ = nullptr;  ///< the child that had the focus when the form was last deactivated
  bool activating_ = false;
  ScopedFont tip_font_;  ///< outlives the tooltip window, which only borrows it
  ScopedWindow tooltip_;
};

DWORD FormStyle(const TForm& form) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (form.BorderStyle() == bsSizeable)
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (form.BorderStyle() == bsSingle)
    style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  return style;
}

DWORD FormExStyle(const TForm& form) {
  // The dialog frame also keeps the icon out of the caption bar.
  DWORD ex = WS_EX_CONTROLPARENT;
  if (form.BorderStyle() == bsDialog)
    ex |= WS_EX_DLGMODALFRAME;
  if (form.FormStyle() == fsStayOnTop)
    ex |= WS_EX_TOPMOST;
  return ex;
}

FormPeer::FormPeer(Win32WidgetSet& set, TForm& form) : WindowPeer(set, form), form_(form) {
  own_class_ = true;
  const DWORD style = FormStyle(form);
  const DWORD ex_style = FormExStyle(form);
  const int dpi = DpiOf(nullptr);
  RECT frame{0, 0, Scale(form.ClientWidth(), dpi), Scale(form.ClientHeight(), dpi)};
  ClientToFrame(frame, style, ex_style, dpi);
  HWND window =
      CreateWindowExW(ex_style, kFormClass, Widen(form.Caption()).c_str(), style, form.Left(),
                      form.Top(), frame.right - frame.left, frame.bottom - frame.top,
                      set.AppWindow(), nullptr, set.Instance(), static_cast<WindowPeer*>(this));
  if (window == nullptr)
    throw Exception("Cannot create the window of " + form.Name());
  Attach(window);
  // Made while another form is shown modally: no input until that showing ends.
  if (!form.TakesInput())
    EnableWindow(window, FALSE);
  // The window's own resolution may differ from the system's one used above.
  ApplyBounds();
  created_ = true;
  // A form shown before it had a window: its controls can get theirs only once the control
  // holds this peer, that is after this constructor; show it from the message loop.
  if (form.Visible())
    PostMessageW(window, ShowLaterMessage(), 0, 0);
}

SIZE FormPeer::FrameSize() const {
  const int dpi = Dpi();
  RECT frame{0, 0, Scale(form_.ClientWidth(), dpi), Scale(form_.ClientHeight(), dpi)};
  ClientToFrame(frame, static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)),
                static_cast<DWORD>(GetWindowLongW(Window(), GWL_EXSTYLE)), dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void FormPeer::ApplyBounds() {
  const SIZE size = FrameSize();
  SetWindowPos(Window(), nullptr, form_.Left(), form_.Top(), size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::ApplyStacking() {
  // Same window, new stacking: the tray icon and every handle stay valid.
  const bool on_top = form_.FormStyle() == fsStayOnTop;
  constexpr UINT kOnlyStacking = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(Window(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kOnlyStacking);
  if (on_top || (GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST) == 0)
    return;
  // Wine places an owned window right above its owner instead of below the topmost windows
  // when the owner lies next to it, and keeps the window topmost. Without the owner for a
  // moment the request is taken as asked.
  const LONG_PTR owner = GetWindowLongPtrW(Window(), GWLP_HWNDPARENT);
  SetWindowLongPtrW(Window(), GWLP_HWNDPARENT, 0);
  SetWindowPos(Window(), HWND_NOTOPMOST, 0, 0, 0, 0, kOnlyStacking);
  SetWindowLongPtrW(Window(), GWLP_HWNDPARENT, owner);
}

void FormPeer::CenterOnActiveMonitor() {
  HWND reference = GetActiveWindow();
  if (reference == nullptr || reference == Window())
    reference = GetForegroundWindow();
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromWindow(reference, MONITOR_DEFAULTTOPRIMARY), &info))
    return;
  RECT frame{};
  GetWindowRect(Window(), &frame);
  const RECT& screen = info.rcMonitor;
  const int left =
      screen.left + std::max(0L, ((screen.right - screen.left) - (frame.right - frame.left)) / 2);
  const int top =
      screen.top + std::max(0L, ((screen.bottom - screen.top) - (frame.bottom - frame.top)) / 2);
  SetWindowPos(Window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  form_.MarkPositioned();
}

void FormPeer::ApplyVisible() {
  if (form_.Visible()) {
    EnsureChildWindows(form_);
    if (form_.Position() == poScreenCenter && !form_.Positioned())
      CenterOnActiveMonitor();
    ShowWindow(Window(), SW_SHOW);
    // Activated while it had no controls yet (SetForegroundWindow on the hidden window): the
    // activation will not come again, so hand the focus on now.
    HWND focus = GetFocus();
    if (GetActiveWindow() == Window() && (focus == nullptr || focus == Window()))
      FocusOnActivation();
  } else if (!set_.InModalLoop(Window())) {
    ShowWindow(Window(), SW_HIDE);
  }
}

void FormPeer::Sync(Prop what) {
  switch (what) {
    case Prop::Bounds:
      ApplyBounds();
      break;
    case Prop::Visible:
      ApplyVisible();
      break;
    case Prop::Enabled:
      EnableWindow(Window(), form_.TakesInput() ? TRUE : FALSE);
      break;
    case Prop::FormStyle:
      ApplyStacking();
      break;
    case Prop::Repaint:
      InvalidateRect(Window(), nullptr, TRUE);
      break;
    default:
      WindowPeer::Sync(what);
      break;
  }
}

void FormPeer::ReportBounds() {
  if (!created_ || IsIconic(Window()))
    return;
  RECT frame{};
  RECT client{};
  GetWindowRect(Window(), &frame);
  GetClientRect(Window(), &client);
  const int dpi = Dpi();
  form_.NativeBoundsChanged(frame.left, frame.top, Unscale(client.right, dpi),
                            Unscale(client.bottom, dpi));
}

void FormPeer::LayoutClientAligned() {
  RECT client{};
  GetClientRect(Window(), &client);
  const int dpi = Dpi();
  for (TControl* child : form_.ChildControls()) {
    auto* memo = dynamic_cast<TMemo*>(child);
    if (memo == nullptr || memo->Align() != alClient || !memo->HandleAllocated())
      continue;
    SetWindowPos(reinterpret_cast<HWND>(memo->Handle()), nullptr, 0, 0, client.right, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    memo->NativeBoundsChanged(0, 0, Unscale(client.right, dpi), Unscale(client.bottom, dpi));
  }
}

void FormPeer::FocusOnActivation() {
  if (focus_ != nullptr && IsWindow(focus_) && IsChild(Window(), focus_) &&
      IsWindowVisible(focus_) && IsWindowEnabled(focus_)) {
    SetFocus(focus_);
    return;
  }
  // First activation: the first control in the tab order that can take the focus; controls
  // without a tab position come after those with one, in the order they were created.
  HWND best = nullptr;
  int best_order = INT_MAX;
  std::vector<TWinControl*> pending{&form_};
  while (!pending.empty()) {
    TWinControl* parent = pending.front();
    pending.erase(pending.begin());
    for (TControl* c : parent->ChildControls()) {
      auto* child = dynamic_cast<TWinControl*>(c);
      if (child == nullptr || !child->HandleAllocated())
        continue;
      pending.push_back(child);
      HWND window = reinterpret_cast<HWND>(child->Handle());
      const LONG style = GetWindowLongW(window, GWL_STYLE);
      if ((style & WS_TABSTOP) == 0 || !IsWindowVisible(window) || !IsWindowEnabled(window))
        continue;
      const int order = child->TabOrder() >= 0 ? child->TabOrder() : INT_MAX - 1;
      if (best == nullptr || order < best_order) {
        best = window;
        best_order = order;
      }
    }
  }
  SetFocus(best != nullptr ? best : Window());
}

bool FormPeer::Activate(WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Window(), focus))
      focus_ = focus;
    return true;
  }
  if (HIWORD(wparam) != 0)
    return false;  // minimised: leave it to the system
  if (activating_)
    return true;
  activating_ = true;
  FocusOnActivation();
  activating_ = false;
  return true;
}

LRESULT FormPeer::DefaultButton() const {
  // The dialog keys ask the form which button Enter presses: the focused push button, as in
  // any dialog; with the focus elsewhere, none.
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(Window(), focus))
    return 0;
  WindowPeer* peer = set_.PeerOf(focus);
  if (peer == nullptr)
    return 0;
  const ControlKind kind = peer->Control().Kind();
  if (kind != ControlKind::Button && kind != ControlKind::BitBtn)
    return 0;
  return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
}

void FormPeer::NextControl(WPARAM wparam, LPARAM lparam) {
  HWND next = LOWORD(lparam) != 0 ? reinterpret_cast<HWND>(wparam)
                                  : GetNextDlgTabItem(Window(), GetFocus(), wparam != 0);
  if (next == nullptr)
    return;
  SetFocus(next);
  // As in dialogs, tabbing into an edit selects its text.
  if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
    SendMessageW(next, EM_SETSEL, 0, -1);
}

LRESULT FormPeer::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT routed = 0;
  if (RouteChildNotification(message, wparam, lparam, routed))
    return routed;
  switch (message) {
    case WM_CLOSE:
      // Never the default handling, which would destroy the window: the form decides.
      GuardEvent(&form_, [&] { form_.NativeCloseRequest(); });
      return 0;
    case WM_QUERYENDSESSION: {
      bool can_close = false;
      GuardEvent(&form_, [&] { can_close = form_.CloseQuery(); });
      return can_close ? TRUE : FALSE;
    }
    case WM_MOVE:
      ReportBounds();
      return 0;
    case WM_SIZE:
      LayoutClientAligned();
      ReportBounds();
      return 0;
    case WM_ACTIVATE:
      if (Activate(wparam))
        return 0;
      break;
    case WM_GETMINMAXINFO: {
      // The system's smallest frame (room for a caption's buttons) is wider than a small form
      // of ours; the form's own size is the size it gets.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const SIZE size = FrameSize();
      info->ptMinTrackSize = POINT{size.cx, size.cy};
      return 0;
    }
    case WM_NEXTDLGCTL:
      NextControl(wparam, lparam);
      return 0;
    case DM_GETDEFID:
      return DefaultButton();
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(Window(), &client);
      ScopedBrush brush(CreateSolidBrush(ToColorRef(form_.Color())));
      FillRect(reinterpret_cast<HDC>(wparam), &client, brush.get());
      return 1;
    }
    case WM_CONTEXTMENU: {
      TWinControl* target = &form_;
      if (WindowPeer* peer = set_.PeerOf(reinterpret_cast<HWND>(wparam)))
        target = &peer->Control();
      if (target->PopupMenu() == nullptr)
        break;
      const POINT p = ContextMenuPoint(lparam);
      target->NativeContextMenu(p.x, p.y);
      return 0;
    }
    default:
      if (message == ShowLaterMessage()) {
        ApplyVisible();
        return 0;
      }
      if (message >= WM_USER) {
        TMessage m{message, wparam, lparam, 0};
        form_.NativeMessage(m);
        return m.Result;
      }
      break;
  }
  return DefWindowProcW(Window(), message, wparam, lparam);
}

void FormPeer::SetTip(HWND tool, const std::wstring& text) {
  if (!tooltip_) {
    if (text.empty())
      return;
    tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window(), nullptr,
                                   set_.Instance(), nullptr));
    if (!tooltip_)
      return;
    // The hints are Japanese: the form's font (a Shift-JIS face) shows them on any system
    // locale, where the default tip font may have no such glyphs.
    tip_font_ = CreateGdiFont(form_.Font(), Dpi());
    SendMessageW(tooltip_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(tip_font_.get()), FALSE);
  }
  TTTOOLINFOW info{};
  // The common controls of every Windows version accept the second layout of the record.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = Window();
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  SendMessageW(tooltip_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (text.empty())
    return;
  std::wstring copy = text;  // the control copies the text; the API merely lacks const
  info.lpszText = copy.data();
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

std::unique_ptr<WindowPeer> CreateFormPeer(Win32WidgetSet& set, TForm& form) {
  return std::make_unique<FormPeer>(set, form);
}

void SetToolTip(HWND form_window, HWND tool, const std::wstring& text) {
  Win32WidgetSet* set = Win32WidgetSet::Current();
  if (set == nullptr)
    return;
  if (auto* form = dynamic_cast<FormPeer*>(set->PeerOf(form_window)))
    form->SetTip(tool, text);
}

void EnsureChildWindows(TWinControl& control) {
  // A copy: creating a window may run code that parents further controls.
  const std::vector<TControl*> children = control.ChildControls();
  for (TControl* c : children) {
    if (auto* child = dynamic_cast<TWinControl*>(c)) {
      child->Handle();
      EnsureChildWindows(*child);
    }
  }
}

}  // namespace platform::win32
