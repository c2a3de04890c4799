// DecodeWebp: a WebP picture (lossy, lossless, with alpha, animated) through libwebp.
//
// The header's canvas size is checked against the limits before anything is allocated. An
// animation gives its first frame as shown on its canvas; alpha is flattened onto white, as
// for PNG. The ICCP chunk's profile travels with the picture, and the EXIF chunk's
// orientation is applied, as for JPEG. A still picture is decoded a slice of the file at a
// time, and a stop is seen between the slices; a file cut short fails, as libwebp shows
// nothing of it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeWebp(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

}  // namespace picresize::imaging
