// The picture decoder over any bytes: .ico at the sizes the program asks for and at any other,
// and .bmp. Whatever decodes has the promised shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "formats/image_decode.h"
#include "fuzz/check.h"

namespace {

void CheckShape(const platform::ArgbImage& image) {
  FUZZ_CHECK(image.width >= 1 && image.width <= platform::kMaxImageSide);
  FUZZ_CHECK(image.height >= 1 && image.height <= platform::kMaxImageSide);
  FUZZ_CHECK(image.pixels.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
}

void CheckIcon(std::span<const std::uint8_t> bytes, int size) {
  const std::optional<platform::ArgbImage> image = platform::DecodeIco(bytes, size);
  if (!image)
    return;
  CheckShape(*image);
  FUZZ_CHECK(image->width == size && image->height == size);
  // A transparent pixel is stored as 0, whatever colour the file gave it.
  for (const std::uint32_t pixel : image->pixels)
    FUZZ_CHECK((pixel >> 24) != 0 || pixel == 0);
  FUZZ_CHECK(platform::DecodeIco(bytes, size) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks one more icon size to ask for (0 stands for 256, as in the directory).
  if (size < 1)
    return 0;
  const int extra_size = data[0] == 0 ? 256 : data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  for (const int icon_size : {16, 32, extra_size})
    CheckIcon(bytes, icon_size);
  FUZZ_CHECK(!platform::DecodeIco(bytes, 0) && !platform::DecodeIco(bytes, 257) &&
             !platform::DecodeIco(bytes, -16));

  if (const std::optional<platform::ArgbImage> bitmap = platform::DecodeBmp(bytes)) {
    CheckShape(*bitmap);
    for (const std::uint32_t pixel : bitmap->pixels)
      FUZZ_CHECK((pixel >> 24) == 0xFF);
  }
  return 0;
}
