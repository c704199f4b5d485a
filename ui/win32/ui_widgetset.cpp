// The Win32 widget set: window classes, the application window, the message loops, timers,
// icons, error boxes and popup menus.
#include "ui/win32/ui_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "ui/win32/ui_text.h"

namespace platform::win32 {
namespace {

Win32WidgetSet* g_current = nullptr;

class TimerPeer final : public INativeTimer {
 public:
  TimerPeer(Win32WidgetSet& set, TTimer& timer)
      : set_(set), timer_(timer), id_(set.AddTimer(&timer)) {
    Sync();
  }
  ~TimerPeer() override {
    KillTimer(set_.TimerWindow(), id_);
    set_.RemoveTimer(id_);
  }
  TimerPeer(const TimerPeer&) = delete;
  TimerPeer& operator=(const TimerPeer&) = delete;

  void Sync() override {
    KillTimer(set_.TimerWindow(), id_);
    if (timer_.Enabled() && timer_.Interval() > 0)
      SetTimer(set_.TimerWindow(), id_, timer_.Interval(), nullptr);
  }

 private:
  Win32WidgetSet& set_;
  TTimer& timer_;
  UINT_PTR id_;
};

class IconPeer final : public INativeIcon {
 public:
  explicit IconPeer(ScopedIcon icon) : icon_(std::move(icon)) {}
  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(icon_.get()); }

 private:
  ScopedIcon icon_;
};

/// An icon from a 32-bit picture with alpha and a mask that marks the fully transparent pixels
/// (for the places that ignore alpha). Null for pictures that are empty or malformed.
ScopedIcon MakeIcon(const ArgbImage& image) {
  const int w = image.width;
  const int h = image.height;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      image.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
    return ScopedIcon();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down, as ArgbImage
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScopedBitmap color(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color || bits == nullptr)
    return ScopedIcon();
  // 0xAARRGGBB in little-endian memory is B, G, R, A: the DIB's own byte order.
  std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(std::uint32_t));
  GdiFlush();

  const int stride = ((w + 15) / 16) * 2;  // monochrome rows are padded to 16 bits
  std::vector<BYTE> mask(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((image.At(x, y) >> 24) == 0)
        mask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  ScopedBitmap mask_bitmap(CreateBitmap(w, h, 1, 1, mask.data()));
  if (!mask_bitmap)
    return ScopedIcon();
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask_bitmap.get();
  icon.hbmColor = color.get();
  // The icon keeps copies of both bitmaps; ours go with this scope.
  return ScopedIcon(CreateIconIndirect(&icon));
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  // IDC_ARROW in its wide form (the narrow one comes with the build's character set).
  constexpr ULONG_PTR kArrowCursor = 32512;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(kArrowCursor));
  wc.lpszClassName = name;
  // A class left behind by an earlier widget set of this process is just as good.
  RegisterClassExW(&wc);
}

}  // namespace

Win32WidgetSet* Win32WidgetSet::Current() {
  return g_current;
}

namespace {

// A shortcut set to "Minimized" (or start /min) asks for this in the start-up information.
bool StartupAsksMinimized() {
  STARTUPINFOW info{};
  info.cb = sizeof(info);
  GetStartupInfoW(&info);
  if ((info.dwFlags & STARTF_USESHOWWINDOW) == 0)
    return false;
  switch (info.wShowWindow) {
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_FORCEMINIMIZE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Win32WidgetSet::Win32WidgetSet()
    : instance_(GetModuleHandleW(nullptr)), start_minimized_(StartupAsksMinimized()) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  RegisterWindowClass(instance_, kAppClass, &Win32WidgetSet::AppProc, 0);
  RegisterWindowClass(instance_, kTimerClass, &Win32WidgetSet::TimerProc, 0);
  RegisterWindowClass(instance_, kFormClass, &PeerWindowProc, CS_DBLCLKS);
  RegisterWindowClass(instance_, kPaintedClass, &PeerWindowProc, CS_DBLCLKS);
  RegisterWindowClass(instance_, kHiddenClass, &PeerWindowProc, 0);
  timer_window_.reset(
      CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this));
  if (g_current == nullptr)
    g_current = this;
}

Win32WidgetSet::~Win32WidgetSet() {
  timer_window_.reset();
  app_window_.reset();
  if (g_current == this)
    g_current = nullptr;
}

HWND Win32WidgetSet::AppWindow() {
  if (!app_window_) {
    // Zero-sized and never shown: it owns the forms, carries the title, and is where the
    // task-bar style of the whole program is set.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    app_window_.reset(
        CreateWindowExW(0, kAppClass, Widen(title_).c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS, x, y,
                        0, 0, nullptr, nullptr, instance_, this));
  }
  return app_window_.get();
}

void Win32WidgetSet::SetApplicationTitle(const std::string& title) {
  title_ = title;
  if (app_window_)
    SetWindowTextW(app_window_.get(), Widen(title).c_str());
}

WindowPeer* Win32WidgetSet::PeerOf(HWND window) const {
  auto it = peers_.find(window);
  return it == peers_.end() ? nullptr : it->second;
}

TWinControl* Win32WidgetSet::FindControl(NativeHandle handle) {
  WindowPeer* peer = PeerOf(reinterpret_cast<HWND>(handle));
  return peer != nullptr ? &peer->Control() : nullptr;
}

std::unique_ptr<INativeControl> Win32WidgetSet::CreateControl(TWinControl& control) {
  return CreatePeer(*this, control);
}

std::unique_ptr<INativeTimer> Win32WidgetSet::CreateTimer(TTimer& timer) {
  return std::make_unique<TimerPeer>(*this, timer);
}

std::unique_ptr<INativeIcon> Win32WidgetSet::CreateIcon(const ArgbImage& image) {
  return std::make_unique<IconPeer>(MakeIcon(image));
}

UINT_PTR Win32WidgetSet::AddTimer(TTimer* timer) {
  const UINT_PTR id = next_timer_id_++;
  timers_[id] = timer;
  return id;
}

void Win32WidgetSet::RemoveTimer(UINT_PTR id) {
  timers_.erase(id);
}

int Win32WidgetSet::AddHook(MessageHook hook) {
  const int id = next_hook_id_++;
  hooks_.emplace_back(id, std::move(hook));
  return id;
}

void Win32WidgetSet::RemoveHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                              [id](const auto& entry) { return entry.first == id; }),
               hooks_.end());
}

bool Win32WidgetSet::InModalLoop(HWND form) const {
  return std::find(modal_forms_.begin(), modal_forms_.end(), form) != modal_forms_.end();
}

LRESULT CALLBACK Win32WidgetSet::AppProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* set = reinterpret_cast<Win32WidgetSet*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (set == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  return Guarded(nullptr, 0, [&] { return set->AppMessage(window, message, wparam, lparam); });
}

LRESULT Win32WidgetSet::AppMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A copy: a hook may remove itself (or add others) while it runs.
  const auto hooks = hooks_;
  for (const auto& entry : hooks) {
    LRESULT result = 0;
    if (entry.second(message, wparam, lparam, result))
      return result;
  }
  switch (message) {
    case WM_CLOSE:
      if (IApplicationEvents* application = ApplicationEvents())
        application->CloseRequested();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // the forms answer for themselves
    case WM_ENDSESSION:
      // The forms' close queries ran at WM_QUERYENDSESSION (each form answers for itself).
      if (IApplicationEvents* application = ApplicationEvents(); wparam != FALSE && application)
        application->SessionEnded();
      return 0;
    case WM_SYSCOMMAND:
      // The user brings the minimised program back from its minimised window.
      if (IApplicationEvents* application = ApplicationEvents(); (wparam & 0xFFF0) == SC_RESTORE &&
                                                                 application != nullptr &&
                                                                 application->RestoreRequested()) {
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK Win32WidgetSet::TimerProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* set = reinterpret_cast<Win32WidgetSet*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (set != nullptr && message == WM_TIMER) {
    // A tick may still be queued for a timer that has gone since.
    auto it = set->timers_.find(wparam);
    if (it != set->timers_.end()) {
      TTimer* timer = it->second;
      GuardEvent(timer, [&] { timer->NativeTick(); });
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32WidgetSet::Dispatch(MSG& msg) {
  // Keyboard messages go through the dialog keys of the form they belong to: Tab between
  // controls, Enter and Space on the focused button, the access keys.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd != nullptr) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    WindowPeer* peer = PeerOf(root);
    if (peer != nullptr && peer->Control().Kind() == ControlKind::Form &&
        IsDialogMessageW(root, &msg))
      return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32WidgetSet::RunMessageLoop() {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1)
      break;
    Dispatch(msg);
  }
}

void Win32WidgetSet::QuitMessageLoop() {
  PostQuitMessage(0);
}

void Win32WidgetSet::ProcessMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the loop that called us, directly or further out.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }
}

void Win32WidgetSet::RunModal(TForm& form) {
  HWND modal = reinterpret_cast<HWND>(form.Handle());
  HWND previous = GetActiveWindow();

  // The other forms took no input from the moment the showing began (TForm::TakesInput): a
  // form hidden now and shown during the showing (the monitor window from the tray) too.
  modal_forms_.push_back(modal);
  SetForegroundWindow(modal);
  MSG msg{};
  while (form.Visible()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1)
      break;
    if (got == 0) {
      // The program is ending: end this showing and let the outer loop see the quit too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }
  modal_forms_.erase(std::remove(modal_forms_.begin(), modal_forms_.end(), modal),
                     modal_forms_.end());

  // The other forms have their input back already (the form's hiding gave it); activate the
  // one that was active before the modal one goes, so the activation stays in the program.
  if (previous != nullptr && previous != modal && IsWindow(previous) && IsWindowVisible(previous))
    SetActiveWindow(previous);
  if (IsWindow(modal) && !form.Visible()) {
    SetWindowPos(modal, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32WidgetSet::MinimizeApplication() {
  // The application's own window, otherwise never shown, stands for the program while it is
  // minimised (the system hides owned windows with their owner; ours are hidden already).
  ShowWindow(AppWindow(), SW_SHOWMINNOACTIVE);
}

void Win32WidgetSet::RestoreApplication() {
  // Back to its usual state: hidden, and never shown at its zero size.
  ShowWindow(AppWindow(), SW_HIDE);
}

void Win32WidgetSet::BringToFront(TForm& form) {
  HWND window = reinterpret_cast<HWND>(form.Handle());
  if (IsIconic(window))
    ShowWindow(window, SW_RESTORE);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
}

void Win32WidgetSet::ShowErrorBox(const std::string& caption, const std::string& text) {
  HWND owner = GetActiveWindow();
  if (owner == nullptr)
    owner = AppWindow();
  MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

void Win32WidgetSet::TrackPopupMenu(TPopupMenu& menu, int screen_x, int screen_y) {
  // The items as they were when the menu opened; the command of the choice is an index + 1.
  const std::vector<TMenuItem*> items = menu.Items();
  if (items.empty())
    return;
  ScopedMenu popup(CreatePopupMenu());
  if (!popup)
    return;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->IsLine()) {
      AppendMenuW(popup.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(popup.get(), MF_STRING, i + 1, Widen(items[i]->Caption()).c_str());
    }
  }
  HWND owner = AppWindow();
  const BOOL chosen = TrackPopupMenuEx(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen_x,
                                       screen_y, owner, nullptr);
  // Lets the menu's owner see a message, so that the next menu opened from the tray closes
  // when the user clicks elsewhere.
  PostMessageW(owner, WM_NULL, 0, 0);
  if (chosen <= 0 || static_cast<size_t>(chosen) > items.size())
    return;
  TMenuItem* item = items[static_cast<size_t>(chosen) - 1];
  // The item may have been freed while the menu was open (by a timer's handler, say).
  const auto& now = menu.Items();
  if (std::find(now.begin(), now.end(), item) == now.end())
    return;
  GuardEvent(item, [&] { item->Click(); });
}

// ---- What the rest of the Win32 platform code uses -------------------------------------------

TWinControl* ControlOfWindow(HWND window) {
  Win32WidgetSet* set = Win32WidgetSet::Current();
  if (set == nullptr)
    return nullptr;
  WindowPeer* peer = set->PeerOf(window);
  return peer != nullptr ? &peer->Control() : nullptr;
}

HWND ApplicationWindow() {
  Win32WidgetSet* set = Win32WidgetSet::Current();
  return set != nullptr ? set->AppWindow() : nullptr;
}

int AddApplicationMessageHook(MessageHook hook) {
  Win32WidgetSet* set = Win32WidgetSet::Current();
  return set != nullptr ? set->AddHook(std::move(hook)) : 0;
}

void RemoveApplicationMessageHook(int id) {
  if (Win32WidgetSet* set = Win32WidgetSet::Current())
    set->RemoveHook(id);
}

}  // namespace platform::win32

namespace platform {

std::unique_ptr<IWidgetSet> CreateSystemWidgetSet() {
  return std::make_unique<win32::Win32WidgetSet>();
}

}  // namespace platform
