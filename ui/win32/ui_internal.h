// The Win32 backend's own types, shared by its source files and nothing else.
#pragma once

// The layer's headers come before windows.h, whose macros (DEFAULT_CHARSET, ...) would
// otherwise rewrite names inside them; every source of the backend includes this file first.
#include "formats/image_decode.h"
#include "ui/system.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/desktop.h"
#include "vcl/widgetset.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/win32/scoped_win32.h"
#include "ui/win32/ui_app_window.h"

class TTimer;

namespace platform::win32 {

class Win32WidgetSet;

// Window classes of the backend (registered by the widget set for its lifetime).
inline constexpr wchar_t kAppClass[] = L"VarnokApplication";
inline constexpr wchar_t kFormClass[] = L"VarnokForm";
inline constexpr wchar_t kPaintedClass[] = L"VarnokPainted";
inline constexpr wchar_t kHiddenClass[] = L"VarnokHidden";
inline constexpr wchar_t kTimerClass[] = L"VarnokTimers";

// ---- Screen resolution --------------------------------------------------------------------
/// Dots per inch of the window's monitor (of the system when the window is null).
int DpiOf(HWND window);
/// A length in 96-dpi units at `dpi` (and back).
inline int Scale(int v, int dpi) {
  return MulDiv(v, dpi, 96);
}
inline int Unscale(int v, int dpi) {
  return MulDiv(v, 96, dpi);
}
/// The outer rectangle of a window whose client rectangle is `rect`.
void ClientToFrame(RECT& rect, DWORD style, DWORD ex_style, int dpi);

/// The GDI colour of a layer colour; system colours come from the desktop's scheme.
COLORREF ToColorRef(TColor color);
/// A GDI font for the layer's font at `dpi` (Height is in 96-dpi pixels).
ScopedFont CreateGdiFont(const TFont& font, int dpi);

/// Runs the backend's part of a window message inside the exception guard: nothing that a
/// handler throws may unwind through DispatchMessage.
template <class F>
LRESULT Guarded(TObject* sender, LRESULT fallback, F&& f) {
  LRESULT result = fallback;
  GuardEvent(sender, [&] { result = f(); });
  return result;
}

// ---- Peers ----------------------------------------------------------------------------------
/// One native window shown for one control. The peer owns the window: it is destroyed with
/// the peer, or, when the system destroys it first (its parent went away), the peer tells the
/// control, which then drops the peer.
class WindowPeer : public INativeControl {
 public:
  WindowPeer(Win32WidgetSet& set, TWinControl& control) : set_(set), control_(control) {}
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(hwnd_.get()); }
  /// What every window shows alike (caption, colour, focus); the kinds handle the rest and pass
  /// these on here.
  void Sync(Prop what) override;
  HWND Window() const { return hwnd_.get(); }
  TWinControl& Control() const { return control_; }
  Win32WidgetSet& Set() const { return set_; }
  int Dpi() const { return DpiOf(hwnd_.get()); }

  /// The message procedure of the backend's own window classes; system classes (BUTTON, EDIT)
  /// report through their parent instead (OnCommand, OnDrawItem).
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  /// A WM_COMMAND notification this control sent to its parent.
  virtual void OnCommand(WORD) {}
  /// WM_DRAWITEM for an owner-drawn control; true when drawn.
  virtual bool OnDrawItem(const DRAWITEMSTRUCT&) { return false; }
  /// The system destroyed the window (WM_NCDESTROY): forget it. The peer may be deleted on
  /// return, so this is the last thing the window procedure does with it.
  void WindowGone();
  /// Takes ownership of a freshly created window and registers it (for the backend's own
  /// classes already while WM_NCCREATE runs, so that creation messages find the peer).
  void Attach(HWND window);

 protected:
  /// Handles the notifications of child controls (WM_COMMAND, WM_DRAWITEM) for any of the
  /// backend's window classes that can be a parent. True when handled.
  bool RouteChildNotification(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  /// Releases owned windows that the system destroys together with this one.
  virtual void ReleaseOwnedWindows() {}

  Win32WidgetSet& set_;
  TWinControl& control_;
  ScopedFont font_;  ///< the window's WM_SETFONT font; declared first so it outlives the window
  ScopedWindow hwnd_;
  bool own_class_ = false;  ///< one of the backend's classes: the peer sits in GWLP_USERDATA
  bool created_ = false;    ///< creation finished: size and move messages are real changes
};

/// The window procedure of the backend's own classes (form, painted, hidden): finds the peer
/// that CreateWindowExW received as its creation parameter.
LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/// Every window inside `window`, at any depth.
std::vector<HWND> DescendantWindows(HWND window);
/// The top-level windows of the calling thread.
std::vector<HWND> ThreadWindows();

/// Creates the peer for a control (ui_controls.cpp).
std::unique_ptr<WindowPeer> CreatePeer(Win32WidgetSet& set, TWinControl& control);
/// The top-level window of a form (ui_form.cpp).
std::unique_ptr<WindowPeer> CreateFormPeer(Win32WidgetSet& set, TForm& form);
/// Shows `text` as the tooltip of `tool`, a window inside `form_window`; an empty text removes it.
void SetToolTip(HWND form_window, HWND tool, const std::wstring& text);
/// Gives every windowed child (and grandchild) of the control its native window.
void EnsureChildWindows(TWinControl& control);

// ---- The widget set -------------------------------------------------------------------------
class Win32WidgetSet final : public IWidgetSet {
 public:
  Win32WidgetSet();
  ~Win32WidgetSet() override;
  Win32WidgetSet(const Win32WidgetSet&) = delete;
  Win32WidgetSet& operator=(const Win32WidgetSet&) = delete;

  std::unique_ptr<INativeControl> CreateControl(TWinControl& control) override;
  std::unique_ptr<INativeTimer> CreateTimer(TTimer& timer) override;
  std::unique_ptr<INativeIcon> CreateIcon(const ArgbImage& image) override;
  NativeHandle ApplicationHandle() override { return reinterpret_cast<NativeHandle>(AppWindow()); }
  void SetApplicationTitle(const std::string& title) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void ProcessMessages() override;
  void RunModal(TForm& form) override;
  bool StartMinimized() override { return start_minimized_; }
  void MinimizeApplication() override;
  void RestoreApplication() override;
  void BringToFront(TForm& form) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void TrackPopupMenu(TPopupMenu& menu, int screen_x, int screen_y) override;
  TWinControl* FindControl(NativeHandle handle) override;

  /// The one live Win32 widget set of the process, or null.
  static Win32WidgetSet* Current();

  HINSTANCE Instance() const { return instance_; }
  HWND AppWindow();
  void Register(HWND window, WindowPeer* peer) { peers_[window] = peer; }
  void Unregister(HWND window) { peers_.erase(window); }
  WindowPeer* PeerOf(HWND window) const;
  /// Child-window identifiers: unique, and clear of IDOK/IDCANCEL so that the dialog keys never
  /// mistake a control for the default or cancel button.
  int NextControlId() { return next_control_id_++; }

  int AddHook(MessageHook hook);
  void RemoveHook(int id);

  /// A modal showing hides its form itself, after the other windows are enabled again, so
  /// that the activation goes back to the program's window instead of another program's.
  bool InModalLoop(HWND form) const;

  // Timers live on one message-only window, keyed by their identifier.
  UINT_PTR AddTimer(TTimer* timer);
  void RemoveTimer(UINT_PTR id);
  HWND TimerWindow() const { return timer_window_.get(); }

 private:
  static LRESULT CALLBACK AppProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK TimerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT AppMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  /// One message through the dialog keys (Tab, Enter, Space, Esc) of its form, or dispatched.
  void Dispatch(MSG& msg);

  HINSTANCE instance_;
  std::string title_;
  ScopedWindow app_window_;
  ScopedWindow timer_window_;
  std::unordered_map<HWND, WindowPeer*> peers_;
  std::map<UINT_PTR, TTimer*> timers_;
  UINT_PTR next_timer_id_ = 1;
  std::vector<std::pair<int, MessageHook>> hooks_;
  int next_hook_id_ = 1;
  int next_control_id_ = 100;
  std::vector<HWND> modal_forms_;
  bool start_minimized_ = false;
};

}  // namespace platform::win32
