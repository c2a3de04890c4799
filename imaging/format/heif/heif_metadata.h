// The metadata of a HEIF file (HEIC, AVIF) that an output may keep on request: the primary
// image's Exif item and its XMP ('mime' item of content type application/rdf+xml), read
// through libheif without decoding anything. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

struct HeifMetadata {
  // The TIFF structure: the Exif item's data after its 4-byte offset to the TIFF header
  // and whatever that offset skips ("Exif\0\0" mostly).
  std::vector<std::uint8_t> exif;
  std::string xmp;  // the packet
  // An item there that could not be read (its data refused by libheif, or an offset that
  // points past its end): left out, for the caller to say so.
  bool exifUnread = false;
  bool xmpUnread = false;
};

// Fails (libheif's failure) only when the file cannot be read as HEIF at all.
Result<HeifMetadata> ReadHeifMetadata(const std::uint8_t* data, std::size_t size);

// The TIFF structure in the data of an Exif item, or nothing when its offset points past
// its end.
std::vector<std::uint8_t> TiffOfExifItem(const std::vector<std::uint8_t>& item, bool& readable);

}  // namespace picresize::imaging
