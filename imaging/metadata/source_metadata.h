// The metadata that an output may keep on request, from a source of any format that holds
// some: a JPEG's EXIF, XMP and IPTC segments, a WebP's EXIF and XMP chunks, a PNG's eXIf and
// XMP iTXt chunks, a HEIF's (HEIC, AVIF) Exif and XMP items. Each format's own reader finds
// them; OutputMetadata makes them fit the output. Plain functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "imaging/metadata/jpeg_metadata.h"
#include "platform/result.h"

namespace picresize::imaging {

// The metadata of the picture at `path`, told by its content. A GIF or BMP has none that
// is read. A block there that could not be read is added to `notKept`; fails when the
// file cannot be read.
Result<SourceMetadata> ReadSourceMetadata(const std::string& path, std::vector<FailureNote>& notKept);

}  // namespace picresize::imaging
