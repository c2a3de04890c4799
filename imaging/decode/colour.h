// Colour conversions of decoded samples to R, G, B (for unrounded YCbCr averages, see
// YCbCrRowToRgb). Inline; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picresize::imaging {

// A row of CMYK as libjpeg gives it to RGB. Adobe's files store the values inverted
// (255 = no ink), others plainly (255 = full ink).
inline void CmykRowToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                         std::uint8_t* rgb) {
  for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now 255 means no ink: each channel is what the ink and the black let through.
    rgb[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    rgb[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    rgb[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
  }
}

}  // namespace picresize::imaging
