// The notification area (tray): the shell takes the 88-byte narrow-character icon block
// (formats/notify_block.h).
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
};

/// The process-wide notification area (see os/services.h).
IShellNotify& ShellNotify();

}  // namespace platform
