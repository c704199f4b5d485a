// The notification area (tray): the shell takes a 88-byte narrow-character icon block.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNimModify = 1;
inline constexpr std::uint32_t kNimDelete = 2;

/// The first, 88-byte version of the shell's icon block, as raw little-endian bytes.
using NotifyIconBlock = std::array<std::uint8_t, 88>;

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
