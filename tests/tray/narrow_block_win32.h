// The narrow icon block exactly as the tray component fills it, for the Windows tray tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/support/notify_blocks.h"

namespace tray_test {

inline platform::NotifyIconBlock Block(HWND window, UINT id, HICON icon, const std::string& tip) {
  return fakes::NotifyBlock(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                            id, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)),
                            tip);
}

}  // namespace tray_test
