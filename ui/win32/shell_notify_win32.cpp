// CreateSystemShellNotify on Windows: the notification area wired to the Win32 backend's
// application window, which hears the shell's "TaskbarCreated" broadcast.
#include <memory>

// Before windows.h (included by the next two), whose macros clash with names declared here.
#include "ui/system.h"

#include "os/win32/notify_icon_win32.h"
#include "ui/win32/ui_app_window.h"

namespace platform {
namespace {

// A shell that has just announced itself may still be too busy to take the icons back: the
// ones it refused are offered again this often, this many times, and then left (the next
// announcement tries again).
constexpr UINT kReAddIntervalMs = 2000;
constexpr int kReAddTries = 10;
// The application window's timer for those tries; the backend's own timers use small ids.
constexpr UINT_PTR kReAddTimer = 0x7A3D;

// The shell announces a new taskbar to top-level windows only; the application's window is
// the one that hears it. An elevated program (this one needs administrator rights) must also
// let the message in from the unelevated shell.
class SystemShellNotify final : public IShellNotify {
 public:
  SystemShellNotify() : app_(win32::ApplicationWindow()) {
    const UINT taskbar_created = win32::Win32ShellNotify::TaskbarCreatedMessage();
    if (app_ != nullptr && taskbar_created != 0) {
      ChangeWindowMessageFilterEx(app_, taskbar_created, MSGFLT_ALLOW, nullptr);
    }
    hook_ = win32::AddApplicationMessageHook(
        [this, taskbar_created](UINT message, WPARAM wparam, LPARAM, LRESULT&) {
          if (taskbar_created != 0 && message == taskbar_created) {
            tries_left_ = kReAddTries;
            if (!shell_.AddAllAgain())
              RetryLater();
            return false;  // a broadcast: others may want it too
          }
          if (message == WM_TIMER && wparam == kReAddTimer) {
            KillTimer(app_, kReAddTimer);
            if (!shell_.AddRefusedAgain())
              RetryLater();
            return true;
          }
          return false;
        });
  }
  ~SystemShellNotify() override {
    if (app_ != nullptr)
      KillTimer(app_, kReAddTimer);
    win32::RemoveApplicationMessageHook(hook_);
  }
  SystemShellNotify(const SystemShellNotify&) = delete;
  SystemShellNotify& operator=(const SystemShellNotify&) = delete;

  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) override {
    return shell_.Shell_NotifyIconA(message, block);
  }
  bool Shell_NotifyInfoA(std::uint32_t message, const NotifyInfoBlock& block) override {
    return shell_.Shell_NotifyInfoA(message, block);
  }

 private:
  void RetryLater() {
    if (app_ == nullptr || tries_left_ <= 0)
      return;
    --tries_left_;
    SetTimer(app_, kReAddTimer, kReAddIntervalMs, nullptr);
  }

  HWND app_;
  win32::Win32ShellNotify shell_;
  int hook_ = 0;
  int tries_left_ = 0;
};

}  // namespace

std::unique_ptr<IShellNotify> CreateSystemShellNotify(IWidgetSet&) {
  return std::make_unique<SystemShellNotify>();
}

}  // namespace platform
