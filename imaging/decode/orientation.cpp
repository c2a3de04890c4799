/*
 * Finds the orientation value in an Exif payload and rearranges a picture's pixels to match it.
 * The lookup walks the first TIFF directory through a bounds-checked reader and falls back to 1,
 * which the turning step passes through unchanged, so a caller can hand the result of one straight
 * to the other.
 */
#include "imaging/decode/orientation.h"

#include <cstring>
#include <utility>

namespace picresize::imaging {

namespace {

// TIFF field types.
constexpr unsigned kShort = 3;
constexpr unsigned kLong = 4;

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool little;
  bool u16(std::size_t at, unsigned& v) const {
    // Testing `at > n` first keeps `n - at` from wrapping around, so even a huge offset taken from
    // the file is refused.
    if (at > n || n - at < 2) return false;
    v = little ? (p[at] | p[at + 1] << 8) : (p[at] << 8 | p[at + 1]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& v) const {
    if (at > n || n - at < 4) return false;
    if (little) {
      v = std::uint32_t{p[at]} | std::uint32_t{p[at + 1]} << 8 | std::uint32_t{p[at + 2]} << 16 |
          std::uint32_t{p[at + 3]} << 24;
    } else {
      v = std::uint32_t{p[at]} << 24 | std::uint32_t{p[at + 1]} << 16 | std::uint32_t{p[at + 2]} << 8 |
          std::uint32_t{p[at + 3]};
    }
    return true;
  }
};

}  // namespace

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 6 + 8 || std::memcmp(data, kExif, 6) != 0) return 1;
  Reader r{data + 6, size - 6, false};
  if (r.p[0] == 'I' && r.p[1] == 'I') {
    r.little = true;
  } else if (!(r.p[0] == 'M' && r.p[1] == 'M')) {
    return 1;
  }
  unsigned magic = 0;
  std::uint32_t ifd = 0;
  // Offsets count from the byte-order mark, not from the start of `data`, which is why the reader
  // begins 6 bytes in.
  if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd)) return 1;
  unsigned entries = 0;
  if (!r.u16(ifd, entries)) return 1;
  for (unsigned e = 0; e < entries; ++e) {
    // A 2-byte count precedes the 12-byte entries: with the directory at 8, entry 1 starts at 8 +
    // 2 + 12 = 22.
    const std::size_t at = std::size_t{ifd} + 2 + std::size_t{e} * 12;
    unsigned tag = 0, type = 0;
    if (!r.u16(at, tag)) return 1;
    if (tag != 0x0112) continue;
    if (!r.u16(at + 2, type)) return 1;
    // The standard asks for a SHORT, but some writers store the tag as a LONG; both keep
    // the value at the start of the entry's value field.
    std::uint32_t value = 0;
    if (type == kShort) {
      unsigned shortValue = 0;
      // Read as 2 bytes because a big-endian SHORT 6 is stored as 00 06 00 00, which a 4-byte read
      // would turn into 393216.
      if (!r.u16(at + 8, shortValue)) return 1;
      value = shortValue;
    } else if (type == kLong) {
      if (!r.u32(at + 8, value)) return 1;
    } else {
      return 1;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

Picture ApplyOrientation(Picture stored, int o) {
  if (o < 2 || o > 8 || stored.empty()) return stored;
  const int w = stored.width;
  const int h = stored.height;
  const int c = stored.channels;
  const bool swap = SwapsSides(o);
  // Layout and warning are not carried over: the loop needs interleaved pixels, and the JPEG
  // loader sets the warning after turning.
  Picture out;
  out.width = swap ? h : w;
  out.height = swap ? w : h;
  out.channels = c;
  out.iccProfile = std::move(stored.iccProfile);
  out.pixels.resize(stored.pixels.size());
  const std::size_t cs = static_cast<std::size_t>(c);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      // Maps each output pixel back to its stored one. For 6 with a 3 × 2 picture, output (0, 0)
      // takes stored (0, 1): the bottom-left corner moves to the top left.
      switch (o) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) * cs;
      const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * cs;
      std::memcpy(&out.pixels[to], &stored.pixels[from], cs);
    }
  }
  return out;
}

}  // namespace picresize::imaging
