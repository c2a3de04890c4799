/*
 * Takes the first non-empty EXIF and XMP bodies out of JPEG-style APP1 segments (marker 0xE1),
 * without their signatures, and tells whether other APP1 or any APP13 segments (0xED) are there
 * that such blocks cannot carry.
 */
#include "imaging/metadata/metadata_blocks.h"

#include <cstring>
#include <string_view>

namespace picresize::imaging {

namespace {

// The length is given because the signature holds zero bytes: measured as a C string it would stop
// at 4 instead of 6, and the XMP one below at 28 instead of 29.
constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};

bool Starts(const MetadataSegment& s, std::string_view signature) {
  return s.payload.size() >= signature.size() && std::memcmp(s.payload.data(), signature.data(), signature.size()) == 0;
}

}  // namespace

MetadataBlocks BlocksOf(const std::vector<MetadataSegment>& segments) {
  MetadataBlocks blocks;
  for (const MetadataSegment& s : segments) {
    if (s.marker != 0xE1) continue;
    if (blocks.exif.empty() && Starts(s, kExifSignature)) {
      blocks.exif.assign(s.payload.begin() + static_cast<std::ptrdiff_t>(kExifSignature.size()), s.payload.end());
    } else if (blocks.xmp.empty() && Starts(s, kXmpSignature)) {
      blocks.xmp.assign(s.payload.begin() + static_cast<std::ptrdiff_t>(kXmpSignature.size()), s.payload.end());
    }
  }
  return blocks;
}

bool HoldsJpegOnlyMetadata(const std::vector<MetadataSegment>& segments) {
  for (const MetadataSegment& s : segments) {
    if (s.marker == 0xED) return true;  // IPTC in Photoshop's APP13
    if (s.marker == 0xE1 && !Starts(s, kExifSignature) && !Starts(s, kXmpSignature)) return true;  // extended XMP
  }
  return false;
}

}  // namespace picresize::imaging
