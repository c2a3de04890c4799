/*
 * Turns an Exif payload into an orientation number and rearranges a decoded picture's pixels to
 * match it. Any failure along the way to the tag gives 1, which ApplyOrientation passes through
 * untouched, so the result of the first can go straight into the second.
 */
#include "imaging/decode/orientation.h"

#include <cstring>
#include <optional>
#include <utility>

#include "imaging/format/byte_source.h"
#include "imaging/format/tiff/ifd_walker.h"

namespace picresize::imaging {

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 6 || std::memcmp(data, kExif, 6) != 0) return 1;
  // TIFF offsets count from the TIFF header, so the source must start after the six-byte prefix.
  SpanSource bytes(data + 6, size - 6);
  std::optional<tiff::IfdWalker> walker = tiff::IfdWalker::Open(bytes);
  if (!walker) return 1;
  const std::optional<tiff::Ifd> zero = walker->First();
  if (!zero) return 1;
  const tiff::IfdEntry* tag = zero->Find(tiff::kTagOrientation);
  // The standard asks for a SHORT, but some writers store the tag as a LONG; both keep
  // the value at the start of the entry's value field.
  if (tag == nullptr || (tag->type != tiff::kTypeShort && tag->type != tiff::kTypeLong)) return 1;
  const std::optional<std::uint32_t> value = walker->Value(*tag, 0);
  return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
}

Picture ApplyOrientation(Picture stored, int o) {
  if (o < 2 || o > 8 || stored.empty()) return stored;
  const int w = stored.width;
  const int h = stored.height;
  const int c = stored.channels;
  const bool swap = SwapsSides(o);
  Picture out;
  out.width = swap ? h : w;
  out.height = swap ? w : h;
  out.channels = c;
  out.iccProfile = std::move(stored.iccProfile);
  out.pixels.resize(stored.pixels.size());
  const std::size_t cs = static_cast<std::size_t>(c);
  // Runs over the output and looks up each pixel's source, so every output pixel is written
  // exactly once.
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (o) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        // With w = 4 and h = 2 the output is 2 wide and 4 high; its pixel (0, 0) comes from stored
        // (0, 1), the bottom left.
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      // Widened before multiplying, so large pictures don't overflow int; each side uses its own
      // row width.
      const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) * cs;
      const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * cs;
      std::memcpy(&out.pixels[to], &stored.pixels[from], cs);
    }
  }
  return out;
}

}  // namespace picresize::imaging
