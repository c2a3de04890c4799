// Transparent pixels flattened onto white, as every reader shows them. Inline; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace picresize::imaging {

// A sample weighted by its opacity `a` (0 to 255), white by the rest, rounded.
inline std::uint8_t OntoWhite(unsigned sample, unsigned a) {
  return static_cast<std::uint8_t>((sample * a + 255 * (255 - a) + 127) / 255);
}

// A 16-bit sample to 8 bits, the nearest value (x / 257 rounded; never a tie, 257 being odd).
inline unsigned To8Bits(std::uint16_t x) { return (2u * x + 257u) / 514u; }

// `pixels` R, G, B, A samples of 8 bits into R, G, B on white.
inline void FlattenRgba8(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    rgb[0] = OntoWhite(rgba[0], a);
    rgb[1] = OntoWhite(rgba[1], a);
    rgb[2] = OntoWhite(rgba[2], a);
  }
}

// The same for 16-bit samples in the machine's byte order, each taken to 8 bits first.
inline void FlattenRgba16(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < pixels; ++i, rgba += 8, rgb += 3) {
    std::uint16_t s[4];
    std::memcpy(s, rgba, sizeof s);
    const unsigned a = To8Bits(s[3]);
    rgb[0] = OntoWhite(To8Bits(s[0]), a);
    rgb[1] = OntoWhite(To8Bits(s[1]), a);
    rgb[2] = OntoWhite(To8Bits(s[2]), a);
  }
}

}  // namespace picresize::imaging
