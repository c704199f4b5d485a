// The Windows notification area: the narrow block as the shell's wide one, the icons added
// again when the taskbar is created anew, and the real shell accepting the calls.
#include "os/win32/notify_icon_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tray/narrow_block_win32.h"

namespace {

using platform::win32::ScopedIcon;
using platform::win32::ScopedWindow;
using platform::win32::Win32ShellNotify;
using tray_test::Block;

// A 16 × 16 icon of one colour (0x00RRGGBB).
ScopedIcon SolidIcon(std::uint32_t rgb) {
  std::vector<std::uint32_t> pixels(16 * 16, 0xFF000000u | rgb);
  ScopedIcon icon(
      CreateIcon(nullptr, 16, 16, 1, 32, nullptr, reinterpret_cast<const BYTE*>(pixels.data())));
  return icon;
}

// The colour of the icon's middle pixel, drawn onto white.
std::uint32_t MiddleColour(HICON icon) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  const COLORREF c = GetPixel(dc, 8, 8);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

struct Call {
  DWORD message;
  NOTIFYICONDATAW data;
  std::uint32_t colour;  // of the icon handed over, at the time of the call
};
std::vector<Call> calls;

BOOL WINAPI RecordShell(DWORD message, PNOTIFYICONDATAW data) {
  calls.push_back({message, *data, data->hIcon != nullptr ? MiddleColour(data->hIcon) : 0});
  return TRUE;
}

class NotifyIconWin32 : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    window.reset(CreateWindowExW(0, L"STATIC", L"tray test", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr));
    if (!window)
      GTEST_SKIP() << "no window can be made here (no display?)";
  }
  HWND Window() const { return window.get(); }

  ScopedWindow window;
  Win32ShellNotify shell{&RecordShell};
};

TEST(NotifyIconWideBlock, CarriesTheBlockAndTheTipInWideCharacters) {
  auto icon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x4321));
  auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  const NOTIFYICONDATAW data = platform::win32::WideBlock(Block(window, 1, icon, "38\x81\x8E"));
  EXPECT_EQ(data.cbSize, 152u);  // NOTIFYICONDATAW_V1_SIZE on 32-bit Windows
  EXPECT_EQ(data.hWnd, window);
  EXPECT_EQ(data.uID, 1u);
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(data.uCallbackMessage, 1125u);
  EXPECT_EQ(data.hIcon, icon);
  EXPECT_EQ(std::wstring(data.szTip), L"38\u2103");
}

TEST(NotifyIconWideBlock, TipEdges) {
  struct Case {
    std::string tip_bytes;  // the block's tip field, without the block's zero padding
    std::wstring tip;
  };
  const std::vector<Case> cases = {
      {"", L""},
      {std::string(63, 'a'), std::wstring(63, L'a')},
      // 63 bytes of which the last is a lead byte cut from its trail: shown as U+FFFD.
      {std::string(62, 'a') + "\x81", std::wstring(62, L'a') + L"\uFFFD"},
      // 31 double-byte characters: 62 bytes become 31 wide characters.
      {[] {
         std::string s;
         for (int i = 0; i < 31; ++i)
           s += "\x94\xF1";
         return s;
       }(),
       std::wstring(31, L'\u975E')},
      // A block without its zero byte (not one TaskTrayMini makes) still reads 63 bytes.
      {std::string(64, 'b'), std::wstring(63, L'b')},
  };
  for (const Case& c : cases) {
    const NOTIFYICONDATAW data =
        platform::win32::WideBlock(Block(nullptr, 1, nullptr, c.tip_bytes));
    EXPECT_EQ(std::wstring(data.szTip), c.tip) << c.tip_bytes.size();
  }
}

TEST_F(NotifyIconWin32, PassesEachCallToTheShell) {
  ScopedIcon lime = SolidIcon(0x00FF00);
  for (std::uint32_t message : {platform::kNimAdd, platform::kNimModify, platform::kNimDelete}) {
    EXPECT_TRUE(shell.Shell_NotifyIconA(message, Block(Window(), 1, lime.get(), "Varnok")));
  }
  ASSERT_EQ(calls.size(), 3u);
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].message, i);  // NIM_ADD, NIM_MODIFY, NIM_DELETE
    EXPECT_EQ(calls[i].data.hIcon, lime.get());
    EXPECT_EQ(std::wstring(calls[i].data.szTip), L"Varnok");
  }
}

TEST_F(NotifyIconWin32, ANewTaskbarGetsEveryIconWithItsLastImageAndTip) {
  {
    ScopedIcon lime = SolidIcon(0x00FF00);
    ScopedIcon red = SolidIcon(0xFF0000);
    shell.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 1, lime.get(), "Varnok"));
    shell.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 2, lime.get(), "two"));
    shell.Shell_NotifyIconA(platform::kNimModify, Block(Window(), 1, red.get(), "80\x81\x8E"));
  }  // the caller's icons are gone, as after a refresh
  calls.clear();

  shell.AddAllAgain();

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(calls[0].data.hWnd, Window());
  EXPECT_EQ(calls[0].data.uID, 1u);
  EXPECT_EQ(calls[0].data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(calls[0].data.uCallbackMessage, 1125u);
  EXPECT_EQ(std::wstring(calls[0].data.szTip), L"80\u2103");
  EXPECT_EQ(calls[0].colour, 0xFF0000u);
  EXPECT_EQ(calls[1].data.uID, 2u);
  EXPECT_EQ(std::wstring(calls[1].data.szTip), L"two");
  EXPECT_EQ(calls[1].colour, 0x00FF00u);
}

TEST_F(NotifyIconWin32, ADeletedIconOrADeadWindowIsNotAddedAgain) {
  ScopedIcon lime = SolidIcon(0x00FF00);
  ScopedWindow other(CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
  shell.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 1, lime.get(), "Varnok"));
  shell.Shell_NotifyIconA(platform::kNimDelete, Block(Window(), 1, lime.get(), "Varnok"));
  shell.Shell_NotifyIconA(platform::kNimAdd, Block(other.get(), 1, lime.get(), "other"));
  other.reset();
  // Changing an icon that was never added does not make it one to add.
  shell.Shell_NotifyIconA(platform::kNimModify, Block(Window(), 3, lime.get(), "never"));
  calls.clear();

  shell.AddAllAgain();
  EXPECT_TRUE(calls.empty());
}

// A shell that refuses every add and change of icon 2 while `busy` is set (as one that is still
// starting, or too slow to answer in time); the rest it takes and records.
bool busy = false;
BOOL WINAPI BusyShell(DWORD message, PNOTIFYICONDATAW data) {
  RecordShell(message, data);
  return busy && data->uID == 2 ? FALSE : TRUE;
}
// A shell that timed out on an add it then carried out: it refuses a second add of the icon.
BOOL WINAPI ShellThatHasTheIcon(DWORD message, PNOTIFYICONDATAW data) {
  RecordShell(message, data);
  return message == NIM_ADD ? FALSE : TRUE;
}

TEST_F(NotifyIconWin32, IconsTheNewTaskbarRefusedAreOfferedAgainUntilItTakesThem) {
  Win32ShellNotify busy_shell{&BusyShell};
  ScopedIcon lime = SolidIcon(0x00FF00);
  busy_shell.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 1, lime.get(), "one"));
  busy_shell.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 2, lime.get(), "two"));
  calls.clear();

  busy = true;
  EXPECT_FALSE(busy_shell.AddAllAgain());
  // Both added; the refused one also tried as a change, in case the shell had it after all.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].data.uID, 1u);
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(calls[1].data.uID, 2u);
  EXPECT_EQ(calls[2].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(calls[2].data.uID, 2u);

  calls.clear();
  EXPECT_FALSE(busy_shell.AddRefusedAgain());  // still busy: only icon 2 is tried again
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].data.uID, 2u);

  busy = false;
  calls.clear();
  EXPECT_TRUE(busy_shell.AddRefusedAgain());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(calls[0].data.uID, 2u);
  EXPECT_EQ(std::wstring(calls[0].data.szTip), L"two");

  calls.clear();
  EXPECT_TRUE(busy_shell.AddRefusedAgain());  // nothing left to offer
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotifyIconWin32, AnIconTheShellAlreadyHasCountsAsAddedWhenItTakesTheChange) {
  Win32ShellNotify shell_with_icon{&ShellThatHasTheIcon};
  ScopedIcon lime = SolidIcon(0x00FF00);
  shell_with_icon.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 1, lime.get(), "one"));
  calls.clear();
  EXPECT_TRUE(shell_with_icon.AddAllAgain());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(calls[1].colour, 0x00FF00u);
}

TEST_F(NotifyIconWin32, TheTaskbarCreatedMessageIsTheRegisteredOne) {
  const UINT message = Win32ShellNotify::TaskbarCreatedMessage();
  EXPECT_GE(message, 0xC000u);
  EXPECT_EQ(message, RegisterWindowMessageW(L"TaskbarCreated"));
}

// The real shell (Wine's notification area under Xvfb) takes add, modify and delete.
TEST_F(NotifyIconWin32, TheSystemShellAcceptsAddModifyAndDelete) {
  Win32ShellNotify real;
  ScopedIcon lime = SolidIcon(0x00FF00);
  ScopedIcon red = SolidIcon(0xFF0000);
  ASSERT_TRUE(real.Shell_NotifyIconA(platform::kNimAdd, Block(Window(), 7, lime.get(), "Varnok")));
  EXPECT_TRUE(
      real.Shell_NotifyIconA(platform::kNimModify, Block(Window(), 7, red.get(), "38\x81\x8E")));
  EXPECT_TRUE(
      real.Shell_NotifyIconA(platform::kNimDelete, Block(Window(), 7, red.get(), "Varnok")));
  // Gone: a second delete finds nothing.
  EXPECT_FALSE(
      real.Shell_NotifyIconA(platform::kNimDelete, Block(Window(), 7, red.get(), "Varnok")));
}

}  // namespace
