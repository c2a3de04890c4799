// DecodeHeif: a HEIF picture (HEIC from a phone, AVIF) through libheif, with its HEVC and AV1
// decoders.
//
// Only the primary image is read (not the thumbnails, the depth map or the other pictures
// of a burst). The size that the header's boxes claim is checked against the limits before
// libheif reads the file, and the size of the primary image once it has. The picture is
// shown as the file says: libheif applies the turn (irot), the mirror (imir) and the crop
// (clap); the EXIF orientation, which tells the same turn again, is not applied on top.
// 10- and 12-bit samples come to 8 bits; alpha is flattened onto white, as for PNG. An ICC
// profile (prof, rICC) travels with the picture; an nclx description does not, its
// primaries being sRGB's or close to them in the pictures we meet (libheif converts by its
// matrix). A stop is seen before the decode and between the tiles of a grid picture
// (heif_stoppable_decoder.h). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeHeif(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

}  // namespace picresize::imaging
