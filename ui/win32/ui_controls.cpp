// Child controls: push button, picture button, check box, multi-line edit, self-drawn control
// and the invisible message window.
#include "ui/win32/ui_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/win32/ui_canvas.h"
#include "ui/win32/ui_text.h"

namespace platform::win32 {
namespace {

HWND ParentWindow(const TWinControl& control) {
  TWinControl* parent = control.Parent();
  return parent != nullptr ? reinterpret_cast<HWND>(parent->Handle()) : nullptr;
}

/// A control inside a parent window; shows the state every control kind shares.
class ChildPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  ~ChildPeer() override {
    if (Window() != nullptr)
      SetToolTip(GetAncestor(Window(), GA_ROOT), Window(), L"");
  }

  void Sync(Prop what) override {
    switch (what) {
      case Prop::Bounds:
        ApplyBounds();
        break;
      case Prop::Visible:
        ShowWindow(Window(), control_.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
      case Prop::Enabled:
        EnableWindow(Window(), control_.Enabled() ? TRUE : FALSE);
        break;
      case Prop::Hint:
        ApplyHint();
        break;
      case Prop::Font:
        ApplyFont();
        break;
      case Prop::Repaint:
        RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        break;
      default:
        WindowPeer::Sync(what);
        break;
    }
  }

 protected:
  /// Creates the window in the parent's window at the control's place. `own` marks the
  /// backend's own classes, which find this peer through the creation parameter.
  void Create(const wchar_t* window_class, DWORD style, DWORD ex_style, const std::wstring& text,
              bool own) {
    own_class_ = own;
    HWND parent = ParentWindow(control_);
    if (parent == nullptr)
      throw Exception("A control needs a parent window: " + control_.Name());
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (control_.Visible())
      style |= WS_VISIBLE;
    if (!control_.Enabled())
      style |= WS_DISABLED;
    const RECT r = TargetRect(parent);
    const auto id = static_cast<INT_PTR>(set_.NextControlId());
    HWND window =
        CreateWindowExW(ex_style, window_class, text.c_str(), style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(id),
                        set_.Instance(), own ? static_cast<WindowPeer*>(this) : nullptr);
    if (window == nullptr)
      throw Exception("Cannot create the window of " + control_.Name());
    Attach(window);
    // Where controls overlap, the one created later lies above.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ApplyFont();
    ApplyHint();
    created_ = true;
  }

  /// The control's rectangle in the parent's client pixels.
  virtual RECT TargetRect(HWND parent) const {
    const int dpi = DpiOf(parent);
    return RECT{Scale(control_.Left(), dpi), Scale(control_.Top(), dpi),
                Scale(control_.Left() + control_.Width(), dpi),
                Scale(control_.Top() + control_.Height(), dpi)};
  }

  void ApplyBounds() {
    const RECT r = TargetRect(GetParent(Window()));
    SetWindowPos(Window(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void ApplyFont() {
    ScopedFont font = CreateGdiFont(control_.Font(), Dpi());
    SendMessageW(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    // The window holds the new font now; the old one may go.
    font_ = std::move(font);
  }

  void ApplyHint() {
    const bool show = control_.ShowHint() && !control_.Hint().empty();
    SetToolTip(GetAncestor(Window(), GA_ROOT), Window(), show ? Widen(control_.Hint()) : L"");
  }
};

class ButtonPeer final : public ChildPeer {
 public:
  ButtonPeer(Win32WidgetSet& set, TButton& button) : ChildPeer(set, button) {
    Create(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, Widen(button.Caption()), false);
  }
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED)
      control_.NativeClick();
  }
};

class CheckBoxPeer final : public ChildPeer {
 public:
  CheckBoxPeer(Win32WidgetSet& set, TCheckBox& box) : ChildPeer(set, box), box_(box) {
    // Not an automatic check box: the component owns the state and the peer only shows it, so
    // a click reaches the component once and the program's changes look the same as a user's.
    Create(L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0, Widen(box.Caption()), false);
    ShowChecked();
  }
  void Sync(Prop what) override {
    if (what == Prop::Checked) {
      ShowChecked();
    } else {
      ChildPeer::Sync(what);
    }
  }
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED)
      control_.NativeClick();
  }

 private:
  void ShowChecked() {
    SendMessageW(Window(), BM_SETCHECK, box_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  TCheckBox& box_;
};

/// A push button drawn by the backend: a button face with one frame of the glyph strip.
class BitBtnPeer final : public ChildPeer {
 public:
  BitBtnPeer(Win32WidgetSet& set, TBitBtn& button) : ChildPeer(set, button), button_(button) {
    BuildGlyphs();
    Create(L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, Widen(button.Caption()), false);
  }
  void Sync(Prop what) override {
    // The glyph travels as a caption change.
    if (what == Prop::Caption)
      BuildGlyphs();
    ChildPeer::Sync(what);
    if (what == Prop::Caption || what == Prop::Enabled)
      InvalidateRect(Window(), nullptr, TRUE);
  }
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED)
      control_.NativeClick();
  }
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  struct Frame {
    ScopedBitmap color;  ///< the frame's pixels, black where transparent
    ScopedBitmap mask;   ///< 1 where transparent
    int width = 0;
    int height = 0;
  };
  void BuildGlyphs();
  static Frame MakeFrame(const ArgbImage& strip, int first_column, int width);

  TBitBtn& button_;
  Frame frames_[2];
};

BitBtnPeer::Frame BitBtnPeer::MakeFrame(const ArgbImage& strip, int first_column, int width) {
  Frame frame;
  const int height = strip.height;
  // The strip's bottom-left colour is the one drawn transparent.
  const std::uint32_t clear = strip.At(0, height - 1) & 0x00FFFFFFu;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  frame.color.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!frame.color || bits == nullptr)
    return Frame{};
  // Monochrome rows are padded to 16 bits.
  const int stride = ((width + 15) / 16) * 2;
  std::vector<BYTE> mask(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = strip.At(first_column + x, y);
      const bool transparent = (p >> 24) == 0 || (p & 0x00FFFFFFu) == clear;
      out[y * width + x] = transparent ? 0 : (p & 0x00FFFFFFu);
      if (transparent)
        mask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  frame.mask.reset(CreateBitmap(width, height, 1, 1, mask.data()));
  if (!frame.mask)
    return Frame{};
  frame.width = width;
  frame.height = height;
  return frame;
}

void BitBtnPeer::BuildGlyphs() {
  for (Frame& f : frames_)
    f = Frame{};
  const ArgbImage& strip = button_.Glyph();
  const int count = std::max(1, button_.NumGlyphs());
  if (strip.width <= 0 || strip.height <= 0 || strip.width > kMaxImageSide ||
      strip.height > kMaxImageSide ||
      strip.pixels.size() != static_cast<size_t>(strip.width) * static_cast<size_t>(strip.height))
    return;
  const int width = strip.width / count;
  if (width <= 0)
    return;
  for (int i = 0; i < std::min(count, 2); ++i)
    frames_[i] = MakeFrame(strip, i * width, width);
}

bool BitBtnPeer::OnDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  // The second frame is the disabled look; without one the normal frame serves.
  const Frame& frame = (disabled && frames_[1].color) ? frames_[1] : frames_[0];
  if (frame.color) {
    const int dpi = Dpi();
    const int w = Scale(frame.width, dpi);
    const int h = Scale(frame.height, dpi);
    const int shift = pushed ? 1 : 0;
    const int x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - w) / 2 + shift;
    const int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - h) / 2 + shift;
    ScopedMemoryDc source(CreateCompatibleDC(dc));
    // A monochrome source paints its 0 bits in the text colour and its 1 bits in the
    // background colour: the mask clears the opaque pixels to black, then the picture is
    // or-ed into them, and the transparent pixels keep the face.
    const COLORREF old_text = SetTextColor(dc, 0x000000);
    const COLORREF old_back = SetBkColor(dc, 0xFFFFFF);
    const int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    {
      SelectionGuard use(source.get(), frame.mask.get());
      StretchBlt(dc, x, y, w, h, source.get(), 0, 0, frame.width, frame.height, SRCAND);
    }
    {
      SelectionGuard use(source.get(), frame.color.get());
      StretchBlt(dc, x, y, w, h, source.get(), 0, 0, frame.width, frame.height, SRCPAINT);
    }
    SetStretchBltMode(dc, old_mode);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
  }
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  return true;
}

class MemoPeer final : public ChildPeer {
 public:
  MemoPeer(Win32WidgetSet& set, TMemo& memo) : ChildPeer(set, memo), memo_(memo) {
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
    // Without horizontal scrolling the edit wraps long lines at its right edge.
    if (!memo.WordWrap())
      style |= ES_AUTOHSCROLL;
    if (memo.ScrollBars() == ssVertical || memo.ScrollBars() == ssBoth)
      style |= WS_VSCROLL;
    if (memo.ScrollBars() == ssHorizontal || memo.ScrollBars() == ssBoth)
      style |= WS_HSCROLL;
    if (memo.ReadOnly())
      style |= ES_READONLY;
    setting_ = true;
    Create(L"EDIT", style, WS_EX_CLIENTEDGE, JoinLines(memo.Lines()), false);
    setting_ = false;
    // The default limit (32K characters) is a relic; the text is whatever the program holds.
    SendMessageW(Window(), EM_SETLIMITTEXT, 0, 0);
    if (memo.Align() == alClient)
      ReportClientBounds();
  }

  void Sync(Prop what) override {
    if (what == Prop::Lines) {
      setting_ = true;
      SetWindowTextW(Window(), JoinLines(memo_.Lines()).c_str());
      setting_ = false;
    } else {
      ChildPeer::Sync(what);
    }
  }

  void OnCommand(WORD code) override {
    if (code != EN_CHANGE || setting_)
      return;
    const int length = GetWindowTextLengthW(Window());
    std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    const int copied = GetWindowTextW(Window(), text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(0, copied)));
    memo_.NativeLinesChanged(SplitLines(text));
  }

 protected:
  RECT TargetRect(HWND parent) const override {
    if (memo_.Align() != alClient)
      return ChildPeer::TargetRect(parent);
    RECT client{};
    GetClientRect(parent, &client);
    return client;
  }

 private:
  void ReportClientBounds() {
    RECT r{};
    GetWindowRect(Window(), &r);
    const int dpi = Dpi();
    memo_.NativeBoundsChanged(0, 0, Unscale(r.right - r.left, dpi), Unscale(r.bottom - r.top, dpi));
  }
  TMemo& memo_;
  bool setting_ = false;  ///< the text is being set by the program, not typed
};

/// A control that draws itself through TCanvas, double-buffered so that it never flickers.
class PaintedPeer final : public ChildPeer {
 public:
  PaintedPeer(Win32WidgetSet& set, TCustomControl& control)
      : ChildPeer(set, control), painted_(control) {
    Create(kPaintedClass, 0, 0, Widen(control.Caption()), true);
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
      case WM_PAINT:
        Paint();
        return 0;
      case WM_CONTEXTMENU:
        if (painted_.PopupMenu() == nullptr)
          break;
        {
          POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
          if (lparam == -1)
            GetCursorPos(&p);
          painted_.NativeContextMenu(p.x, p.y);
        }
        return 0;
      default:
        break;
    }
    return WindowPeer::HandleMessage(message, wparam, lparam);
  }

 private:
  void Paint();
  TCustomControl& painted_;
};

void PaintedPeer::Paint() {
  PAINTSTRUCT ps{};
  const ScopedPaintDc paint(BeginPaint(Window(), &ps), EndPaintFree{Window(), &ps});
  if (!paint)
    return;
  HDC screen = paint.get();
  RECT client{};
  GetClientRect(Window(), &client);
  if (client.right <= 0 || client.bottom <= 0)
    return;

  ScopedMemoryDc buffer(CreateCompatibleDC(screen));
  ScopedBitmap pixels(CreateCompatibleBitmap(screen, client.right, client.bottom));
  if (!buffer || !pixels)
    return;
  SelectionGuard use(buffer.get(), pixels.get());
  ScopedBrush background(CreateSolidBrush(ToColorRef(painted_.Color())));
  FillRect(buffer.get(), &client, background.get());

  // The control draws in 96-dpi units; the mapping mode scales shapes, pens and fonts alike.
  const int dpi = Dpi();
  if (dpi != 96) {
    SetMapMode(buffer.get(), MM_ANISOTROPIC);
    SetWindowExtEx(buffer.get(), 96, 96, nullptr);
    SetViewportExtEx(buffer.get(), dpi, dpi, nullptr);
  }
  {
    GdiCanvas canvas(buffer.get());
    canvas.Font = painted_.Font();
    GuardEvent(&painted_, [&] { painted_.NativePaint(canvas); });
  }
  SetMapMode(buffer.get(), MM_TEXT);
  BitBlt(screen, 0, 0, client.right, client.bottom, buffer.get(), 0, 0, SRCCOPY);
}

/// An invisible window that hands every message to the control's own dispatch (callback
/// windows). Without a parent it is an unowned top-level window, so that it also receives the
/// broadcasts that only top-level windows get.
class HiddenPeer final : public ChildPeer {
 public:
  HiddenPeer(Win32WidgetSet& set, TWinControl& control) : ChildPeer(set, control) {
    if (control.Parent() != nullptr) {
      Create(kHiddenClass, 0, 0, L"", true);
      ShowWindow(Window(), SW_HIDE);
      SetWindowPos(Window(), nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    own_class_ = true;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kHiddenClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, set.Instance(), static_cast<WindowPeer*>(this));
    if (window == nullptr)
      throw Exception("Cannot create the window of " + control.Name());
    Attach(window);
    created_ = true;
  }

  void Sync(Prop what) override {
    // Never shown and never sized: only its messages matter.
    if (what == Prop::Bounds || what == Prop::Visible)
      return;
    ChildPeer::Sync(what);
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    LRESULT routed = 0;
    if (RouteChildNotification(message, wparam, lparam, routed))
      return routed;
    if (!created_)
      return DefWindowProcW(Window(), message, wparam, lparam);
    TMessage m{message, wparam, lparam, 0};
    control_.NativeMessage(m);
    // The system's own messages still get their default handling; the program's and the
    // registered ones are answered by the control alone.
    if (message < WM_USER)
      return DefWindowProcW(Window(), message, wparam, lparam);
    return m.Result;
  }
};

template <class T>
T& As(TWinControl& control) {
  auto* typed = dynamic_cast<T*>(&control);
  if (typed == nullptr)
    throw Exception("Control kind does not match its class: " + control.Name());
  return *typed;
}

}  // namespace

std::unique_ptr<WindowPeer> CreatePeer(Win32WidgetSet& set, TWinControl& control) {
  switch (control.Kind()) {
    case ControlKind::Form:
      return CreateFormPeer(set, As<TForm>(control));
    case ControlKind::Button:
      return std::make_unique<ButtonPeer>(set, As<TButton>(control));
    case ControlKind::BitBtn:
      return std::make_unique<BitBtnPeer>(set, As<TBitBtn>(control));
    case ControlKind::CheckBox:
      return std::make_unique<CheckBoxPeer>(set, As<TCheckBox>(control));
    case ControlKind::Memo:
      return std::make_unique<MemoPeer>(set, As<TMemo>(control));
    case ControlKind::Painted:
      return std::make_unique<PaintedPeer>(set, As<TCustomControl>(control));
    case ControlKind::Hidden:
      break;
  }
  return std::make_unique<HiddenPeer>(set, control);
}

}  // namespace platform::win32
