#include "formats/notify_block.h"

#include <algorithm>

namespace platform {

std::string_view GetNotifyTip(const NotifyIconBlock& block) {
  const auto* tip = reinterpret_cast<const char*>(block.data() + kNotifyTipOffset);
  const auto* end = std::find(tip, tip + kNotifyTipMaxBytes, '\0');
  return {tip, static_cast<std::size_t>(end - tip)};
}

void SetNotifyTip(NotifyIconBlock& block, std::string_view tip) {
  const std::string_view text = tip.substr(0, std::min(tip.find('\0'), kNotifyTipMaxBytes));
  const auto field = block.begin() + kNotifyTipOffset;
  std::fill(field, block.end(), std::uint8_t{0});
  std::transform(text.begin(), text.end(), field,
                 [](char c) { return static_cast<std::uint8_t>(c); });
}

}  // namespace platform
