// The metadata of a PNG file that an output may keep on request: the eXIf chunk (the TIFF
// structure) and the XMP packet of an uncompressed iTXt chunk of keyword
// "XML:com.adobe.xmp", found through the one chunk walker. What is there but not read (a
// compressed XMP packet: zlib is not linked here; a bad chunk; ImageMagick's "Raw profile
// type" text chunks) is told as unread, never dropped silently. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/format/byte_source.h"

namespace picresize::imaging::png {

struct PngMetadata {
  std::vector<std::uint8_t> exif;  // the eXIf chunk's data: a TIFF header first
  std::string xmp;                 // the packet
  bool exifUnread = false;         // EXIF there that is not in `exif`
  bool xmpUnread = false;          // XMP there that is not in `xmp`
};

// The walk stops where the chunks do (IEND, or a chunk that cannot be read).
PngMetadata ReadPngMetadata(ByteSource& bytes);

}  // namespace picresize::imaging::png
