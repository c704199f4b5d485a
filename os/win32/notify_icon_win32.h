// The Windows notification area behind IShellNotify: the program's narrow 88-byte block is
// handed to the shell as a wide block, so the tip reads right on every system locale, and
// the icons are added again when the shell starts anew.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <utility>

#include "os/shell_notify.h"
#include "os/win32/scoped_win32.h"

namespace platform::win32 {

/// The shell's entry point; tests put a recorder in its place.
using ShellNotifyIconWFunction = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);

/// Shell_NotifyIconW of shell32.dll from the system folder, loaded on first use; FALSE (with
/// ERROR_PROC_NOT_FOUND) where there is none.
BOOL WINAPI SystemShellNotifyIconW(DWORD message, PNOTIFYICONDATAW data);

/// The wide block for a narrow one: same window, id, flags, message and icon handle; the tip
/// converted from code page 932 (its bytes up to the first zero, at most 63).
NOTIFYICONDATAW WideBlock(const NotifyIconBlock& block);

/// The wide block for the larger narrow one (a balloon): the same fields, and the title and
/// text converted from code page 932; the wide block's second version, as the narrow one is.
NOTIFYICONDATAW WideInfoBlock(const NotifyInfoBlock& block);

class Win32ShellNotify final : public IShellNotify {
 public:
  explicit Win32ShellNotify(ShellNotifyIconWFunction shell = &SystemShellNotifyIconW);

  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) override;
  /// A balloon is a passing thing: it is sent and not remembered for a new taskbar.
  bool Shell_NotifyInfoA(std::uint32_t message, const NotifyInfoBlock& block) override;

  /// The shell's taskbar was created again (Explorer restarted, or started after us): adds
  /// every icon that was added and not deleted since, with its last image and tip. False when
  /// the shell refused some of them (a shell still starting, or too busy to answer in time):
  /// AddRefusedAgain then tries those once more.
  bool AddAllAgain();
  /// Adds again the icons the shell refused at the last try; true once none is left.
  bool AddRefusedAgain();
  /// The registered "TaskbarCreated" message that announces it.
  static UINT TaskbarCreatedMessage();

 private:
  // What the shell must be told to show an icon again. The caller frees its icon as soon as
  // SetIcon returns (the shell keeps its own copy), so the image is kept as a copy of ours.
  struct Shown {
    NOTIFYICONDATAW data{};
    ScopedIcon icon;
    bool refused = false;  // by the shell at the last add after a new taskbar
  };
  using Key = std::pair<HWND, UINT>;

  void Remember(std::uint32_t message, const NOTIFYICONDATAW& data);
  bool AddAgain(Shown& shown);

  ShellNotifyIconWFunction shell_;
  std::map<Key, Shown> shown_;
};

}  // namespace platform::win32
