/*
 * Moves text in and out of the fixed-size byte blocks that carry a notification icon's tip and a
 * balloon's text and title. Readers return views into the block itself, so a result lasts only as
 * long as the block and changes with it. Writers cut the text first, then zero the field, then
 * copy. The tip is cut by bytes, while the balloon fields share helpers that cut at whole
 * characters.
 */
#include "formats/notify_block.h"

#include <algorithm>

namespace platform {

std::string_view GetNotifyTip(const NotifyIconBlock& block) {
  const auto* tip = reinterpret_cast<const char*>(block.data() + kNotifyTipOffset);
  const auto* end = std::find(tip, tip + kNotifyTipMaxBytes, '\0');
  return {tip, static_cast<std::size_t>(end - tip)};
}

void SetNotifyTip(NotifyIconBlock& block, std::string_view tip) {
  // With no zero byte, find returns npos and min picks 63.
  const std::string_view text = tip.substr(0, std::min(tip.find('\0'), kNotifyTipMaxBytes));
  const auto field = block.begin() + kNotifyTipOffset;
  // The tip is the block's last field, so clearing to the end touches nothing else.
  std::fill(field, block.end(), std::uint8_t{0});
  std::transform(text.begin(), text.end(), field,
                 [](char c) { return static_cast<std::uint8_t>(c); });
}

namespace {

std::string_view FieldText(const NotifyInfoBlock& block, std::size_t offset, std::size_t field) {
  const auto* text = reinterpret_cast<const char*>(block.data() + offset);
  const auto* end = std::find(text, text + field - 1, '\0');
  return {text, static_cast<std::size_t>(end - text)};
}

void SetFieldText(NotifyInfoBlock& block, std::size_t offset, std::size_t field,
                  std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // Keeps one byte for the terminator. In a 64-byte field, 62 single bytes followed by a
  // double-byte character stop at 62, since 64 exceeds 63.
  text = text.substr(0, Cp932Fit(text, field - 1));
  const auto begin = block.begin() + static_cast<std::ptrdiff_t>(offset);
  std::fill(begin, begin + static_cast<std::ptrdiff_t>(field), std::uint8_t{0});
  std::transform(text.begin(), text.end(), begin,
                 [](char c) { return static_cast<std::uint8_t>(c); });
}

// Lead bytes of code page 932's double-byte characters.
bool IsLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

std::size_t Cp932Fit(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t width = IsLeadByte(static_cast<std::uint8_t>(text[at])) ? 2 : 1;
    if (at + width > limit)
      return at;
    at += width;
  }
  // A lone lead byte at the end counts as two, which can carry `at` one past the text.
  return std::min(at, text.size());
}

std::string_view GetNotifyInfoText(const NotifyInfoBlock& block) {
  return FieldText(block, kNotifyInfoTextOffset, kNotifyInfoTextField);
}

std::string_view GetNotifyInfoTitle(const NotifyInfoBlock& block) {
  return FieldText(block, kNotifyInfoTitleOffset, kNotifyInfoTitleField);
}

void SetNotifyInfoText(NotifyInfoBlock& block, std::string_view text) {
  SetFieldText(block, kNotifyInfoTextOffset, kNotifyInfoTextField, text);
}

void SetNotifyInfoTitle(NotifyInfoBlock& block, std::string_view title) {
  SetFieldText(block, kNotifyInfoTitleOffset, kNotifyInfoTitleField, title);
}

}  // namespace platform
