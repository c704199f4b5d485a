// Off-screen pictures of self-drawing controls, for tests of what the user sees.
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>

#include "ui/qt/qt_application.h"
#include "ui/qt/qt_canvas.h"
#include "ui/system.h"

namespace platform {
namespace {
// Larger pictures are refused rather than allocated.
constexpr int kMaxRenderSide = 8192;
}  // namespace

// Refused sizes and a failed allocation both give the default ArgbImage, so callers must check for
// an empty picture.
ArgbImage RenderToImage(TCustomControl& control, int width, int height) {
  qt::EnsureApplication();
  if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide)
    return {};
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull())
    return {};
  // A new QImage holds uninitialised memory, so whatever the control leaves unpainted would
  // otherwise show as noise.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read back.
    QPainter painter(&image);
    qt::PaintControl(painter, control, width, height);
  }
  ArgbImage out;
  out.width = width;
  out.height = height;
  out.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb px = row[x];
      // Fully transparent pixels lose their leftover colour: 0x00FF0000 becomes 0, while
      // 0x80FF0000 stays as it is.
      out.pixels.push_back(qAlpha(px) == 0 ? 0u : static_cast<std::uint32_t>(px));
    }
  }
  return out;
}

}  // namespace platform
