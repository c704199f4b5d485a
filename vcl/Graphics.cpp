/*
 * Maps system colours to fixed light-scheme values, and lets an icon object own one native icon
 * that the widget set builds from decoded pixels.
 */
#include "vcl/Graphics.h"

#include "formats/image_decode.h"
#include "os/resources.h"
#include "vcl/widgetset.h"

TColor ResolveSystemColor(TColor c) {
  if (!IsSystemColor(c))
    return c;
  // The low byte is the index: clBtnShadow (0x80000010) selects 0x10, and an unlisted index gets
  // the button-face grey.
  switch (c & 0xFF) {
    case 0x05:
      return clWhite;  // window
    case 0x08:
      return clBlack;  // window text
    case 0x0F:
      return MakeColor(0xF0, 0xF0, 0xF0);  // button face
    case 0x10:
      return MakeColor(0xA0, 0xA0, 0xA0);  // button shadow
    case 0x14:
      return clWhite;  // button highlight
    default:
      return MakeColor(0xF0, 0xF0, 0xF0);
  }
}

TIcon::TIcon() = default;
// Defined here because unique_ptr needs the complete INativeIcon type to delete it.
TIcon::~TIcon() = default;

std::uintptr_t TIcon::Handle() const {
  return native_ ? native_->Handle() : 0;
}

void TIcon::Assign(const platform::ArgbImage& image) {
  native_ = platform::WidgetSet().CreateIcon(image);
}

void TIcon::LoadFromResourceName(const std::string& name, int size) {
  auto image = platform::DecodeIco(platform::ResourceBytes(name), size);
  if (!image)
    throw Exception("Resource " + name + " not found");
  Assign(*image);
}
