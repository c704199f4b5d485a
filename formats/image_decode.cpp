#include "formats/image_decode.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "formats/byte_order.h"

namespace platform {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER; later versions only extend it
constexpr std::size_t kIconDirSize = 6;      // ICONDIR
constexpr std::size_t kIconEntrySize = 16;   // ICONDIRENTRY
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Every little-endian read below comes after a check that the span holds offset + width bytes.
constexpr std::int32_t I32(Bytes b, std::size_t at) {
  return static_cast<std::int32_t>(LoadLe32(b, at));
}

/// Whether [offset, offset + length) lies inside a span of `size` bytes, without overflow.
constexpr bool Fits(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  return offset <= size && length <= size - offset;
}

/// Bytes [offset, offset + length) of `b`, a range that Fits has accepted (so both fit size_t).
Bytes Slice(Bytes b, std::uint64_t offset, std::uint64_t length) {
  return b.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

/// Bytes per row of a bitmap: rows are padded to whole 32-bit words.
constexpr std::size_t Stride(int width, int bpp) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
}

/// What a BITMAPINFOHEADER says, checked for sanity, before any pixel is read.
struct DibHeader {
  std::size_t header_size = 0;
  int width = 0;
  std::int32_t height = 0;  // as stored: negative = top-down rows
  int bpp = 0;
  std::size_t palette_entries = 0;  // colour-table entries that follow the header
};

std::optional<DibHeader> ReadInfoHeader(Bytes b) {
  if (b.size() < kInfoHeaderSize)
    return std::nullopt;
  DibHeader h;
  const std::uint32_t header_size = LoadLe32(b, 0);
  if (header_size < kInfoHeaderSize || header_size > b.size())
    return std::nullopt;
  h.header_size = header_size;
  const std::int32_t width = I32(b, 4);
  if (width < 1 || width > kMaxImageSide)
    return std::nullopt;
  h.width = width;
  h.height = I32(b, 8);
  if (LoadLe16(b, 12) != 1)
    return std::nullopt;  // planes
  h.bpp = LoadLe16(b, 14);
  if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24 && h.bpp != 32)
    return std::nullopt;
  if (LoadLe32(b, 16) != kBiRgb)
    return std::nullopt;  // no RLE, bit fields or embedded PNG/JPEG
  const std::uint32_t colours_used = LoadLe32(b, 32);
  if (h.bpp <= 8) {
    const std::uint32_t full = 1u << h.bpp;
    if (colours_used > full)
      return std::nullopt;
    h.palette_entries = colours_used == 0 ? full : colours_used;
  } else {
    // A true-colour bitmap may still carry a colour table (a display hint); it is skipped.
    if (colours_used > 256)
      return std::nullopt;
    h.palette_entries = colours_used;
  }
  return h;
}

/// Decodes `rows` rows of pixel data into opaque ARGB (32-bit keeps its stored alpha byte),
/// top row first. `bottom_up` is the usual storage order. nullopt on a palette index that the
/// colour table does not hold.
std::optional<std::vector<std::uint32_t>> DecodeRows(const DibHeader& h, int rows, bool bottom_up,
                                                     Bytes palette, Bytes pixels) {
  const std::size_t stride = Stride(h.width, h.bpp);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(h.width) *
                                 static_cast<std::size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    const int stored_row = bottom_up ? rows - 1 - y : y;
    const Bytes row = pixels.subspan(static_cast<std::size_t>(stored_row) * stride, stride);
    std::uint32_t* dst =
        out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width);
    for (int x = 0; x < h.width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      std::uint32_t argb = 0;
      if (h.bpp <= 8) {
        const std::size_t bit = ux * static_cast<std::size_t>(h.bpp);
        const unsigned shift = 8u - static_cast<unsigned>(h.bpp) - static_cast<unsigned>(bit % 8);
        const std::size_t index =
            (static_cast<unsigned>(row[bit / 8]) >> shift) & ((1u << h.bpp) - 1u);
        if (index >= h.palette_entries)
          return std::nullopt;
        const Bytes entry = palette.subspan(index * 4, 4);  // blue, green, red, unused
        argb = kOpaque | (std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) |
               std::uint32_t{entry[0]};
      } else if (h.bpp == 24) {
        const Bytes p = row.subspan(ux * 3, 3);
        argb = kOpaque | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      } else {
        argb = LoadLe32(row, ux * 4);
      }
      dst[x] = argb;
    }
  }
  return out;
}

std::optional<ArgbImage> DecodeIconImage(Bytes image, int size) {
  static constexpr std::array<std::uint8_t, 4> kPngSignature = {0x89, 'P', 'N', 'G'};
  if (image.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
    return std::nullopt;
  }
  const std::optional<DibHeader> h = ReadInfoHeader(image);
  // The header describes the colour bitmap and the mask stacked: twice the height.
  if (!h || h->width != size || h->height != 2 * size)
    return std::nullopt;

  const std::uint64_t palette_at = h->header_size;
  const std::uint64_t palette_size = std::uint64_t{h->palette_entries} * 4;
  const std::uint64_t pixels_at = palette_at + palette_size;
  const std::uint64_t pixels_size =
      std::uint64_t{Stride(size, h->bpp)} * static_cast<std::uint64_t>(size);
  const std::uint64_t mask_at = pixels_at + pixels_size;
  const std::uint64_t mask_size = std::uint64_t{Stride(size, 1)} * static_cast<std::uint64_t>(size);
  if (!Fits(pixels_at, pixels_size, image.size()))
    return std::nullopt;

  std::optional<std::vector<std::uint32_t>> pixels = DecodeRows(
      *h, size, true, Slice(image, palette_at, palette_size), Slice(image, pixels_at, pixels_size));
  if (!pixels)
    return std::nullopt;

  // A 32-bit image whose alpha bytes are all zero predates alpha icons: its mask decides.
  const bool has_alpha =
      h->bpp == 32 &&
      std::any_of(pixels->begin(), pixels->end(), [](std::uint32_t p) { return (p >> 24) != 0; });
  if (has_alpha) {
    // The mask is redundant here and some writers leave it out.
    for (std::uint32_t& p : *pixels) {
      if ((p >> 24) == 0)
        p = 0;
    }
  } else {
    if (!Fits(mask_at, mask_size, image.size()))
      return std::nullopt;
    const Bytes mask = Slice(image, mask_at, mask_size);
    const std::size_t mask_stride = Stride(size, 1);
    for (int y = 0; y < size; ++y) {
      const Bytes row = mask.subspan(static_cast<std::size_t>(size - 1 - y) * mask_stride);
      for (int x = 0; x < size; ++x) {
        const auto ux = static_cast<std::size_t>(x);
        std::uint32_t& p = (*pixels)[static_cast<std::size_t>(y * size) + ux];
        const bool transparent = ((static_cast<unsigned>(row[ux / 8]) >> (7 - ux % 8)) & 1u) != 0;
        p = transparent ? 0 : (p | kOpaque);
      }
    }
  }
  return ArgbImage{size, size, std::move(*pixels)};
}

}  // namespace

std::optional<ArgbImage> DecodeIco(Bytes bytes, int size) {
  if (size < 1 || size > kMaxImageSide)
    return std::nullopt;
  if (bytes.size() < kIconDirSize)
    return std::nullopt;
  if (LoadLe16(bytes, 0) != 0 || LoadLe16(bytes, 2) != 1)
    return std::nullopt;  // reserved, type 1 = icon
  const std::size_t count = LoadLe16(bytes, 4);
  if (count == 0 || !Fits(kIconDirSize, count * kIconEntrySize, bytes.size()))
    return std::nullopt;

  // Entries of the wanted size, deepest first (a stable sort keeps file order among equals).
  struct Candidate {
    std::size_t entry;
    int bpp;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kIconDirSize + i * kIconEntrySize;
    const int w = bytes[at] == 0 ? 256 : bytes[at];  // a byte field: 0 stands for 256
    const int h = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
    if (w == size && h == size)
      candidates.push_back({at, LoadLe16(bytes, at + 6)});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.bpp > b.bpp; });

  for (const Candidate& c : candidates) {
    const std::uint32_t length = LoadLe32(bytes, c.entry + 8);
    const std::uint32_t offset = LoadLe32(bytes, c.entry + 12);
    if (!Fits(offset, length, bytes.size()))
      continue;
    if (std::optional<ArgbImage> image = DecodeIconImage(bytes.subspan(offset, length), size)) {
      return image;
    }
  }
  return std::nullopt;
}

std::optional<ArgbImage> DecodeBmp(Bytes bytes) {
  if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    return std::nullopt;
  const std::uint32_t pixels_at = LoadLe32(bytes, 10);
  const Bytes info = bytes.subspan(kFileHeaderSize);
  const std::optional<DibHeader> h = ReadInfoHeader(info);
  if (!h)
    return std::nullopt;
  // Negating the most negative height would overflow; the range check comes first.
  if (h->height == 0 || h->height < -kMaxImageSide || h->height > kMaxImageSide) {
    return std::nullopt;
  }
  const bool bottom_up = h->height > 0;
  const int rows = bottom_up ? h->height : -h->height;

  const std::uint64_t palette_at = h->header_size;  // within `info`
  const std::uint64_t palette_size = std::uint64_t{h->palette_entries} * 4;
  if (!Fits(palette_at, palette_size, info.size()))
    return std::nullopt;
  // The pixels may not overlap the headers or the colour table.
  if (pixels_at < kFileHeaderSize + palette_at + palette_size)
    return std::nullopt;
  const std::uint64_t pixels_size =
      std::uint64_t{Stride(h->width, h->bpp)} * static_cast<std::uint64_t>(rows);
  if (!Fits(pixels_at, pixels_size, bytes.size()))
    return std::nullopt;

  std::optional<std::vector<std::uint32_t>> pixels =
      DecodeRows(*h, rows, bottom_up, Slice(info, palette_at, palette_size),
                 Slice(bytes, pixels_at, pixels_size));
  if (!pixels)
    return std::nullopt;
  // The fourth byte of a 32-bit bitmap is unused by the format; plain bitmaps are opaque.
  for (std::uint32_t& p : *pixels)
    p |= kOpaque;
  return ArgbImage{h->width, rows, std::move(*pixels)};
}

}  // namespace platform
