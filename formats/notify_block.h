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

// ---- The larger block, for balloon notifications ----
//
// One call needs more than the first version holds: a balloon (NIF_INFO) with its title, its
// text and a warning icon. That call uses the shell's second version of the narrow block
// (NOTIFYICONDATAA up to dwInfoFlags: 488 bytes on 32-bit Windows); every other call keeps the
// 88-byte block above.

inline constexpr std::size_t kNotifyInfoBlockSize = 488;

/// The larger block as raw little-endian bytes.
using NotifyInfoBlock = std::array<std::uint8_t, kNotifyInfoBlockSize>;

/// The larger block's 32-bit fields, each named by its byte offset. The first six sit where
/// they sit in the 88-byte block.
enum class NotifyInfoField : std::size_t {
  kCbSize = 0,  // 488
  kHWnd = 4,
  kUId = 8,
  kUFlags = 12,
  kUCallbackMessage = 16,
  kHIcon = 20,
  kDwState = 152,
  kDwStateMask = 156,
  kUTimeout = 416,  // milliseconds the balloon stays (a union with uVersion)
  kDwInfoFlags = 484,
};

// The narrow text fields: each a zero-terminated code page 932 text, then zeros.
inline constexpr std::size_t kNotifyInfoTipOffset = 24;  // szTip, 128 bytes in this version
inline constexpr std::size_t kNotifyInfoTipField = 128;
inline constexpr std::size_t kNotifyInfoTextOffset = 160;  // szInfo: the balloon's text
inline constexpr std::size_t kNotifyInfoTextField = 256;
inline constexpr std::size_t kNotifyInfoTitleOffset = 420;  // szInfoTitle: its title
inline constexpr std::size_t kNotifyInfoTitleField = 64;
static_assert(kNotifyInfoTipOffset + kNotifyInfoTipField + 8 == kNotifyInfoTextOffset);
static_assert(kNotifyInfoTextOffset + kNotifyInfoTextField + 4 == kNotifyInfoTitleOffset);
static_assert(kNotifyInfoTitleOffset + kNotifyInfoTitleField + 4 == kNotifyInfoBlockSize);

/// uFlags: szInfo, szInfoTitle, uTimeout and dwInfoFlags count.
inline constexpr std::uint32_t kNifInfo = 0x10;
/// dwInfoFlags: the balloon's warning icon.
inline constexpr std::uint32_t kNiifWarning = 0x2;

/// What the shell sends in lParam of the icon's callback message when the user clicks the
/// balloon (NIN_BALLOONUSERCLICK, WM_USER + 5). The Linux backend sends the same for a click
/// on its notification, so the tray component handles both alike.
inline constexpr std::uint32_t kNinBalloonUserClick = 0x0400 + 5;

/// One of the larger block's 32-bit fields.
constexpr std::uint32_t GetNotifyInfoField(const NotifyInfoBlock& block, NotifyInfoField field) {
  return LoadLe32(block, static_cast<std::size_t>(field));
}

/// Sets one of the larger block's 32-bit fields.
constexpr void SetNotifyInfoField(NotifyInfoBlock& block, NotifyInfoField field,
                                  std::uint32_t value) {
  StoreLe32(block, static_cast<std::size_t>(field), value);
}

/// The balloon's text and title: their bytes up to the first zero, never past the field's
/// last byte but one.
std::string_view GetNotifyInfoText(const NotifyInfoBlock& block);
std::string_view GetNotifyInfoTitle(const NotifyInfoBlock& block);

/// Write `text` up to its first zero byte and clear the rest of the field. Too long a text is
/// cut before the first code page 932 character that does not fit whole with its zero byte,
/// so a balloon never ends in half a character.
void SetNotifyInfoText(NotifyInfoBlock& block, std::string_view text);
void SetNotifyInfoTitle(NotifyInfoBlock& block, std::string_view title);

/// How many leading bytes of `text` (no zero byte in it) fit into `limit` bytes without
/// splitting a code page 932 double-byte character.
std::size_t Cp932Fit(std::string_view text, std::size_t limit);

}  // namespace platform
