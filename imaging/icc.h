// Whether an ICC profile describes the colour space of the samples it would travel with.
// A CMYK file's profile does not fit the RGB picture made from it, and is dropped.
// Inline; any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace picresize::imaging {

inline bool IccFitsChannels(const std::vector<std::uint8_t>& icc, int channels) {
  // The profile header's data colour space is at bytes 16 to 19.
  if (icc.size() < 128) return false;
  const char* space = reinterpret_cast<const char*>(icc.data() + 16);
  if (channels == 3) return std::memcmp(space, "RGB ", 4) == 0;
  if (channels == 1) return std::memcmp(space, "GRAY", 4) == 0;
  return false;
}

}  // namespace picresize::imaging
