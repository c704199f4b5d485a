/*
 * Stores pictures and builds icons from them by index.
 */
#include "vcl/ImgList.h"

#include <string>

int TImageList::Add(const platform::ArgbImage& image) {
  // Compared with the current size only; a later SetSize leaves pictures already stored unchanged.
  if (image.width != width_ || image.height != height_)
    throw Exception("Invalid image size");
  images_.push_back(image);
  return Count() - 1;
}

void TImageList::GetIcon(int index, TIcon* icon) const {
  if (index < 0 || index >= Count())
    throw Exception("Image index out of range: " + std::to_string(index));
  icon->Assign(images_[static_cast<size_t>(index)]);
}
