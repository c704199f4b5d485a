// Little-endian fields in byte buffers: every fixed layout the program reads or writes (the
// SMART blocks, the notification block, .ico/.bmp headers) stores its words this way, whatever
// the byte order of the machine that runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

/// The 16-bit little-endian word at bytes [at, at + 2); the caller has checked that they exist.
constexpr std::uint16_t LoadLe16(std::span<const std::uint8_t> bytes, std::size_t at = 0) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

/// The 32-bit little-endian word at bytes [at, at + 4); the caller has checked that they exist.
constexpr std::uint32_t LoadLe32(std::span<const std::uint8_t> bytes, std::size_t at = 0) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

/// Writes `value` as bytes [at, at + 2), low byte first.
constexpr void StoreLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

/// Writes `value` as bytes [at, at + 4), low byte first.
constexpr void StoreLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace platform
