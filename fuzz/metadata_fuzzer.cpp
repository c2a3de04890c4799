// libFuzzer target for the metadata kept on request: any bytes as the head of a JPEG (its
// marker segments), and the same bytes as an EXIF block, an XMP packet and Photoshop's
// resources. The readers must stay inside the bytes; what they give must be whole: a
// rewritten EXIF block is never longer than the one it came from and reads as upright, the
// segments fit their markers, a rewritten packet or run of resources reads again and has
// nothing left to change.
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/decode/orientation.h"
#include "imaging/metadata/exif_rewrite.h"
#include "imaging/metadata/jpeg_metadata.h"
#include "imaging/metadata/photoshop_rewrite.h"
#include "imaging/metadata/xmp_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  const std::span<const std::uint8_t> bytes(data, size);

  const SourceMetadata found = ScanJpegMetadata(bytes);
  std::vector<picresize::FailureNote> notKept;
  for (const bool location : {true, false}) {
    for (const MetadataSegment& s : OutputMetadata(found, {17, 5, location}, notKept)) {
      if (s.payload.size() > 0xFFFF - 2) __builtin_trap();
    }
  }

  for (const bool location : {true, false}) {
    auto exif = RewriteExif(bytes, {70000, 3, location});
    if (!exif.ok()) continue;
    if (exif.value().size() > size) __builtin_trap();
    std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), exif.value().begin(), exif.value().end());
    if (ExifOrientation(app1.data(), app1.size()) != 1) __builtin_trap();
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool location : {true, false}) {
    // What comes out reads again and has nothing left to change.
    const std::optional<std::string> xmp = RewriteXmp(text, {300, 400, location});
    if (xmp) {
      const std::optional<std::string> again = RewriteXmp(*xmp, {300, 400, location});
      if (!again || *again != *xmp) __builtin_trap();
    }
    const std::optional<PhotoshopResources> resources = RewritePhotoshopResources(bytes, {17, 5, location});
    if (resources) {
      const std::optional<PhotoshopResources> again = RewritePhotoshopResources(resources->bytes, {17, 5, location});
      if (!again || again->bytes.size() > resources->bytes.size()) __builtin_trap();
    }
  }
  return 0;
}
