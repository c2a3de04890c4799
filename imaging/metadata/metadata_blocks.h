// The kept metadata of a picture (Picture::metadata, made as JPEG's marker segments) as the
// blocks that the other formats store on their own: the EXIF's TIFF structure (a WebP's
// EXIF chunk, an AVIF's Exif item, a PNG's eXIf chunk) and the XMP packet (WebP's XMP
// chunk, AVIF's XMP item, PNG's iTXt). Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture.h"

namespace picresize::imaging {

struct MetadataBlocks {
  std::vector<std::uint8_t> exif;  // the TIFF structure, "Exif\0\0" left out
  std::string xmp;                 // the main packet
};

MetadataBlocks BlocksOf(const std::vector<MetadataSegment>& segments);

// Whether `segments` hold what only a JPEG stores (IPTC, extended XMP), which the other
// formats leave out.
bool HoldsJpegOnlyMetadata(const std::vector<MetadataSegment>& segments);

}  // namespace picresize::imaging
