// Plays a restarted shell for the end-to-end test: forgets the program's tray icon the way a
// crashed task bar does, then announces a new task bar ("TaskbarCreated") as Explorer does.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>

namespace {

HWND g_monitor = nullptr;
HWND g_callback = nullptr;

BOOL CALLBACK FindMonitor(HWND w, LPARAM) {
  wchar_t title[16] = {};
  GetWindowTextW(w, title, 16);
  RECT r{};
  GetClientRect(w, &r);
  if (IsWindowVisible(w) && lstrcmpW(title, L"Varnok") == 0 && r.right > 0) {
    g_monitor = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindCallback(HWND w, LPARAM) {
  RECT r{};
  GetWindowRect(w, &r);
  if (r.right == r.left && r.bottom == r.top) {
    g_callback = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main() {
  EnumWindows(FindMonitor, 0);
  if (g_monitor == nullptr) {
    std::puts("no monitor window");
    return 1;
  }
  EnumChildWindows(g_monitor, FindCallback, 0);
  if (g_callback == nullptr) {
    std::puts("no callback window");
    return 1;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = g_callback;
  data.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &data);
  std::puts("deleted");
  std::fflush(stdout);
  Sleep(8000);
  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  std::puts("announced");
  std::fflush(stdout);
  return 0;
}
