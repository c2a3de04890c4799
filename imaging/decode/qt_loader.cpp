#include "imaging/decode/qt_loader.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"
#include "imaging/decode/header_size.h"
#include "imaging/decode/stoppable_bytes_device.h"

namespace picresize::imaging {

namespace {

std::int64_t Le(const std::uint8_t* p, int bytes) {
  std::int64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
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

bool WithinLimits(std::int64_t w, std::int64_t h) { return WithinOtherLimits(w, h); }

// What a read of a `claim`ed picture from a file of `size` bytes and our copy of it take at
// once: Qt's image at 4 bytes a pixel (8 with 16-bit samples; a GIF's reader keeps a canvas
// of its own beside it), our 3-byte copy, the copy of the file that a GIF's reader makes,
// and room for the readers' small allocations.
std::size_t DecodeNeed(const HeaderSize& claim, std::size_t size, bool deep, bool gif) {
  const auto pixels = static_cast<std::size_t>(claim.width) * static_cast<std::size_t>(claim.height);
  const std::size_t image = pixels * (deep ? 8 : 4);
  constexpr std::size_t kReaderSlack = std::size_t{1} << 20;
  return image * (gif ? 2 : 1) + pixels * 3 + (gif ? size : 0) + kReaderSlack;
}

// Whether `bytes` could be allocated now: only their address space is taken, and given back
// at once.
bool CanHold(std::size_t bytes) {
  void* held = std::malloc(bytes);
  // An allocation freed unused may be left out by the compiler (clang does): the pointer is
  // made to escape, so the address space is really asked for.
  asm volatile("" : : "r"(held) : "memory");
  std::free(held);
  return held != nullptr;
}

// Rows of `band` (Format_RGBA8888) flattened onto white into `out`: each channel weighted by
// its opacity, white by the rest.
void FlattenRows(const QImage& band, std::uint8_t* out) {
  for (int y = 0; y < band.height(); ++y) {
    const uchar* in = band.constScanLine(y);
    for (int x = 0; x < band.width(); ++x, in += 4, out += 3) {
      const unsigned a = in[3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
}

// Pixels of a band of converted rows, at most (one row of the widest picture is fewer): Qt
// splits a conversion of 2^17 pixels or more over its global thread pool, and waits forever
// for a pool thread that could not be started.
constexpr int kBandPixels = (1 << 17) - 1;

// `image` as 8-bit R, G, B into `p`, converted a band of rows at a time, so that besides the
// decoded image only our copy is ever held, whatever conversions Qt can or cannot do in place.
Status CopyRgb(const QImage& image, Picture& p) {
  const bool alpha = image.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  const QList<QRgb> colours = image.colorTable();
  const std::size_t stride = static_cast<std::size_t>(p.width) * 3;
  std::uint8_t* out = p.pixels.data();
  const int bandRows = std::max(1, kBandPixels / p.width);
  for (int y = 0; y < p.height; y += bandRows) {
    const int rows = std::min(bandRows, p.height - y);
    // A view of the decoded rows; converting it reads them and allocates only the band.
    QImage view(image.constScanLine(y), p.width, rows, image.bytesPerLine(), image.format());
    if (!colours.isEmpty()) view.setColorTable(colours);
    const QImage band = view.convertToFormat(format);
    if (band.isNull()) return TooLarge("内存不足");
    if (alpha) {
      FlattenRows(band, out);
      out += stride * static_cast<std::size_t>(rows);
    } else {
      for (int r = 0; r < rows; ++r, out += stride) std::copy_n(band.constScanLine(r), stride, out);
    }
  }
  return {};
}

Result<Picture> Decode(const std::uint8_t* data, std::size_t size, const char* format, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return TooLarge("文件超过 1 GiB");
  const HeaderSize claim = ReadHeaderSize(data, size, std::string(format) == "gif" ? PictureKind::kGif : PictureKind::kBmp);
  if (!WithinLimits(claim.width, claim.height)) return TooLarge("图片超过像素上限");
  const std::string f = format;
  std::string warning;
  if ((f == "gif" && !GifFirstFrameComplete(data, size)) ||
      (f == "bmp" && !BmpPixelsComplete(data, size, claim.width, claim.height))) {
    if (options.failOnWarning) return BadPicture(f + ": 文件不完整");
    warning = "图片数据不完整：" + QByteArray(format).toUpper().toStdString() + " 文件提前结束";
  }
  // Qt's readers do not survive every failed allocation (a palette PNG's colour table is
  // written through a null pointer; an exception from a container leaves what was allocated
  // before it behind), and they fail alike on bad data and on memory they could not get. So
  // a reader starts only when the memory for the whole decode is there, and a read that
  // fails is told apart by asking for it again, now that the reader has let go.
  const bool deep = f == "png" && size > 24 && data[24] == 16;  // IHDR's bit depth
  const std::size_t need = DecodeNeed(claim, size, deep, f == "gif");
  if (!CanHold(need)) return TooLarge("内存不足");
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
  if (image.isNull()) {
    if (!CanHold(need)) return TooLarge("内存不足");
    return BadPicture(f + ": " + reader.errorString().toStdString());
  }
  if (!WithinLimits(image.width(), image.height())) return TooLarge("图片超过像素上限");

  Picture p;
  p.width = image.width();
  p.height = image.height();
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  if (const Status copied = CopyRgb(image, p); !copied) return copied.failure();
  if (StopAsked(options)) return Interrupted("图片未读完");
  const QByteArray icc = image.colorSpace().iccProfile();
  std::vector<std::uint8_t> profile(icc.begin(), icc.end());
  if (IccFitsChannels(profile, 3)) p.iccProfile = std::move(profile);
  p.warning = std::move(warning);
  return p;
}

}  // namespace

Result<Picture> DecodeWithQt(const std::uint8_t* data, std::size_t size, const char* format,
                             const LoadOptions& options) {
  try {
    return Decode(data, size, format, options);
  } catch (const std::bad_alloc&) {
    // Qt's containers and ours throw when an allocation fails: the picture fails alone.
    return TooLarge("内存不足");
  }
}

}  // namespace picresize::imaging
