/*
 * Reduces a picture to palette indices in two attempts. The first scan numbers colours in the
 * order they appear and gives up at the first one too many; only then are the samples split into
 * separate planes for giflib's quantizer. Both ways pad the palette to the requested size, so
 * callers can read every entry without asking how many are used. Callers check the picture with
 * WellFormed first.
 */
#include "imaging/encode/palette.h"

#include <gif_lib.h>

#include <unordered_map>

#include "imaging/failures.h"

namespace picresize::imaging {

namespace {

// The palette of a picture that has no more than `colours` colours: each kept exactly.
bool ExactPalette(const Picture& pict, int colours, Paletted& out) {
  const std::size_t n = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height);
  const std::size_t c = static_cast<std::size_t>(pict.channels);
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  out.indices.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &pict.pixels[i * c];
    // Grey is spread over all three channels, 0x80 becoming 0x808080, so both kinds of picture
    // share one key form.
    const std::uint32_t key = c == 3 ? (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]) : p[0] * 0x010101u;
    // A new colour's index is the number of colours seen before it: the first gets 0, the second
    // 1.
    auto [it, added] = index.try_emplace(key, static_cast<std::uint8_t>(index.size()));
    if (added) {
      // With 256 allowed, the 257th colour's index would wrap to 0, but the scan ends here before
      // it is used.
      if (index.size() > static_cast<std::size_t>(colours)) return false;
      out.red.push_back(static_cast<std::uint8_t>(key >> 16));
      out.green.push_back(static_cast<std::uint8_t>(key >> 8));
      out.blue.push_back(static_cast<std::uint8_t>(key));
    }
    out.indices[i] = it->second;
  }
  out.red.resize(static_cast<std::size_t>(colours));
  out.green.resize(static_cast<std::size_t>(colours));
  out.blue.resize(static_cast<std::size_t>(colours));
  return true;
}

}  // namespace

Result<Paletted> Quantize(const Picture& pict, int colours) {
  {
    // A failed attempt leaves this partly filled, so it has its own scope and is dropped before
    // giflib's buffers are allocated.
    Paletted exact;
    if (ExactPalette(pict, colours, exact)) return exact;
  }
  const std::size_t n = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height);
  const std::size_t c = static_cast<std::size_t>(pict.channels);
  std::vector<GifByteType> r(n), g(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &pict.pixels[i * c];
    r[i] = p[0];
    g[i] = p[c == 3 ? 1 : 0];
    b[i] = p[c == 3 ? 2 : 0];
  }
  Paletted out;
  out.indices.resize(n);
  std::vector<GifColorType> map(static_cast<std::size_t>(colours));
  int size = colours;
  if (GifQuantizeBuffer(static_cast<unsigned>(pict.width), static_cast<unsigned>(pict.height), &size, r.data(),
                        g.data(), b.data(), out.indices.data(), map.data()) != GIF_OK) {
    return Failure(FailureKind::kPaletteFailed);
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
