// The size that a PNG, GIF, BMP, WebP or HEIF header claims, read before any reader allocates, so that
// the limits (imaging/limits.h) and the memory estimate are checked first. Plain functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/decode/picture_kind.h"

namespace picresize::imaging {

// For a GIF the larger of its logical screen and its first frame's extent: the canvas is
// the screen, but the frame's rows are decoded whatever part of them it shows. `complete`
// is false when the `size` bytes end before the header has told it all (the sizes are then
// 0, or a GIF's screen alone). For a PNG, `deep` tells 16-bit samples, `interlaced` rows
// that come in seven passes, and `colourType` IHDR's colour type.
struct HeaderSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool complete = false;
  bool interlaced = false;
  bool deep = false;
  int colourType = 0;
};
HeaderSize ReadHeaderSize(const std::uint8_t* data, std::size_t size, PictureKind kind);

// Whether a picture of width × height may be read by the PNG, GIF and BMP readers.
bool WithinOtherLimits(std::int64_t width, std::int64_t height);
// The same for the reader of `kind`: the WebP and HEIF readers take the pixels of a JPEG
// (kMaxPixels), a phone's photos being that large.
bool WithinLimitsOf(PictureKind kind, std::int64_t width, std::int64_t height);

}  // namespace picresize::imaging
