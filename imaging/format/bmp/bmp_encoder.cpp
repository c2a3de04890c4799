/*
 * Writes a picture as an uncompressed 24-bit BMP into one buffer: the size checks come first, then
 * a single zero-filled allocation, the header fields and the rows. The two little-endian writers
 * check no bounds, so their offsets must stay within the 54 header bytes.
 */
#include "imaging/encode/encoders.h"
#include "imaging/failures.h"

namespace picresize::imaging {

namespace {

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

}  // namespace

Result<Bytes> EncodeBmp(const Picture& pict) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  constexpr std::size_t kHeader = 14 + 40;
  // Rows of B, G, R, padded to a multiple of four bytes, the bottom row first.
  const std::size_t stride = (static_cast<std::size_t>(pict.width) * 3 + 3) & ~std::size_t{3};
  // A row of 5 pixels takes 15 bytes, padded to 16, so 5 x 2 pixels need 32.
  const std::size_t image = stride * static_cast<std::size_t>(pict.height);
  // The size field at offset 2 counts the header as well, so the header is taken off the 32-bit
  // limit.
  if (image > 0xFFFFFFFFu - kHeader) return Failure(FailureKind::kOverBmpSizeLimit);
  // The zero fill also supplies the row padding and the header fields not set below.
  Bytes b(kHeader + image, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, kHeader);
  Put32(b, 14, 40);  // BITMAPINFOHEADER
  Put32(b, 18, static_cast<std::uint32_t>(pict.width));
  Put32(b, 22, static_cast<std::uint32_t>(pict.height));  // positive: bottom-up
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  Put32(b, 30, 0);  // BI_RGB
  Put32(b, 34, static_cast<std::uint32_t>(image));
  Put32(b, 38, 3780);  // 96 dots per inch, in dots per metre
  Put32(b, 42, 3780);
  const std::size_t c = static_cast<std::size_t>(pict.channels);
  const std::size_t w = static_cast<std::size_t>(pict.width);
  for (int y = 0; y < pict.height; ++y) {
    const std::uint8_t* in = pict.pixels.data() + static_cast<std::size_t>(y) * w * c;
    std::uint8_t* out = b.data() + kHeader + static_cast<std::size_t>(pict.height - 1 - y) * stride;
    for (std::size_t x = 0; x < w; ++x, in += c, out += 3) {
      // Without three channels, the first one fills B, G and R alike, which gives grey.
      out[0] = in[c == 3 ? 2 : 0];
      out[1] = in[c == 3 ? 1 : 0];
      out[2] = in[0];
    }
  }
  return b;
}

}  // namespace picresize::imaging
