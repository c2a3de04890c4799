/*
 * Encodes a picture as PNG in memory through Qt, with its ICC profile attached as the image's
 * colour space where Qt can read it.
 */
#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/icc.h"

namespace picresize::imaging {

Result<Bytes> EncodePng(const Picture& pict) {
  if (!WellFormed(pict)) return EncoderFailure("图片是空的或不完整");
  // WellFormed leaves only 1 or 3 channels, so not grey means RGB. The row length is passed below
  // because our rows are unpadded: 5 RGB pixels take 15 bytes, where QImage would assume 16.
  const bool grey = pict.channels == 1;
  // A view of our pixels; QImageWriter only reads it.
  QImage image(pict.pixels.data(), pict.width, pict.height, pict.width * pict.channels,
               grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (!grey && IccFitsChannels(pict.iccProfile, 3)) {
    const QByteArray icc(reinterpret_cast<const char*>(pict.iccProfile.data()),
                         static_cast<qsizetype>(pict.iccProfile.size()));
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    // A profile Qt cannot use is left out and the picture is still saved.
    if (space.isValid()) image.setColorSpace(space);
  }
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return EncoderFailure("PNG: 无法打开缓冲区");
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return EncoderFailure("PNG: " + writer.errorString().toStdString());
  return Bytes(out.begin(), out.end());
}

}  // namespace picresize::imaging
