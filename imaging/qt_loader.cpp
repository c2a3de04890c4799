#include "imaging/qt_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <mutex>

#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/limits.h"

namespace picresize::imaging {

namespace {

void SetAllocationLimitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(kQtAllocationLimitMiB); });
}

}  // namespace

Result<Picture> DecodeWithQt(const std::uint8_t* data, std::size_t size, const char* format) {
  SetAllocationLimitOnce();
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return TooLarge("文件超过 1 GiB");
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return BadPicture("无法读取数据");
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(true);
  const QSize claimed = reader.size();
  if (claimed.isValid()) {
    const std::int64_t w = claimed.width();
    const std::int64_t h = claimed.height();
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) return TooLarge("图片超过像素上限");
  }
  QImage image = reader.read();
  if (image.isNull()) return BadPicture(std::string(format) + ": " + reader.errorString().toStdString());
  if (static_cast<std::int64_t>(image.width()) * image.height() > kMaxPixels) return TooLarge("图片超过像素上限");

  Picture p;
  p.width = image.width();
  p.height = image.height();
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  std::uint8_t* out = p.pixels.data();
  if (image.hasAlphaChannel()) {
    // Flattened onto white: each channel weighted by its opacity, white by the rest.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < p.height; ++y) {
      const uchar* in = image.constScanLine(y);
      for (int x = 0; x < p.width; ++x, in += 4, out += 3) {
        const unsigned a = in[3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * a + 255 * (255 - a) + 127) / 255);
      }
    }
  } else {
    image = image.convertToFormat(QImage::Format_RGB888);
    const std::size_t stride = static_cast<std::size_t>(p.width) * 3;
    for (int y = 0; y < p.height; ++y, out += stride) std::copy_n(image.constScanLine(y), stride, out);
  }
  if (image.isNull()) return TooLarge("内存不足");
  const QByteArray icc = image.colorSpace().iccProfile();
  std::vector<std::uint8_t> profile(icc.begin(), icc.end());
  if (IccFitsChannels(profile, 3)) p.iccProfile = std::move(profile);
  return p;
}

}  // namespace picresize::imaging
