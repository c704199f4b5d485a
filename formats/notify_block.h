// The shell's notification-area icon block in its first, 88-byte narrow-character version
// (NOTIFYICONDATAA on 32-bit Windows), and the numbers that travel with it: the messages that
// add, change and delete an icon, the flags that say which fields count, the callback message
// the tray component asks for and the mouse messages the shell sends back in its lParam.
//
// The tray component writes the block; the Windows backend hands it to the shell as the wide
// block, the Linux backend shows it with Qt. All of them read and write it through this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/byte_order.h"

namespace platform {

inline constexpr std::size_t kNotifyIconBlockSize = 88;

/// The block as raw little-endian bytes.
using NotifyIconBlock = std::array<std::uint8_t, kNotifyIconBlockSize>;

/// The block's 32-bit fields, each named by its byte offset.
enum class NotifyField : std::size_t {
  kCbSize = 0,             // the block's size: 88
  kHWnd = 4,               // the window that receives the callback message
  kUId = 8,                // the icon's number among that window's icons
  kUFlags = 12,            // which of the following fields count (kNif*)
  kUCallbackMessage = 16,  // the message sent to hWnd on mouse actions over the icon
  kHIcon = 20,             // the picture
};

/// szTip: a zero-terminated narrow (code page 932) text of at most 63 bytes, then zeros.
inline constexpr std::size_t kNotifyTipOffset = 24;
inline constexpr std::size_t kNotifyTipField = 64;
inline constexpr std::size_t kNotifyTipMaxBytes = kNotifyTipField - 1;
static_assert(kNotifyTipOffset + kNotifyTipField == kNotifyIconBlockSize);

// uFlags.
inline constexpr std::uint32_t kNifMessage = 0x1;
inline constexpr std::uint32_t kNifIcon = 0x2;
inline constexpr std::uint32_t kNifTip = 0x4;

// What Shell_NotifyIcon is asked to do with the block.
inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNimModify = 1;
inline constexpr std::uint32_t kNimDelete = 2;

/// The callback message of the tray component's icons: WM_USER + 101. It arrives with
/// wParam = uID and lParam = one of the mouse messages below.
inline constexpr std::uint32_t kTrayCallbackMessage = 0x0400 + 101;
static_assert(kTrayCallbackMessage == 1125);

// The mouse messages a callback carries in lParam (WM_MOUSEMOVE .. WM_MBUTTONDBLCLK).
inline constexpr std::uint32_t kWmMouseMove = 512;
inline constexpr std::uint32_t kWmLButtonDown = 513;
inline constexpr std::uint32_t kWmLButtonUp = 514;
inline constexpr std::uint32_t kWmLButtonDblClk = 515;
inline constexpr std::uint32_t kWmRButtonDown = 516;
inline constexpr std::uint32_t kWmRButtonUp = 517;
inline constexpr std::uint32_t kWmRButtonDblClk = 518;
inline constexpr std::uint32_t kWmMButtonDown = 519;
inline constexpr std::uint32_t kWmMButtonUp = 520;
inline constexpr std::uint32_t kWmMButtonDblClk = 521;

/// One of the block's 32-bit fields.
constexpr std::uint32_t GetNotifyField(const NotifyIconBlock& block, NotifyField field) {
  return LoadLe32(block, static_cast<std::size_t>(field));
}

/// Sets one of the block's 32-bit fields.
constexpr void SetNotifyField(NotifyIconBlock& block, NotifyField field, std::uint32_t value) {
  StoreLe32(block, static_cast<std::size_t>(field), value);
}

/// The tip's bytes: up to the first zero, and never more than 63 (a block without its zero
/// byte, which the tray component never makes, still reads as 63 bytes).
std::string_view GetNotifyTip(const NotifyIconBlock& block);

/// Writes `tip` up to its first zero byte, cut to 63 bytes (the cut counts bytes, so it may
/// split a double-byte character), and clears the rest of the field: the block is the same
/// whatever tips it held before.
void SetNotifyTip(NotifyIconBlock& block, std::string_view tip);

}  // namespace platform
