// Metadata kept on request for a batch's outputs: the source's EXIF, XMP and IPTC made to
// fit the output, and its modification time. picresize-batch asks for it; the window never
// does. Plain functions; called on the workers.
#pragma once

#include <string>
#include <vector>

#include "imaging/picture.h"
#include "platform/result.h"

namespace picresize::job {

enum class MetadataKeeping { kNone, kAll, kNoLocation };

// Gives `pict` the metadata of the picture at `source` (a JPEG's, a WebP's, a HEIF's),
// made to fit it. What could not be kept is added to `notKept`.
void AttachSourceMetadata(const std::string& source, MetadataKeeping keeping, imaging::Picture& pict,
                          std::vector<FailureNote>& notKept);

// Gives `output` the modification time of `source`.
Status CopyModificationTime(const std::string& source, const std::string& output);

}  // namespace picresize::job
