// Notification blocks for the tests of the shells that read them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "formats/notify_block.h"

namespace fakes {

/// A block as the tray component fills it, except that `tip` is copied as it is (up to the
/// field's 64 bytes, without the component's cut), so that a test can also hand a shell a block
/// the component never makes.
inline platform::NotifyIconBlock NotifyBlock(std::uint32_t window, std::uint32_t id,
                                             std::uint32_t icon, std::string_view tip,
                                             std::uint32_t flags = platform::kNifMessage |
                                                                   platform::kNifIcon |
                                                                   platform::kNifTip) {
  using platform::NotifyField;
  platform::NotifyIconBlock block{};
  platform::SetNotifyField(block, NotifyField::kCbSize, platform::kNotifyIconBlockSize);
  platform::SetNotifyField(block, NotifyField::kHWnd, window);
  platform::SetNotifyField(block, NotifyField::kUId, id);
  platform::SetNotifyField(block, NotifyField::kUFlags, flags);
  platform::SetNotifyField(block, NotifyField::kUCallbackMessage, platform::kTrayCallbackMessage);
  platform::SetNotifyField(block, NotifyField::kHIcon, icon);
  const std::string_view bytes = tip.substr(0, platform::kNotifyTipField);
  std::copy(bytes.begin(), bytes.end(), block.begin() + platform::kNotifyTipOffset);
  return block;
}

}  // namespace fakes
