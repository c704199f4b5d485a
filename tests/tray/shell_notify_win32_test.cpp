// The Windows notification area as the program gets it (CreateSystemShellNotify on the Win32
// backend): when the shell announces a new taskbar, the icons it forgot come back. Needs a
// display for real windows (run under Xvfb); skips without one.
// The component layer's headers come before windows.h, whose macros (DEFAULT_CHARSET, ...)
// would otherwise clash with names declared there.
#include "app/system_services.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/win32/notify_icon_win32.h"
#include "os/win32/scoped_win32.h"
#include "tests/tray/narrow_block_win32.h"
#include "ui/win32/ui_app_window.h"

namespace {

using platform::win32::ScopedIcon;
using platform::win32::ScopedWindow;
using tray_test::Block;

// Deletes the icon straight through the shell, as the shell itself forgets icons when it
// crashes; true when the shell had it.
bool ShellHad(HWND window, UINT id) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = window;
  data.uID = id;
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

TEST(SystemShellNotifyWin32, AddsForgottenIconsAgainWhenTheTaskbarIsCreated) {
  platform::SystemServices services(nullptr);
  platform::IShellNotify* shell = &services.shell();
  ScopedWindow window(CreateWindowExW(0, L"STATIC", L"tray", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
  if (!window || platform::win32::ApplicationWindow() == nullptr) {
    GTEST_SKIP() << "no window can be made here (no display?)";
  }
  std::vector<std::uint32_t> pixels(16 * 16, 0xFF00FF00u);
  ScopedIcon icon(
      CreateIcon(nullptr, 16, 16, 1, 32, nullptr, reinterpret_cast<const BYTE*>(pixels.data())));
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

  ASSERT_TRUE(shell->Shell_NotifyIconA(platform::kNimAdd,
                                       Block(window.get(), 5, icon.get(), "38\x81\x8E")));
  icon.reset();  // the program frees its icon after each call
  ASSERT_TRUE(ShellHad(window.get(), 5));
  ASSERT_FALSE(ShellHad(window.get(), 5));

  // Sent straight to the application window...
  SendMessageW(platform::win32::ApplicationWindow(), taskbar_created, 0, 0);
  EXPECT_TRUE(ShellHad(window.get(), 5));

  // ... and broadcast to every top-level window, as the shell does.
  PostMessageW(HWND_BROADCAST, taskbar_created, 0, 0);
  bool back = false;
  for (int i = 0; i < 200 && !back; ++i) {
    services.widget_set().ProcessMessages();
    back = ShellHad(window.get(), 5);
    if (!back)
      Sleep(25);
  }
  EXPECT_TRUE(back);

  // A deleted icon stays deleted.
  ASSERT_TRUE(shell->Shell_NotifyIconA(platform::kNimAdd, Block(window.get(), 6, nullptr, "x")));
  ASSERT_TRUE(shell->Shell_NotifyIconA(platform::kNimDelete, Block(window.get(), 6, nullptr, "")));
  SendMessageW(platform::win32::ApplicationWindow(), taskbar_created, 0, 0);
  EXPECT_FALSE(ShellHad(window.get(), 6));
}

}  // namespace
