// A list of same-sized pictures handed out as icons.
#pragma once

#include <vector>

#include "formats/image_decode.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int w, int h) {
    width_ = w;
    height_ = h;
  }
  int Count() const { return static_cast<int>(images_.size()); }
  /// Adds a picture of Width × Height (alpha 0 = transparent); returns its index.
  int Add(const platform::ArgbImage& image);
  /// Copies picture `index` into the icon object. An index out of range raises Exception.
  void GetIcon(int index, TIcon* icon) const;
  const platform::ArgbImage& Image(int index) const {
    return images_.at(static_cast<size_t>(index));
  }

 private:
  int width_ = 16;
  int height_ = 16;
  std::vector<platform::ArgbImage> images_;
};
