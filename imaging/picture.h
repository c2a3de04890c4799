// Picture: a decoded bitmap with the colour profile it came with.
//
// Pixels are 8-bit, row-major, tightly packed, `channels` per pixel: 3 (R, G, B) or 1
// (grey), or planes for the JPEG encoder (PixelLayout). A plain value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace picresize::imaging {

// How `pixels` holds the samples. kYCbCr420 is the JPEG encoder's own input, which a load
// for a JPEG save may give to spare both colour conversions (LoadOptions::saveType): the Y
// plane at width × height, then the Cb and the Cr plane at ceil(width / 2) ×
// ceil(height / 2) each, JFIF's full-range YCbCr, channels 3.
enum class PixelLayout { kInterleaved, kYCbCr420 };

// A marker segment that the JPEG encoder writes as it stands: its marker (0xE1 for APP1…)
// and its payload, signature included.
struct MetadataSegment {
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> payload;
};

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  PixelLayout layout = PixelLayout::kInterleaved;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> iccProfile;  // empty when the file had none
  // Metadata kept on request (EXIF, XMP, IPTC), made to fit this picture; empty otherwise.
  // Only the JPEG encoder writes it.
  std::vector<MetadataSegment> metadata;
  // What the decoder warned of when a warning was allowed not to fail the load (see
  // LoadOptions); none otherwise.
  Failure warning;

  bool empty() const { return width == 0 || height == 0; }
};

}  // namespace picresize::imaging
