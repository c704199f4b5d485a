// The narrow icon block exactly as the tray component fills it, for the Windows tray tests.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/shell_notify.h"

namespace tray_test {

inline platform::NotifyIconBlock Block(HWND window, UINT id, HICON icon, const std::string& tip) {
  platform::NotifyIconBlock block{};
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 88);
  put(4, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
  put(8, id);
  put(12, 7);
  put(16, 1125);
  put(20, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)));
  std::copy(tip.begin(), tip.end(), block.begin() + 24);
  return block;
}

}  // namespace tray_test
