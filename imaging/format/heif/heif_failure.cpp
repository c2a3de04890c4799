/*
 * Puts libheif's errors into the program's own failure kinds, and picks the format name for such
 * messages from the file's first bytes.
 */
#include "imaging/format/heif/heif_failure.h"

#include <libheif/heif.h>

#include <cstring>

namespace picresize::imaging {

// Only the major brand at bytes 8 to 11 counts: a file with major brand mif1 is called HEIF even
// if it lists avif as compatible, and so is one under 12 bytes.
std::string HeifFormatName(const std::uint8_t* data, std::size_t size) {
  // The major brand, after the 'ftyp' box's size and type.
  if (size >= 12 && (std::memcmp(data + 8, "avif", 4) == 0 || std::memcmp(data + 8, "avis", 4) == 0)) return "AVIF";
  return "HEIF";
}

Failure HeifFailure(const heif_error& error, const std::string& format) {
  switch (error.code) {
    case heif_error_Memory_allocation_error: return Failure(FailureKind::kPictureOutOfMemory);
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return Failure(FailureKind::kUnsupportedFormat, format);
    // Invalid input covers several cases, so the subcode decides; one not listed here is bad data.
    case heif_error_Invalid_input:
      if (error.subcode == heif_suberror_End_of_data) return Failure(FailureKind::kEndsEarly, format);
      if (error.subcode == heif_suberror_Security_limit_exceeded) return Failure(FailureKind::kOverPixelLimit);
      if (error.subcode == heif_suberror_No_item_data || error.subcode == heif_suberror_No_meta_box ||
          error.subcode == heif_suberror_No_or_invalid_primary_item) {
        return Failure(FailureKind::kNoImageIn, format);
      }
      return Failure(FailureKind::kBadData, format);
    default: return Failure(FailureKind::kBadData, format);
  }
}

}  // namespace picresize::imaging
