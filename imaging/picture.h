// Picture: a decoded bitmap with the colour profile it came with.
//
// Pixels are 8-bit, row-major, tightly packed, `channels` per pixel: 3 (R, G, B) or 1
// (grey). A plain value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picresize::imaging {

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> iccProfile;  // empty when the file had none
  // What the decoder warned of when a warning was allowed not to fail the load (see
  // LoadOptions); empty otherwise.
  std::string warning;

  bool empty() const { return width == 0 || height == 0; }
};

}  // namespace picresize::imaging
