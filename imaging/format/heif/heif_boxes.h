// The boxes of a HEIF file (HEIC, AVIF) that are read before libheif sees it: the brand
// that tells the format, and the size that the primary image claims, for the limits and the
// memory estimate. Never reads outside [data, data + size). Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picresize::imaging {

// Whether `data` starts with an 'ftyp' box whose major or a compatible brand is one of
// HEIF's image brands (heic, heix, heim, heis, mif1, msf1, avif, avis...).
bool IsHeif(const std::uint8_t* data, std::size_t size);

// The size that the header claims: the largest of the 'ispe' (image spatial extent)
// properties of the 'meta' box and of the output sizes that its grid and overlay images
// declare in their own data (which libheif decodes to, whatever their ispe says), its sides
// swapped when an 'irot' turns a quarter. `complete` is false when the bytes end before the
// 'meta' box does, or before the data of a grid or an overlay.
struct HeifClaim {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool complete = false;
  bool quarterTurn = false;
};
HeifClaim ReadHeifClaim(const std::uint8_t* data, std::size_t size);

}  // namespace picresize::imaging
