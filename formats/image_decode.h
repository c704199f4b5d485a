// Platform-free decoding of the picture formats the program ships (.ico, .bmp) into plain
// 32-bit pixels that any backend can turn into its own image or icon object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

/// Pixels as 0xAARRGGBB, top row first, rows `width` pixels long with no padding.
/// Alpha 0 is fully transparent; a transparent pixel is stored as 0x00000000.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  /// The pixel at column x, row y (0, 0 = top left). The caller keeps x and y in range.
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  friend bool operator==(const ArgbImage&, const ArgbImage&) = default;
};

/// Neither side of a decoded picture exceeds this: the formats allow 256 at most for icons,
/// and nothing the program shows is larger, so a bigger header is taken as damage.
inline constexpr int kMaxImageSide = 256;

/// The `size` × `size` image of an .ico file: uncompressed 1, 4, 8, 24 or 32 bits per pixel.
/// Pixels whose AND-mask bit is set become transparent; a 32-bit image that carries alpha uses
/// its alpha instead. When the directory holds several images of that size, the deepest one
/// that decodes wins. nullopt when there is no such image or the bytes are malformed
/// (truncated, out-of-range offsets, unsupported or absurd headers, PNG-compressed entries).
std::optional<ArgbImage> DecodeIco(std::span<const std::uint8_t> bytes, int size);

/// A .bmp file: uncompressed 1, 4, 8, 24 or 32 bits per pixel, bottom-up or top-down rows.
/// Every pixel is opaque (alpha 0xFF): a bitmap's transparency is a convention of its user,
/// such as a button glyph's bottom-left colour. nullopt when the bytes are malformed.
std::optional<ArgbImage> DecodeBmp(std::span<const std::uint8_t> bytes);

}  // namespace platform
