// The metadata of a JPEG file that an output may keep on request: its EXIF, XMP and IPTC
// segments, read from the marker segments before the picture data without decoding
// anything, and the segments made of them for the output (EXIF and XMP rewritten to fit the
// resized, upright picture; the location left out on request). Plain functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "platform/result.h"

namespace picresize::imaging {

struct SourceMetadata {
  std::vector<std::uint8_t> exif;                      // the TIFF structure after "Exif\0\0"
  std::string xmp;                                     // the packet after its signature
  std::vector<std::vector<std::uint8_t>> extendedXmp;  // whole APP1 payloads, signature and all
  // The Photoshop image resources (IPTC among them) of every APP13 "Photoshop 3.0" segment,
  // joined in order without their signatures: Photoshop splits a long run across segments.
  std::vector<std::uint8_t> photoshop;
  bool empty() const { return exif.empty() && xmp.empty() && extendedXmp.empty() && photoshop.empty(); }
};

// The metadata in the marker segments of `head`, the start of a JPEG file, up to its first
// scan. Segments cut short by the end of `head` are left out; never reads outside it.
SourceMetadata ScanJpegMetadata(std::span<const std::uint8_t> head);

// The same from a file: reads only its segments before the picture data (at most 16 MiB).
// A file that is no JPEG has none. Fails only when the file cannot be read.
Result<SourceMetadata> ReadJpegMetadata(const std::string& path);

struct KeepMetadata {
  int width = 0;  // the output's pixels
  int height = 0;
  bool keepLocation = true;
};

// The segments for the output, in the order they are written (EXIF, XMP, extended XMP,
// Photoshop's resources with IPTC). What could not be kept (an EXIF block, an XMP packet or
// Photoshop's resources that cannot be read, whose location cannot be taken out for sure;
// an edited XMP packet too large for its segment; extended XMP when the location goes: it
// cannot be checked for one) is added to `notKept`, a note a kind; nothing when everything
// was kept.
std::vector<MetadataSegment> OutputMetadata(const SourceMetadata& source, const KeepMetadata& keep,
                                            std::vector<FailureNote>& notKept);

}  // namespace picresize::imaging
