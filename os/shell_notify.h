// The notification area (tray): the shell takes the 88-byte narrow-character icon block
// (formats/notify_block.h), and the larger block for the one call that shows a balloon.
#pragma once

#include <cstdint>

#include "formats/notify_block.h"

namespace platform {

class IShellNotify {
 public:
  virtual ~IShellNotify() = default;
  /// Adds, changes or removes the icon named by the block's (hWnd, uID); true when the
  /// shell accepted it. The shell keeps its own copy of the image and the tip.
  virtual bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconBlock& block) = 0;

  /// The same with the larger block; used with kNimModify and kNifInfo to show a balloon
  /// notification for the icon (hWnd, uID). A click on it arrives as the block's callback
  /// message with lParam kNinBalloonUserClick. True when the system took the notification;
  /// a notification area that has no balloons answers false.
  virtual bool Shell_NotifyInfoA(std::uint32_t /*message*/, const NotifyInfoBlock& /*block*/) {
    return false;
  }
};

/// The process-wide notification area (see os/services.h).
IShellNotify& ShellNotify();

}  // namespace platform
