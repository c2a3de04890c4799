// The chunks of a WebP file's RIFF container that travel beside its pixels (ICCP, EXIF,
// XMP), read through libwebp's demuxer; and the sniffing of the container. Plain
// functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picresize::imaging {

// "RIFF", a size, "WEBP".
bool IsWebp(const std::uint8_t* data, std::size_t size);

struct WebpChunks {
  std::vector<std::uint8_t> icc;
  std::vector<std::uint8_t> exif;  // as stored: a TIFF header first, or "Exif\0\0" and then one
  std::vector<std::uint8_t> xmp;
};
// Empty chunks for a file without them, or one the demuxer cannot read.
WebpChunks ReadWebpChunks(const std::uint8_t* data, std::size_t size);

// The TIFF structure of an EXIF chunk, "Exif\0\0" left out where it is there.
std::vector<std::uint8_t> TiffOfExifChunk(const std::vector<std::uint8_t>& chunk);

// The canvas size that the header claims, or 0 × 0 when the bytes end before it does or
// it cannot be read.
struct WebpClaim {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool complete = false;
};
WebpClaim ReadWebpClaim(const std::uint8_t* data, std::size_t size);

}  // namespace picresize::imaging
