/*
 * Reduces a picture to a palette and one palette index per pixel by handing its channels to giflib
 * as three separate planes.
 */
#include "imaging/palette.h"

#include <gif_lib.h>

#include "imaging/failures.h"

namespace picresize::imaging {

// Needs interleaved pixels: pixel i is read at i * channels, which planar data does not follow.
Result<Paletted> Quantize(const Picture& pict, int colours) {
  const std::size_t n = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height);
  const std::size_t c = static_cast<std::size_t>(pict.channels);
  std::vector<GifByteType> r(n), g(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &pict.pixels[i * c];
    r[i] = p[0];
    // Grey has a single sample, so offset 0 feeds all three planes; with 3 channels the offsets
    // are 0, 1 and 2.
    g[i] = p[c == 3 ? 1 : 0];
    b[i] = p[c == 3 ? 2 : 0];
  }
  Paletted out;
  out.indices.resize(n);
  std::vector<GifColorType> map(static_cast<std::size_t>(colours));
  int size = colours;
  if (GifQuantizeBuffer(static_cast<unsigned>(pict.width), static_cast<unsigned>(pict.height), &size, r.data(),
                        g.data(), b.data(), out.indices.data(), map.data()) != GIF_OK) {
    return EncoderFailure("无法生成调色板");
  }
  // giflib fills the whole map; entries past what it used are black and harmless.
  for (const GifColorType& e : map) {
    out.red.push_back(e.Red);
    out.green.push_back(e.Green);
    out.blue.push_back(e.Blue);
  }
  return out;
}

}  // namespace picresize::imaging
