/*
 * Decodes file bytes with Qt and rebuilds the result as a packed three-channel picture, row by
 * row.
 */
#include "toolkit_reference.h"

#include <QImage>

namespace picresize::testing {

Picture ShownByTheToolkit(const Bytes& file, const char* format) {
  QImage image;
  if (!image.loadFromData(file.data(), static_cast<int>(file.size()), format)) return {};
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  Picture p = Uniform(rgba.width(), rgba.height(), 3, 0);
  std::uint8_t* out = p.pixels.data();
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* in = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x, in += 4, out += 3) {
      // Adding 127 rounds to the nearest level: black at alpha 128 gives (0 + 32385 + 127) / 255 =
      // 127.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * in[3] + 255 * (255 - in[3]) + 127) / 255);
    }
  }
  return p;
}

}  // namespace picresize::testing
