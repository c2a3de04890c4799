#include "imaging/qt_loader.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"
#include "imaging/stoppable_bytes_device.h"

namespace picresize::imaging {

namespace {

std::int64_t Le(const std::uint8_t* p, int bytes) {
  std::int64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

std::int64_t Be32(const std::uint8_t* p) { return std::int64_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The logical screen and the first frame's extent of a GIF: Qt's reader allocates a canvas
// of the larger of the two without consulting its allocation limit.
std::pair<std::int64_t, std::int64_t> GifClaimedSize(const std::uint8_t* d, std::size_t n) {
  if (n < 13) return {0, 0};
  std::int64_t w = Le(d + 6, 2), h = Le(d + 8, 2);
  std::size_t at = 13;
  if (d[10] & 0x80) at += 3 * (std::size_t{2} << (d[10] & 7));  // the global colour table
  // Extensions come before the frame: each is a label and data blocks up to an empty one.
  while (at < n && d[at] == 0x21) {
    at += 2;
    while (at < n && d[at] != 0) at += std::size_t{d[at]} + 1;
    ++at;
  }
  if (at + 9 < n && d[at] == 0x2C) {
    w = std::max(w, Le(d + at + 1, 2) + Le(d + at + 5, 2));
    h = std::max(h, Le(d + at + 3, 2) + Le(d + at + 7, 2));
  }
  return {w, h};
}

// The size that the file's own header claims, read here because not every Qt reader tells
// it before allocating. {0, 0} when the header is too short to say.
std::pair<std::int64_t, std::int64_t> ClaimedSize(const std::uint8_t* d, std::size_t n, const char* format) {
  const std::string f = format;
  if (f == "png" && n >= 24) return {Be32(d + 16), Be32(d + 20)};
  if (f == "gif") return GifClaimedSize(d, n);
  if (f == "bmp" && n >= 26) {
    if (Le(d + 14, 4) == 12) return {Le(d + 18, 2), Le(d + 20, 2)};  // the old OS/2 header
    // A negative height means rows stored top-down.
    const auto w = static_cast<std::int32_t>(Le(d + 18, 4));
    const auto h = static_cast<std::int32_t>(Le(d + 22, 4));
    return {std::int64_t{w} < 0 ? -std::int64_t{w} : w, std::int64_t{h} < 0 ? -std::int64_t{h} : h};
  }
  return {0, 0};
}

// Whether the data that the header promises is all in the file, where that can be told
// cheaply: Qt's GIF and BMP readers show a cut file with its missing part filled in, as if it
// were whole. True when it cannot be told; the reader then decides.
bool GifFirstFrameComplete(const std::uint8_t* d, std::size_t n) {
  if (n < 13) return true;
  std::size_t at = 13;
  if (d[10] & 0x80) at += 3 * (std::size_t{2} << (d[10] & 7));
  while (at < n && d[at] == 0x21) {
    at += 2;
    while (at < n && d[at] != 0) at += std::size_t{d[at]} + 1;
    ++at;
  }
  if (at >= n) return false;
  if (d[at] != 0x2C) return true;
  if (n - at < 11) return false;
  const std::uint8_t flags = d[at + 9];
  at += 10;
  if (flags & 0x80) at += 3 * (std::size_t{2} << (flags & 7));
  ++at;  // the LZW code size; the data blocks follow, up to an empty one
  while (at < n && d[at] != 0) at += std::size_t{d[at]} + 1;
  return at < n;
}

bool BmpPixelsComplete(const std::uint8_t* d, std::size_t n, std::int64_t w, std::int64_t h) {
  if (n < 30) return true;
  const std::int64_t header = Le(d + 14, 4);
  std::int64_t bits = 0, compression = 0;
  if (header == 12) {
    bits = Le(d + 24, 2);
  } else {
    if (n < 34) return true;
    bits = Le(d + 28, 2);
    compression = Le(d + 30, 4);
  }
  // Uncompressed rows (plain or with bit masks); run-length data has no fixed length.
  if (compression != 0 && compression != 3 && compression != 6) return true;
  if (w < 1 || h < 1) return true;
  const std::int64_t stride = (w * bits + 31) / 32 * 4;
  // The last row needs no padding.
  const std::int64_t need = Le(d + 10, 4) + stride * (h - 1) + (w * bits + 7) / 8;
  return static_cast<std::int64_t>(n) >= need;
}

bool WithinLimits(std::int64_t w, std::int64_t h) { return w <= kMaxSide && h <= kMaxSide && w * h <= kMaxQtPixels; }

void SetAllocationLimitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(kQtAllocationLimitMiB); });
}

}  // namespace

Result<Picture> DecodeWithQt(const std::uint8_t* data, std::size_t size, const char* format,
                             const LoadOptions& options) {
  SetAllocationLimitOnce();
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return TooLarge("文件超过 1 GiB");
  const auto [cw, ch] = ClaimedSize(data, size, format);
  if (!WithinLimits(cw, ch)) return TooLarge("图片超过像素上限");
  const std::string f = format;
  std::string warning;
  if ((f == "gif" && !GifFirstFrameComplete(data, size)) || (f == "bmp" && !BmpPixelsComplete(data, size, cw, ch))) {
    if (options.failOnWarning) return BadPicture(f + ": 文件不完整");
    warning = "图片数据不完整：" + QByteArray(format).toUpper().toStdString() + " 文件提前结束";
  }
  StoppableBytesDevice device(data, size, options);
  // Unbuffered: every read of the reader reaches the device, which can then refuse it.
  if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return BadPicture("无法读取数据");
  QImageReader reader(&device, format);
  reader.setAutoTransform(true);
  const QSize claimed = reader.size();
  if (device.stopped()) return Interrupted("图片未读完");
  if (claimed.isValid()) {
    if (!WithinLimits(claimed.width(), claimed.height())) return TooLarge("图片超过像素上限");
  }
  QImage image = reader.read();
  if (device.stopped() || StopAsked(options)) return Interrupted("图片未读完");
  if (image.isNull()) return BadPicture(std::string(format) + ": " + reader.errorString().toStdString());
  if (!WithinLimits(image.width(), image.height())) return TooLarge("图片超过像素上限");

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
  if (StopAsked(options)) return Interrupted("图片未读完");
  const QByteArray icc = image.colorSpace().iccProfile();
  std::vector<std::uint8_t> profile(icc.begin(), icc.end());
  if (IccFitsChannels(profile, 3)) p.iccProfile = std::move(profile);
  p.warning = std::move(warning);
  return p;
}

}  // namespace picresize::imaging
