// The narrow icon block turned into the shell's wide one, and the memory of the icons shown.
#include "os/win32/notify_icon_win32.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "os/codepage.h"

namespace platform::win32 {
namespace {

// The block's numbers are the shell's own.
static_assert(NIM_ADD == kNimAdd && NIM_MODIFY == kNimModify && NIM_DELETE == kNimDelete);
static_assert(NIF_MESSAGE == kNifMessage && NIF_ICON == kNifIcon && NIF_TIP == kNifTip);
static_assert(WM_USER + 101 == kTrayCallbackMessage);
static_assert(WM_MOUSEMOVE == kWmMouseMove && WM_LBUTTONDOWN == kWmLButtonDown &&
              WM_LBUTTONUP == kWmLButtonUp && WM_LBUTTONDBLCLK == kWmLButtonDblClk &&
              WM_RBUTTONDOWN == kWmRButtonDown && WM_RBUTTONUP == kWmRButtonUp &&
              WM_RBUTTONDBLCLK == kWmRButtonDblClk && WM_MBUTTONDOWN == kWmMButtonDown &&
              WM_MBUTTONUP == kWmMButtonUp && WM_MBUTTONDBLCLK == kWmMButtonDblClk);
// The narrow block is the shell's own first structure on this (32-bit) system.
constexpr std::size_t At(NotifyField field) {
  return static_cast<std::size_t>(field);
}
static_assert(NOTIFYICONDATAA_V1_SIZE == kNotifyIconBlockSize);
static_assert(offsetof(NOTIFYICONDATAA, cbSize) == At(NotifyField::kCbSize) &&
              offsetof(NOTIFYICONDATAA, hWnd) == At(NotifyField::kHWnd) &&
              offsetof(NOTIFYICONDATAA, uID) == At(NotifyField::kUId) &&
              offsetof(NOTIFYICONDATAA, uFlags) == At(NotifyField::kUFlags) &&
              offsetof(NOTIFYICONDATAA, uCallbackMessage) == At(NotifyField::kUCallbackMessage) &&
              offsetof(NOTIFYICONDATAA, hIcon) == At(NotifyField::kHIcon) &&
              offsetof(NOTIFYICONDATAA, szTip) == kNotifyTipOffset);
// The first version ends after 64 bytes of szTip (later ones made the field longer).
static_assert(NOTIFYICONDATAA_V1_SIZE == kNotifyTipOffset + kNotifyTipField);

// The larger block is the shell's second version of the narrow structure.
constexpr std::size_t At(NotifyInfoField field) {
  return static_cast<std::size_t>(field);
}
static_assert(NOTIFYICONDATAA_V2_SIZE == kNotifyInfoBlockSize);
static_assert(offsetof(NOTIFYICONDATAA, szTip) == kNotifyInfoTipOffset &&
              sizeof(NOTIFYICONDATAA::szTip) == kNotifyInfoTipField &&
              offsetof(NOTIFYICONDATAA, dwState) == At(NotifyInfoField::kDwState) &&
              offsetof(NOTIFYICONDATAA, dwStateMask) == At(NotifyInfoField::kDwStateMask) &&
              offsetof(NOTIFYICONDATAA, szInfo) == kNotifyInfoTextOffset &&
              sizeof(NOTIFYICONDATAA::szInfo) == kNotifyInfoTextField &&
              offsetof(NOTIFYICONDATAA, uTimeout) == At(NotifyInfoField::kUTimeout) &&
              offsetof(NOTIFYICONDATAA, szInfoTitle) == kNotifyInfoTitleOffset &&
              sizeof(NOTIFYICONDATAA::szInfoTitle) == kNotifyInfoTitleField &&
              offsetof(NOTIFYICONDATAA, dwInfoFlags) == At(NotifyInfoField::kDwInfoFlags));
static_assert(NIF_INFO == kNifInfo && NIIF_WARNING == kNiifWarning &&
              NIN_BALLOONUSERCLICK == kNinBalloonUserClick);

// Converts narrow code page 932 text into a wide field, cut to leave room for its zero.
template <std::size_t N>
void WideField(std::string_view narrow, WCHAR (&field)[N]) {
  const std::u16string wide = Cp932ToUtf16(narrow);
  const std::size_t units = std::min(wide.size(), N - 1);
  std::copy_n(wide.begin(), units, field);
  field[units] = L'\0';
}

// The first version's tip field holds 64 wide characters; 63 bytes never convert to more.
constexpr std::size_t kWideTipUnits = 64;

HWND WindowOf(const NotifyIconBlock& block) {
  return reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>(GetNotifyField(block, NotifyField::kHWnd)));
}

HICON IconOf(const NotifyIconBlock& block) {
  return reinterpret_cast<HICON>(
      static_cast<std::uintptr_t>(GetNotifyField(block, NotifyField::kHIcon)));
}

}  // namespace

BOOL WINAPI SystemShellNotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  // Loaded here rather than imported: the loader resolves imports before the program's first
  // line has limited the DLL search to the system folder, and shell32's own dependencies would
  // then be looked for in the program's folder first, where anyone may have put a DLL.
  static const ScopedModule shell32(
      LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  static const auto notify = [] {
    FARPROC proc = shell32 ? GetProcAddress(shell32.get(), "Shell_NotifyIconW") : nullptr;
    return reinterpret_cast<ShellNotifyIconWFunction>(reinterpret_cast<void (*)()>(proc));
  }();
  if (notify == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return notify(message, data);
}

NOTIFYICONDATAW WideBlock(const NotifyIconBlock& block) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = WindowOf(block);
  data.uID = GetNotifyField(block, NotifyField::kUId);
  data.uFlags = GetNotifyField(block, NotifyField::kUFlags);
  data.uCallbackMessage = GetNotifyField(block, NotifyField::kUCallbackMessage);
  data.hIcon = IconOf(block);

  const std::u16string wide = Cp932ToUtf16(GetNotifyTip(block));
  const std::size_t units = std::min(wide.size(), kWideTipUnits - 1);
  std::copy_n(wide.begin(), units, data.szTip);
  data.szTip[units] = L'\0';
  return data;
}

NOTIFYICONDATAW WideInfoBlock(const NotifyInfoBlock& block) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  data.hWnd = reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>(GetNotifyInfoField(block, NotifyInfoField::kHWnd)));
  data.uID = GetNotifyInfoField(block, NotifyInfoField::kUId);
  // Only the balloon: the icon, tip and message of this block are not the icon's own.
  data.uFlags = GetNotifyInfoField(block, NotifyInfoField::kUFlags) & NIF_INFO;
  data.uTimeout = GetNotifyInfoField(block, NotifyInfoField::kUTimeout);
  data.dwInfoFlags = GetNotifyInfoField(block, NotifyInfoField::kDwInfoFlags);
  WideField(GetNotifyInfoText(block), data.szInfo);
  WideField(GetNotifyInfoTitle(block), data.szInfoTitle);
  return data;
}

Win32ShellNotify::Win32ShellNotify(ShellNotifyIconWFunction shell) : shell_(shell) {}

UINT Win32ShellNotify::TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

bool Win32ShellNotify::Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) {
  NOTIFYICONDATAW data = WideBlock(block);
  // Remembered whatever the shell answers: an add that fails because the taskbar is not
  // there yet (a program started at logon) is done when the taskbar announces itself.
  Remember(message, data);
  return shell_(message, &data) != FALSE;
}

bool Win32ShellNotify::Shell_NotifyInfoA(std::uint32_t message, const NotifyInfoBlock& block) {
  NOTIFYICONDATAW data = WideInfoBlock(block);
  return shell_(message, &data) != FALSE;
}

void Win32ShellNotify::Remember(std::uint32_t message, const NOTIFYICONDATAW& data) {
  const Key key{data.hWnd, data.uID};
  if (message == NIM_DELETE) {
    shown_.erase(key);
    return;
  }
  auto it = shown_.find(key);
  if (message == NIM_ADD) {
    it = shown_.insert_or_assign(key, Shown{}).first;
  } else if (message != NIM_MODIFY || it == shown_.end()) {
    return;  // a change to an icon that was never added stays the shell's business
  }
  Shown& shown = it->second;
  const UINT flags = shown.data.uFlags | data.uFlags;
  if (data.uFlags & NIF_ICON) {
    shown.icon.reset(data.hIcon != nullptr ? CopyIcon(data.hIcon) : nullptr);
  }
  if (data.uFlags & NIF_TIP)
    std::memcpy(shown.data.szTip, data.szTip, sizeof data.szTip);
  if (data.uFlags & NIF_MESSAGE)
    shown.data.uCallbackMessage = data.uCallbackMessage;
  shown.data.cbSize = data.cbSize;
  shown.data.hWnd = data.hWnd;
  shown.data.uID = data.uID;
  shown.data.uFlags = flags;
  shown.data.hIcon = shown.icon.get();
}

bool Win32ShellNotify::AddAllAgain() {
  for (auto& entry : shown_)
    entry.second.refused = true;
  return AddRefusedAgain();
}

bool Win32ShellNotify::AddRefusedAgain() {
  bool all_added = true;
  for (auto& [key, shown] : shown_) {
    // Windows of ours that went away meanwhile would only leave dead icons behind.
    if (!shown.refused || !IsWindow(key.first)) {
      shown.refused = false;
      continue;
    }
    shown.refused = !AddAgain(shown);
    all_added = all_added && !shown.refused;
  }
  return all_added;
}

bool Win32ShellNotify::AddAgain(Shown& shown) {
  NOTIFYICONDATAW data = shown.data;
  if (shell_(NIM_ADD, &data) != FALSE)
    return true;
  // A busy shell may time out on an add it then carries out; an icon it already has refuses
  // a second add but takes a change.
  data = shown.data;
  return shell_(NIM_MODIFY, &data) != FALSE;
}

}  // namespace platform::win32
