// EXIF for an output picture: the source's EXIF (its TIFF structure, the payload of an APP1
// "Exif" segment after "Exif\0\0") made true of the resized, upright output.
//
// The structure is patched where it stands, never laid out anew, so that offsets into it
// stay right, a maker note's own among them (maker notes are opaque and often point into
// the block by absolute offsets): the orientation becomes 1, the pixel dimensions the
// output's, the thumbnail (IFD1 and the data it points to) is cut off or zeroed, and on
// request the GPS IFD goes (its pointer taken out of IFD0, its bytes zeroed). Every offset
// and count is checked against the block before it is followed; an IFD is read once.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

struct ExifRewrite {
  int width = 0;            // the output's pixels
  int height = 0;
  bool keepLocation = true;  // false: the GPS IFD goes
};

// The rewritten TIFF structure, or a failure (number 0, a short English reason for the
// log: the caller words it for the user) when the structure cannot be trusted: a bad
// header, an IFD0 or an IFD it must change that lies outside the block or loops.
Result<std::vector<std::uint8_t>> RewriteExif(std::span<const std::uint8_t> tiff, const ExifRewrite& to);

}  // namespace picresize::imaging
