// The Win32 backend against the real window manager of the system (Wine under Xvfb here):
// real windows, real messages, real GDI pixels.
#include "ui/win32/ui_internal.h"  // the layer's headers, then windows.h

#include <commctrl.h>
#include <gtest/gtest.h>
#include <optional>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/system_services.h"
#include "ui/win32/ui_canvas.h"
#include "ui/win32/ui_text.h"

namespace {

using platform::win32::DpiOf;
using platform::win32::Scale;

// Several tests call this before Show and then query the window, so Handle() has to yield a real
// window on demand, not just once the form is visible.
HWND Hwnd(TWinControl& control) {
  return reinterpret_cast<HWND>(control.Handle());
}

/// Handles messages until `done` holds or the time is up (the X server answers asynchronously).
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 3000) {
  // The steady clock keeps the deadline right even if the system's wall clock is changed during
  // the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    // Messages are handled before the condition is tested, so a state that some queued message
    // brings about is seen in the same round.
    Application->ProcessMessages();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more round after the deadline: a message that arrived during the last sleep still counts,
  // and a timeout of 0 still handles what is already queued.
  Application->ProcessMessages();
  return done();
}

// The condition never holds, so this runs for the whole time. Tests use it to give unwanted
// effects, such as a second click or a late resize, a chance to appear.
void Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

/// Runs `action` once from inside whatever message loop is running `delay_ms` from now (a
/// popup menu's, a message box's): a thread timer reaches every loop of the thread.
class LaterInLoop {
 public:
  // The action is stored before the timer starts, so the callback cannot find it empty. It lives
  // in one static slot, so a second object made while the first is waiting would replace its
  // action: keep one alive at a time. With a null window SetTimer ignores the id passed in and
  // returns a new one, which the destructor needs.
  LaterInLoop(int delay_ms, std::function<void()> action) {
    pending_ = std::move(action);
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(delay_ms), &LaterInLoop::Fire);
  }
  // Covers the case where the timer never fired. The action usually captures a test's locals by
  // reference, so it must not outlive the scope that declared this object.
  ~LaterInLoop() {
    KillTimer(nullptr, id_);
    pending_ = nullptr;
  }
  LaterInLoop(const LaterInLoop&) = delete;
  LaterInLoop& operator=(const LaterInLoop&) = delete;

 private:
  // A system timer repeats until it is killed, so it is killed first. The action is then moved out
  // of the slot before it runs: if it pumps messages itself, nothing is left there to run a second
  // time.
  static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto action = std::move(pending_);
    pending_ = nullptr;
    if (action)
      action();
  }
  // Static because a timer callback receives no user pointer through which it could reach the
  // object.
  static inline std::function<void()> pending_;
  UINT_PTR id_ = 0;
};

// Gives each test fresh services and a fresh TApplication. Forms made with MakeForm belong to that
// application, so a test frees a form itself just where it must be gone before the test goes on.
class Win32Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.emplace(nullptr);
    app_ = new TApplication();
    app_->SetTitle("Varnok");
  }
  // The reverse of SetUp: the application is freed while the services still exist.
  void TearDown() override {
    app_->Free();
    services_.reset();
    // A quit that a test left behind must not end the next test's loops.
    MSG msg;
    // PeekMessageW returns TRUE for WM_QUIT as well, where GetMessageW would return 0, so the loop
    // does not stop at a quit but empties the queue. Nothing is dispatched, so no handler runs
    // here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  /// A form of the given client size, owned by the application.
  TForm* MakeForm(int client_width, int client_height) {
    auto* form = new TForm(app_);
    form->SetCaption("Varnok");
    form->SetBounds(40, 40, client_width, client_height);
    return form;
  }

  /// Shows the form and waits until the system has made it the active window.
  static bool ShowActive(TForm* form) {
    // Showing alone does not guarantee activation, so the foreground is requested and then
    // awaited. The result is false when it has not happened within three seconds; callers assert
    // on it because focus and key tests mean nothing in an inactive form.
    form->Show();
    SetForegroundWindow(Hwnd(*form));
    return PumpUntil([&] { return GetActiveWindow() == Hwnd(*form); });
  }

  // Optional so that the services are built in SetUp and destroyed in TearDown at a chosen moment,
  // not with the fixture object.
  std::optional<platform::SystemServices> services_;
  TApplication* app_ = nullptr;
};

// ---- Forms ---------------------------------------------------------------------------------

TEST_F(Win32Ui, FormClientAreaIsTheRequestedSizeBeforeAndAfterShowing) {
  // 17 x 3 is the hard case: it is smaller than the minimum size the system normally imposes on a
  // window with a caption.
  for (auto [w, h] : {std::pair{100, 65}, std::pair{566, 409}, std::pair{17, 3}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TForm* form = MakeForm(w, h);
    HWND window = Hwnd(*form);
    const int dpi = DpiOf(window);
    RECT client{};
    GetClientRect(window, &client);
    // The window is measured in device pixels and the component in its own unscaled units. The
    // expectations on the window therefore go through Scale, while ClientWidth and ClientHeight
    // must still return exactly w and h.
    EXPECT_EQ(client.right, Scale(w, dpi));
    EXPECT_EQ(client.bottom, Scale(h, dpi));
    form->Show();
    // The window manager may resize a window some time after it is mapped, so the size is measured
    // again once that has had time to happen.
    Pump(200);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, Scale(w, dpi));
    EXPECT_EQ(client.bottom, Scale(h, dpi));
    EXPECT_EQ(form->ClientWidth(), w);
    EXPECT_EQ(form->ClientHeight(), h);
    form->Free();
  }
}

TEST_F(Win32Ui, FormIsAFixedDialogFrameOwnedByTheApplicationWindow) {
  TForm* form = MakeForm(100, 65);
  HWND window = Hwnd(*form);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Comparing with the whole mask
  // keeps a window that merely has a border from passing.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_NE(ex_style & WS_EX_DLGMODALFRAME, 0);
  EXPECT_EQ(GetWindow(window, GW_OWNER), reinterpret_cast<HWND>(app_->Handle()));

  wchar_t caption[32] = {};
  GetWindowTextW(reinterpret_cast<HWND>(app_->Handle()), caption, 32);
  EXPECT_STREQ(caption, L"Varnok");
  // The application window exists and carries the title, but stays hidden while the program is not
  // minimised.
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(app_->Handle())));
}

TEST_F(Win32Ui, StayOnTopSwitchesTheSameWindow) {
  TForm* form = MakeForm(100, 65);
  HWND window = Hwnd(*form);
  form->Show();
  auto topmost = [&] { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  EXPECT_FALSE(topmost());
  form->SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(topmost());
  // The style has to change on the living window. If it were recreated, handles taken earlier,
  // like the one in this test, would be dead.
  EXPECT_EQ(Hwnd(*form), window);
  form->SetFormStyle(fsNormal);
  EXPECT_FALSE(topmost());
  EXPECT_EQ(Hwnd(*form), window);
  EXPECT_TRUE(IsWindow(window));

  // A form that asks for it before its window exists is topmost from the start.
  TForm* on_top = MakeForm(50, 50);
  // The style is set before Hwnd first asks for the handle, so this checks the creation path and
  // not the later switch.
  on_top->SetFormStyle(fsStayOnTop);
  EXPECT_NE(GetWindowLongW(Hwnd(*on_top), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(Win32Ui, MovingTheWindowUpdatesLeftAndTop) {
  TForm* form = MakeForm(100, 65);
  HWND window = Hwnd(*form);
  form->Show();
  Pump(100);
  // The zero width and height are ignored because of SWP_NOSIZE. The move goes straight to the
  // system, past the component, which can learn of it just from the messages that follow.
  SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return form->Left() == 123 && form->Top() == 77; }))
      << form->Left() << "," << form->Top();
  EXPECT_EQ(form->ClientWidth(), 100);
  EXPECT_EQ(form->ClientHeight(), 65);
}

TEST_F(Win32Ui, ScreenCenterAppliesAtTheFirstShowingOnly) {
  TForm* form = MakeForm(566, 409);
  form->SetPosition(poScreenCenter);
  HWND window = Hwnd(*form);
  form->Show();
  Pump(100);
  RECT frame{};
  GetWindowRect(window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& screen = monitor.rcMonitor;
  // Centring counts the whole frame with caption and borders, against the full monitor and not its
  // work area. On a screen 1024 wide, a frame 572 wide starts at (1024 - 572) / 2 = 226.
  EXPECT_EQ(frame.left,
            screen.left + ((screen.right - screen.left) - (frame.right - frame.left)) / 2);
  EXPECT_EQ(frame.top,
            screen.top + ((screen.bottom - screen.top) - (frame.bottom - frame.top)) / 2);
  EXPECT_TRUE(form->Positioned());
  EXPECT_EQ(form->Left(), frame.left);

  form->Hide();
  // The bounds change while the form is hidden. If the second Show centred again, the frame would
  // not end up at 10, 20.
  form->SetBounds(10, 20, 566, 409);
  form->Show();
  Pump(100);
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
}

TEST_F(Win32Ui, CloseBoxAsksTheFormAndNeverDestroysTheWindow) {
  TForm* form = MakeForm(100, 65);
  HWND window = Hwnd(*form);
  bool allow = false;
  int asked = 0;
  form->OnCloseQuery = [&](TObject*, bool& can_close) {
    ++asked;
    can_close = allow;
  };
  form->Show();
  // SendMessageW returns after the window has handled the message, so the results can be checked
  // at once without pumping.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(IsWindowVisible(window));
  // FALSE here refuses the end of the session: a form that may not close also holds up the logoff.
  // The question itself closes nothing, even when the answer is TRUE.
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), FALSE);

  allow = true;
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  SendMessageW(window, WM_CLOSE, 0, 0);
  // Two WM_CLOSE and two WM_QUERYENDSESSION messages were sent, and each asked the form once: 1 +
  // 1 + 1 + 1 = 4.
  EXPECT_EQ(asked, 4);            // the end-of-session questions asked too
  EXPECT_FALSE(form->Visible());  // not the main form: a close hides it
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindow(window));
}

// ---- Buttons and check boxes ---------------------------------------------------------------

TEST_F(Win32Ui, ButtonClickRaisesOnClickOnce) {
  TForm* form = MakeForm(200, 100);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 75, 25);
  button->SetCaption("Button1");
  int clicks = 0;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  form->Show();
  HWND window = Hwnd(*button);
  EXPECT_EQ(GetParent(window), Hwnd(*form));
  EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP, 0);
  // BM_CLICK makes the button act as if pressed and released, and the button notifies its parent.
  // The click therefore travels through the form's window before it reaches OnClick.
  SendMessageW(window, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32Ui, FirstInTabOrderTakesTheFocusAndEnterOrSpaceClicksIt) {
  // The two keys take different routes. A system button clicks on Space by itself, when the key is
  // released, while Enter needs the program's message handling to turn it into a click.
  for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Space");
    TForm* form = MakeForm(100, 65);
    // Created first but without a tab position: the button still comes first.
    auto* box = new TCheckBox(form);
    box->SetParent(form);
    box->SetBounds(84, 0, 15, 17);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(344, 24, 75, 25);  // outside the client area, still the focus
    button->SetTabOrder(0);
    int clicks = 0;
    int box_clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    box->OnClick = [&](TObject*) { ++box_clicks; };
    ASSERT_TRUE(ShowActive(form));
    // Activation and focus are separate steps, so an active form does not yet prove that the
    // button has the focus. The handles are printed to show where the focus went instead.
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Hwnd(*button); }))
        << "focus " << GetFocus() << " button " << Hwnd(*button) << " box " << Hwnd(*box)
        << " form " << Hwnd(*form) << " active " << GetActiveWindow();

    // The keys arrive as the keyboard would send them, through the program's message loop.
    HWND target = GetFocus();
    // The last argument is the key's state as the keyboard driver reports it. 1 is a repeat count
    // of one; the release adds the two top bits, which say the key was down before and is now
    // going up.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }, 2000));
    // The wait above ends at the first click. This extra time lets a second one arrive, for
    // instance if both the press and the release were counted.
    Pump(50);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box_clicks, 0);
    EXPECT_FALSE(box->Checked());
    form->Free();
  }
}

TEST_F(Win32Ui, CheckBoxShowsTheComponentStateAndClicksOncePerChange) {
  TForm* form = MakeForm(100, 65);
  auto* box = new TCheckBox(form);
  box->SetParent(form);
  box->SetBounds(84, 0, 15, 17);
  std::vector<bool> seen;
  box->OnClick = [&](TObject*) { seen.push_back(box->Checked()); };
  form->Show();
  HWND window = Hwnd(*box);
  // Button types are values within a mask, not separate bits, so the masked value is compared as a
  // whole. BS_CHECKBOX does not toggle itself, which leaves the component in charge of the state;
  // BS_AUTOCHECKBOX would change the mark on its own.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX);

  box->SetChecked(true);  // the program's change
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);
  box->SetChecked(true);  // no change, no click
  EXPECT_EQ(seen, (std::vector<bool>{true}));

  // The click finds the box checked and clears it. In all, the handler saw true from the first
  // SetChecked, nothing from the repeated one and false from this click.
  SendMessageW(window, BM_CLICK, 0, 0);  // the user's click
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(Win32Ui, AnExceptionInAHandlerBecomesTheErrorBoxAndTheProgramGoesOn) {
  TForm* form = MakeForm(100, 65);
  auto* box = new TCheckBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 15, 17);
  // The check box's click is not guarded by the component: the backend's guard must hold.
  box->OnClick = [](TObject*) { throw Exception("保存できません"); };
  form->Show();
  std::wstring box_caption;
  std::wstring box_text;
  // The error box runs its own loop inside the click sent below, so that call does not return
  // until the box is closed. Reading and dismissing it must therefore happen from a timer within
  // that loop.
  LaterInLoop close_box(300, [&] {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (dialog == nullptr)
      return;
    wchar_t buffer[256] = {};
    GetWindowTextW(dialog, buffer, 256);
    box_caption = buffer;
    GetDlgItemTextW(dialog, 0xFFFF, buffer, 256);  // the message text's static control
    box_text = buffer;
    // Posted and not sent, so the box closes after this callback has returned. Both texts have
    // been copied by then.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(Hwnd(*box), BM_CLICK, 0, 0);
  EXPECT_EQ(box_caption, L"Varnok");
  // The box adds a full stop to a message that has none.
  EXPECT_EQ(box_text, platform::win32::Widen("保存できません."));
  EXPECT_TRUE(box->Checked());  // the state changed before the handler failed
  EXPECT_TRUE(IsWindow(Hwnd(*form)));
}

TEST_F(Win32Ui, BitBtnShowsFrameZeroOrTheDisabledFrameWithoutTheTransparentColour) {
  TForm* form = MakeForm(100, 65);
  auto* button = new TBitBtn(form);
  button->SetParent(form);
  button->SetBounds(0, 0, 17, 17);
  // Two 16 x 16 frames on olive: a red block for the normal look, a grey one for disabled.
  platform::ArgbImage strip{32, 16, std::vector<std::uint32_t>(32 * 16, 0xFF808000)};
  // The coloured blocks cover x 4 to 11 in the first frame and 20 to 27 in the strip for the
  // second, leaving an olive border in both. The bottom-left pixel stays olive, as does the border
  // tested below.
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) {
      strip.pixels[static_cast<size_t>(y * 32 + x)] = 0xFFFF0000;
      strip.pixels[static_cast<size_t>(y * 32 + 16 + x)] = 0xFF808080;
    }
  }
  button->SetGlyph(strip);
  button->SetNumGlyphs(2);
  button->SetHint("非表示");
  button->SetShowHint(true);
  ASSERT_TRUE(ShowActive(form));
  HWND window = Hwnd(*button);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

  // Forces a repaint before reading, so the pixel shows the button's present state and not what
  // was drawn before the last change. A window's DC must be released with the same window, which
  // is why the deleter carries it.
  auto pixel = [&](int x, int y) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    platform::win32::ScopedWindowDc dc(GetDC(window), platform::win32::ReleaseDcFree{window});
    return GetPixel(dc.get(), x, y);
  };
  // The glyph sits centred: 17 - 16 leaves it at the top-left corner.
  EXPECT_EQ(pixel(8, 8), RGB(0xFF, 0, 0));
  EXPECT_NE(pixel(2, 8), RGB(0x80, 0x80, 0));  // olive is see-through
  button->SetEnabled(false);
  // Pixel 8, 8 of the button now comes from x 16 + 8 = 24 of the strip, inside the grey block.
  EXPECT_EQ(pixel(8, 8), RGB(0x80, 0x80, 0x80));

  // The hint is a tooltip of the form.
  HWND tip = nullptr;
  // Searches the windows of this thread alone, since a desktop-wide search by class could find
  // another program's tooltip.
  for (HWND w : platform::win32::ThreadWindows()) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (std::wstring(name) == TOOLTIPS_CLASSW)
      tip = w;
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  // The tip carries the hint's text, in a face that has its glyphs whatever the locale.
  // (Whether it pops up under the pointer depends on the pointer, which other programs on the
  // display may move: that part is checked by hand.)
  wchar_t text[32] = {};
  TTTOOLINFOW info{};
  // The shorter structure size is accepted by old and new versions of the common controls; the
  // full size is rejected by versions before 6.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = Hwnd(*form);
  // A tool is identified by the pair of owner window and id. The form is the owner and the
  // button's window handle serves as the id, so both must match what was registered or no text
  // comes back.
  info.uId = reinterpret_cast<UINT_PTR>(window);
  info.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(text, L"\u975E\u8868\u793A");
  LOGFONTW font{};
  auto* tip_font = reinterpret_cast<HFONT>(SendMessageW(tip, WM_GETFONT, 0, 0));
  ASSERT_NE(tip_font, nullptr);
  GetObjectW(tip_font, sizeof(font), &font);
  EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
}

// ---- Memo ----------------------------------------------------------------------------------

TEST_F(Win32Ui, MemoFillsTheFormWrapsAndRoundTripsJapaneseText) {
  TForm* form = MakeForm(566, 409);
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->SetScrollBars(ssVertical);
  // The list holds an empty line and a line that begins with an ideographic space; both must
  // survive the trip to the edit control and back.
  const std::vector<std::string> lines{
      "Varnok V2.1", "", "S.M.A.R.T.を利用してハードディスクの温度を測定表示するソフトです。",
      "　１分ごとに大きさを訂正するようにした"};
  memo->SetLines(lines);
  form->Show();
  HWND edit = Hwnd(*memo);

  const LONG style = GetWindowLongW(edit, GWL_STYLE);
  EXPECT_NE(style & ES_MULTILINE, 0);
  EXPECT_NE(style & WS_VSCROLL, 0);
  EXPECT_EQ(style & (ES_AUTOHSCROLL | WS_HSCROLL), 0);  // long lines wrap
  RECT client{};
  RECT frame{};
  GetClientRect(Hwnd(*form), &client);
  GetWindowRect(edit, &frame);
  // The edit's outer size is compared with the form's client area in pixels, then with the
  // component's own units. No bounds were set on the memo: its size comes from alClient alone.
  EXPECT_EQ(frame.right - frame.left, client.right);
  EXPECT_EQ(frame.bottom - frame.top, client.bottom);
  EXPECT_EQ(memo->Width(), 566);
  EXPECT_EQ(memo->Height(), 409);

  std::wstring shown(512, L'\0');
  // GetWindowTextW returns the length without the terminating null, so resizing to it drops the
  // unused rest of the 512 characters.
  shown.resize(static_cast<size_t>(GetWindowTextW(edit, shown.data(), 512)));
  // Lines are joined with CR LF and the last has none after it. A trailing break would come back
  // as an extra empty line.
  EXPECT_EQ(shown,
            L"Varnok V2.1\r\n\r\nS.M.A.R.T.\u3092\u5229\u7528\u3057\u3066\u30CF\u30FC\u30C9"
            L"\u30C7\u30A3\u30B9\u30AF\u306E\u6E29\u5EA6\u3092\u6E2C\u5B9A\u8868\u793A\u3059"
            L"\u308B\u30BD\u30D5\u30C8\u3067\u3059\u3002\r\n\u3000\uFF11\u5206\u3054\u3068"
            L"\u306B\u5927\u304D\u3055\u3092\u8A02\u6B63\u3059\u308B\u3088\u3046\u306B\u3057"
            L"\u305F");
  EXPECT_EQ(memo->Lines(), lines);  // setting the text is not an edit

  // The user's typing reaches the component's lines.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(L"\u4E00\u884C\r\n\u4E8C\u884C"));
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"一行", "二行"}));
}

// ---- Popup menus ---------------------------------------------------------------------------

class CountingControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint(TCanvas& canvas) override {
    canvas.Brush.Color = clNavy;
    canvas.FillRect(TRect{0, 0, Width(), Height()});
  }
};

TEST_F(Win32Ui, PopupMenuChoiceRunsThatItemsClick) {
  struct Case {
    WPARAM key;
    const char* clicked;
  };
  // The letters are the mnemonics marked with & in the captions, and Escape leaves the menu with
  // nothing chosen, hence the empty expectation.
  for (const Case c : {Case{'h', "help"}, Case{'x', "exit"}, Case{VK_ESCAPE, ""}}) {
    SCOPED_TRACE(c.clicked);
    TForm* form = MakeForm(100, 65);
    auto* gauge = new CountingControl(form);
    gauge->SetParent(form);
    gauge->SetBounds(0, 0, 100, 65);
    auto* menu = new TPopupMenu(form);
    auto* help = new TMenuItem(form);
    help->SetCaption("ヘルプ(&H)");
    auto* line = new TMenuItem(form);
    line->SetCaption("-");
    auto* exit = new TMenuItem(form);
    exit->SetCaption("終了(&X)");
    std::string clicked;
    help->OnClick = [&](TObject*) { clicked += "help"; };
    exit->OnClick = [&](TObject*) { clicked += "exit"; };
    // The separator gets a handler too, so a choice mapped to the wrong position would show up as
    // "line".
    line->OnClick = [&](TObject*) { clicked += "line"; };
    menu->Add(help);
    menu->Add(line);
    menu->Add(exit);
    gauge->SetPopupMenu(menu);
    ASSERT_TRUE(ShowActive(form));

    bool menu_seen = false;
    // The menu runs a modal loop inside the WM_CONTEXTMENU call below, so the choice has to be
    // made from a timer that this loop dispatches.
    LaterInLoop choose(300, [&] {
      HWND open = FindWindowW(L"#32768", nullptr);
      menu_seen = open != nullptr && IsWindowVisible(open);
      // Keys go to the thread's queue, which the menu's own loop reads.
      HWND owner = reinterpret_cast<HWND>(app_->Handle());
      // The menu's loop takes Escape as a key press but matches mnemonics against characters, so
      // the two are posted as different messages.
      if (c.key == VK_ESCAPE) {
        PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
      } else {
        PostMessageW(owner, WM_CHAR, c.key, 1);
      }
    });
    // A right click on the painted control (the system turns it into WM_CONTEXTMENU).
    RECT r{};
    GetWindowRect(Hwnd(*gauge), &r);
    // WM_CONTEXTMENU carries screen coordinates, so the point is built from the window's screen
    // rectangle: 20 pixels in from its top-left corner.
    SendMessageW(Hwnd(*gauge), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd(*gauge)),
                 MAKELPARAM(r.left + 20, r.top + 20));
    EXPECT_TRUE(menu_seen);
    // Nothing is pumped in between, so the item's handler must have run before the call returned.
    // The handlers append, so a double click would give "helphelp".
    EXPECT_EQ(clicked, c.clicked);
    form->Free();
  }
}

// ---- Painting ------------------------------------------------------------------------------

class Shapes : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  TSize text_size;

 protected:
  // The shapes are laid out so that each probe in the tests hits one of them or clear background;
  // moving a shape means moving its probes. The order matters as well, because pen and brush
  // settings stay in force until they are changed.
  void Paint(TCanvas& canvas) override {
    canvas.Brush.Color = clRed;
    canvas.FillRect(TRect{0, 0, 20, 20});
    canvas.Pen.Width = 0;
    canvas.Brush.Color = clBlue;
    canvas.Ellipse(TRect{20, 0, 40, 20});
    canvas.Pen.Color = clLime;
    canvas.Pen.Width = 3;
    // Three pixels wide around y = 30, so it covers rows 29 to 31. The probes take 29 and 31 as
    // lime and 33 as background.
    canvas.Line(TPoint{0, 30}, TPoint{40, 30});
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = clBtnFace;
    canvas.Polygon({TPoint{40, 0}, TPoint{59, 0}, TPoint{40, 19}});
    // From here on shapes are outlined without being filled, so the second ellipse keeps the
    // background inside.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Ellipse(TRect{40, 22, 60, 42});
    canvas.Font.Color = clNavy;
    // A negative height asks for the height of the characters themselves, a positive one would
    // include the leading above them.
    canvas.Font.Height = -12;
    canvas.TextAt(2, 40, "38");
    // Measured while painting, with the same font selected, so the test knows the box in which to
    // look for the text.
    text_size = canvas.TextExtent("38");
  }
};

TEST_F(Win32Ui, RenderToImageDrawsTheCanvasShapes) {
  auto* control = new Shapes(app_);
  control->SetColor(clWhite);
  const platform::ArgbImage image = platform::RenderToImage(*control, 64, 64);
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 64);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its lowest byte, while the image keeps it above green and blue. A face
  // of RGB(0xD4, 0xD0, 0xC8) is 0x00C8D0D4 as a COLORREF and becomes 0xFFD4D0C8 here.
  const std::uint32_t face_argb =
      0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  struct Probe {
    int x;
    int y;
    std::uint32_t argb;
    const char* what;
  };
  // Right and bottom edges are exclusive: the rectangle 0, 0, 20, 20 ends at pixel 19, 19, and 20,
  // 20 is background again.
  for (const Probe p : {
           Probe{5, 5, 0xFFFF0000, "filled rectangle"},
           Probe{19, 19, 0xFFFF0000, "rectangle's last pixel"},
           Probe{20, 20, 0xFFFFFFFF, "outside the rectangle"},
           Probe{30, 10, 0xFF0000FF, "ellipse centre"},
           Probe{20, 0, 0xFFFFFFFF, "ellipse's corner stays background"},
           Probe{10, 29, 0xFF00FF00, "thick line, upper row"},
           Probe{10, 31, 0xFF00FF00, "thick line, lower row"},
           Probe{10, 33, 0xFFFFFFFF, "below the line"},
           Probe{44, 4, face_argb, "polygon filled with a system colour"},
           Probe{40, 0, 0xFF000000, "polygon outline"},
           Probe{50, 32, 0xFFFFFFFF, "hollow ellipse inside"},
           Probe{40, 32, 0xFF000000, "hollow ellipse outline"},
       }) {
    EXPECT_EQ(image.At(p.x, p.y), p.argb) << p.what << " at " << p.x << "," << p.y;
  }
  // The text is navy on the untouched background, within the measured box.
  ASSERT_GT(control->text_size.cx, 0);
  ASSERT_GT(control->text_size.cy, 0);
  int navy = 0;
  for (int y = 40; y < 40 + control->text_size.cy && y < 64; ++y) {
    for (int x = 2; x < 2 + control->text_size.cx && x < 64; ++x) {
      // Counts pure navy alone. Smoothed edge pixels are blends and do not match, so the test asks
      // for just a few hits and does not depend on the font's exact shapes.
      if (image.At(x, y) == 0xFF000080)
        ++navy;
    }
  }
  EXPECT_GT(navy, 4);
}

TEST_F(Win32Ui, RenderToImageRefusesImpossibleSizes) {
  auto* control = new Shapes(app_);
  // The last size is 2^40 pixels. A product taken in 32 bits would wrap to 0 and look harmless, so
  // the size has to be refused before anything is multiplied that way or allocated.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{1 << 20, 1 << 20}}) {
    const platform::ArgbImage image = platform::RenderToImage(*control, w, h);
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST_F(Win32Ui, PaintedControlDrawsOnScreenThroughTheSameCanvas) {
  TForm* form = MakeForm(100, 65);
  auto* control = new Shapes(form);
  control->SetParent(form);
  control->SetBounds(0, 0, 64, 64);
  control->SetColor(clWhite);
  ASSERT_TRUE(ShowActive(form));
  HWND window = Hwnd(*control);
  // Paints at once, before the pixels are read, without waiting for the message loop.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  platform::win32::ScopedWindowDc dc(GetDC(window), platform::win32::ReleaseDcFree{window});
  EXPECT_EQ(GetPixel(dc.get(), 5, 5), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(dc.get(), 30, 10), RGB(0, 0, 0xFF));
  EXPECT_EQ(GetPixel(dc.get(), 20, 20), RGB(0xFF, 0xFF, 0xFF));
}

// ---- Timers, icons, modal showing ----------------------------------------------------------

TEST_F(Win32Ui, TimerTicksWhileEnabledOnly) {
  auto* timer = new TTimer(app_);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  timer->SetInterval(20);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
  timer->SetEnabled(false);
  // A tick may already be under way when the timer is disabled, so the count is taken after a
  // short wait. The 150 ms that follow would hold about seven more ticks at this interval.
  Pump(50);
  const int stopped_at = ticks;
  Pump(150);
  EXPECT_EQ(ticks, stopped_at);
  timer->SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks > stopped_at; }));
}

TEST_F(Win32Ui, IconKeepsColoursAndTransparency) {
  platform::ArgbImage image{16, 16, std::vector<std::uint32_t>(256, 0)};
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x)
      image.pixels[static_cast<size_t>(y * 16 + x)] = 0xFF00FF00;
  }
  TIcon icon;
  icon.Assign(image);
  ASSERT_NE(icon.Handle(), 0u);
  HICON handle = reinterpret_cast<HICON>(icon.Handle());
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(handle, &info));
  // GetIconInfo hands out copies of both bitmaps, which the caller must delete; the scoped holders
  // do that.
  platform::win32::ScopedBitmap mask(info.hbmMask);
  platform::win32::ScopedBitmap color(info.hbmColor);
  BITMAP bm{};
  GetObjectW(color.get(), sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 16);

  // Drawn on white: the disc shows, the transparent border lets the white through.
  platform::win32::ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
  platform::win32::ScopedWindowDc screen(GetDC(nullptr), platform::win32::ReleaseDcFree{});
  // Made compatible with the screen and not with the memory DC, because a new memory DC holds a 1
  // x 1 monochrome bitmap and the result would be monochrome too.
  platform::win32::ScopedBitmap canvas(CreateCompatibleBitmap(screen.get(), 16, 16));
  // Declared after the DC and the bitmap so that it is destroyed before them: a bitmap cannot be
  // deleted while it is selected into a DC.
  platform::win32::SelectionGuard use(dc.get(), canvas.get());
  RECT all{0, 0, 16, 16};
  FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc.get(), 0, 0, handle, 16, 16, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(dc.get(), 8, 8), RGB(0, 0xFF, 0));
  EXPECT_EQ(GetPixel(dc.get(), 1, 1), RGB(0xFF, 0xFF, 0xFF));

  // A malformed picture gives an empty icon, not a crash.
  TIcon broken;
  // Three pixels where 16 x 16 needs 256.
  broken.Assign(platform::ArgbImage{16, 16, std::vector<std::uint32_t>(3, 0)});
  EXPECT_EQ(broken.Handle(), 0u);
}

TEST_F(Win32Ui, ModalShowingDisablesTheOtherFormsUntilItCloses) {
  TForm* main = MakeForm(100, 65);
  ASSERT_TRUE(ShowActive(main));
  TForm* about = MakeForm(200, 100);
  auto* timer = new TTimer(app_);
  timer->SetInterval(50);
  bool main_enabled_while_modal = true;
  // Runs inside ShowModal's loop, which is the one place where the test can look at the other form
  // during the showing. The state is read before Close, since closing enables the form again.
  timer->OnTimer = [&](TObject*) {
    timer->SetEnabled(false);
    main_enabled_while_modal = IsWindowEnabled(Hwnd(*main)) != FALSE;
    about->Close();
  };
  // The form was closed without choosing a result, and that counts as cancel.
  EXPECT_EQ(about->ShowModal(), mrCancel);
  EXPECT_FALSE(main_enabled_while_modal);
  EXPECT_TRUE(IsWindowEnabled(Hwnd(*main)));
  EXPECT_FALSE(IsWindowVisible(Hwnd(*about)));
  EXPECT_FALSE(about->Visible());
}

// However a form comes on screen during the showing (the monitor window from the tray's click,
// a form made meanwhile), it takes no input until the showing ends.
TEST_F(Win32Ui, FormsShownDuringAModalShowingTakeNoInput) {
  TForm* monitor = MakeForm(100, 65);  // hidden when the showing begins
  TForm* about = MakeForm(200, 100);
  TForm* later = nullptr;
  auto* timer = new TTimer(app_);
  timer->SetInterval(50);
  bool monitor_visible = false;
  bool monitor_enabled = true;
  bool later_enabled = true;
  timer->OnTimer = [&](TObject*) {
    // Disabled first because the handler pumps messages further down; another tick would otherwise
    // re-enter it and make a second form.
    timer->SetEnabled(false);
    monitor->Show();
    later = MakeForm(50, 50);
    later->Show();
    // Windows made for a shown form come on screen from the message loop.
    PumpUntil([&] { return IsWindowVisible(Hwnd(*monitor)) && IsWindowVisible(Hwnd(*later)); });
    monitor_visible = IsWindowVisible(Hwnd(*monitor)) != FALSE;
    monitor_enabled = IsWindowEnabled(Hwnd(*monitor)) != FALSE;
    later_enabled = IsWindowEnabled(Hwnd(*later)) != FALSE;
    about->Close();
  };
  about->ShowModal();
  // Still null if the timer never fired, in which case the handle checks below would dereference
  // it.
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(monitor_visible);
  EXPECT_FALSE(monitor_enabled);
  EXPECT_FALSE(later_enabled);
  // The end of the showing must enable both the form that was hidden at its start and the one that
  // did not exist yet.
  EXPECT_TRUE(IsWindowEnabled(Hwnd(*monitor)));
  EXPECT_TRUE(IsWindowEnabled(Hwnd(*later)));
}

// The application's own window stands for the minimised program and goes when it comes back.
TEST_F(Win32Ui, MinimizeShowsTheApplicationWindowMinimisedAndRestoreHidesIt) {
  TForm* monitor = MakeForm(100, 65);
  monitor->Show();
  Pump(50);
  HWND app_window = reinterpret_cast<HWND>(Application->Handle());
  Application->Minimize();
  Pump(50);
  EXPECT_TRUE(IsWindowVisible(app_window));
  EXPECT_TRUE(IsIconic(app_window));
  // Minimising hides the form's window itself instead of leaving it on screen beside the minimised
  // application window.
  EXPECT_FALSE(IsWindowVisible(Hwnd(*monitor)));
  // The user restores the minimised window: the program comes back.
  SendMessageW(app_window, WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump(50);
  EXPECT_FALSE(Application->Minimized());
  EXPECT_FALSE(IsWindowVisible(app_window));
  EXPECT_TRUE(IsWindowVisible(Hwnd(*monitor)));
  EXPECT_TRUE(monitor->Visible());
}

TEST_F(Win32Ui, QuitDuringAModalShowingEndsItAndReachesTheOuterLoop) {
  TForm* about = MakeForm(200, 100);
  auto* timer = new TTimer(app_);
  timer->SetInterval(50);
  timer->OnTimer = [&](TObject*) {
    timer->SetEnabled(false);
    platform::WidgetSet().QuitMessageLoop();
  };
  about->ShowModal();
  EXPECT_FALSE(IsWindowVisible(Hwnd(*about)));
  MSG msg{};
  // The modal loop ends on the quit, so it must pass it on for the outer loop to see. The filter
  // picks out WM_QUIT alone, and PM_REMOVE takes it from the queue.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// ---- Callback windows and the desktop ------------------------------------------------------

class Callback : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::uint32_t> seen;

 protected:
  // Messages below WM_USER are dropped here, so the ones a window gets while being created or
  // destroyed do not appear in the list. The 42 lets the test see that the result travels back to
  // the sender.
  void WndProc(TMessage& message) override {
    if (message.Msg >= WM_USER) {
      seen.push_back(message.Msg);
      message.Result = 42;
    }
  }
};

TEST_F(Win32Ui, HiddenWindowHandsMessagesToTheControl) {
  auto* callback = new Callback(app_);
  HWND window = Hwnd(*callback);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);  // top level: it hears broadcasts too
  EXPECT_EQ(platform::win32::ControlOfWindow(window), callback);
  EXPECT_EQ(services_->widget_set().FindControl(callback->Handle()), callback);
  // A sent message returns the control's result directly. The posted one below has no result to
  // return and arrives when the loop runs.
  EXPECT_EQ(SendMessageW(window, WM_USER + 101, 1, WM_LBUTTONUP), 42);
  PostMessageW(window, WM_USER + 101, 1, WM_RBUTTONUP);
  Pump(50);
  EXPECT_EQ(callback->seen, (std::vector<std::uint32_t>{WM_USER + 101, WM_USER + 101}));
  callback->Free();
  EXPECT_FALSE(IsWindow(window));
  // The handle's value is still held after the window is gone. Looking it up must give null and
  // not a pointer to the freed control.
  EXPECT_EQ(platform::win32::ControlOfWindow(window), nullptr);
}

TEST_F(Win32Ui, ApplicationWindowHooksSeeItsMessages) {
  // The number is assigned at run time and is the same for every program that registers this text.
  // The Windows shell broadcasts it when the taskbar is created.
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  int heard = 0;
  // Returning true claims the message and sends back the result; false lets it go on. The hook
  // captures locals by reference, so it has to be removed before the test ends.
  const int id = platform::win32::AddApplicationMessageHook(
      [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != taskbar_created)
          return false;
        ++heard;
        result = 7;
        return true;
      });
  HWND app = platform::win32::ApplicationWindow();
  ASSERT_EQ(app, reinterpret_cast<HWND>(app_->Handle()));
  EXPECT_EQ(SendMessageW(app, taskbar_created, 0, 0), 7);
  platform::win32::RemoveApplicationMessageHook(id);
  // Sent again after the removal: the count has to stay at 1.
  SendMessageW(app, taskbar_created, 0, 0);
  EXPECT_EQ(heard, 1);
}

TEST_F(Win32Ui, DesktopToolWindowBitOnTheApplicationWindow) {
  const platform::NativeHandle app = app_->Handle();
  platform::IDesktop& desktop = platform::Desktop();
  const std::int32_t before = desktop.GetWindowLongA(app, platform::kGwlExStyle);
  // The call returns the previous value, and the new bit is added to it so that the window's other
  // extended styles are kept.
  EXPECT_EQ(desktop.SetWindowLongA(app, platform::kGwlExStyle, before | platform::kWsExToolWindow),
            before);
  EXPECT_EQ(desktop.GetWindowLongA(app, platform::kGwlExStyle), before | platform::kWsExToolWindow);
  // Read through the system directly, so the check does not depend on the same interface that
  // wrote the bit.
  EXPECT_NE(GetWindowLongW(reinterpret_cast<HWND>(app), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  // Starts at -1 so that a call which reported success without filling in the point would be
  // noticed.
  TPoint cursor{-1, -1};
  EXPECT_TRUE(desktop.GetCursorPos(cursor));
  EXPECT_GE(cursor.X, 0);
}

}  // namespace
