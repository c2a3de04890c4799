// Quantize: a picture reduced to a palette of exactly `colours` entries, with one palette
// index per pixel. A picture with no more colours than that keeps them exactly; others get
// giflib's median cut. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/picture.h"
#include "platform/result.h"

namespace picresize::imaging {

struct Paletted {
  std::vector<std::uint8_t> red, green, blue;  // the palette
  std::vector<std::uint8_t> indices;           // width·height, row-major
};

// colours: 2 to 256, a power of two.
Result<Paletted> Quantize(const Picture& pict, int colours);

}  // namespace picresize::imaging
