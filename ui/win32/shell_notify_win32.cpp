// CreateSystemShellNotify on Windows: the notification area wired to the Win32 backend's
// application window, which hears the shell's "TaskbarCreated" broadcast.
#include <memory>

// Before windows.h (included by the next two), whose macros clash with names declared here.
#include "ui/system.h"

#include "os/win32/notify_icon_win32.h"
#include "ui/win32/ui_app_window.h"

namespace platform {
namespace {

// The shell announces a new taskbar to top-level windows only; the application's window is
// the one that hears it. An elevated program (this one needs administrator rights) must also
// let the message in from the unelevated shell.
class SystemShellNotify final : public IShellNotify {
 public:
  SystemShellNotify() {
    const UINT taskbar_created = win32::Win32ShellNotify::TaskbarCreatedMessage();
    if (HWND app = win32::ApplicationWindow(); app != nullptr && taskbar_created != 0) {
      ChangeWindowMessageFilterEx(app, taskbar_created, MSGFLT_ALLOW, nullptr);
    }
    hook_ = win32::AddApplicationMessageHook(
        [this, taskbar_created](UINT message, WPARAM, LPARAM, LRESULT&) {
          if (taskbar_created != 0 && message == taskbar_created)
            shell_.AddAllAgain();
          return false;  // a broadcast: others may want it too
        });
  }
  ~SystemShellNotify() override { win32::RemoveApplicationMessageHook(hook_); }
  SystemShellNotify(const SystemShellNotify&) = delete;
  SystemShellNotify& operator=(const SystemShellNotify&) = delete;

  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) override {
    return shell_.Shell_NotifyIconA(message, block);
  }

 private:
  win32::Win32ShellNotify shell_;
  int hook_ = 0;
};

}  // namespace

std::unique_ptr<IShellNotify> CreateSystemShellNotify(IWidgetSet&) {
  return std::make_unique<SystemShellNotify>();
}

}  // namespace platform
