// DecodeBmp: a Windows (or OS/2) bitmap, read by our own code: no Debian library reads BMP
// alone, and the format is small.
//
// Bit depths 1, 4, 8 (a palette), 16, 24 and 32; uncompressed, run-length coded (RLE8,
// RLE4) and with bit-field masks; rows bottom-up or top-down; the headers of 12 (OS/2),
// 40, 52, 56, 108 and 124 bytes. What is shown is what the toolkit's reader showed, but that
// 16- and 32-bit channels of any width are scaled to 0..255 (a 5-bit 31 is 255, where the
// toolkit showed 248) and an OS/2 palette is as long as the room before the pixels; an
// alpha mask (a 108- or 124-byte header, or bit fields) is flattened onto white, the top byte of a plain
// 32-bit pixel ignored, an index past the palette black (white in a 1-bit picture); pixels
// that the data never reaches are black. A palette that the file does not hold in full, and
// any other depth or coding, fail. Pixel data cut short fails, unless
// LoadOptions::failOnWarning is false: the picture then shows as far as its data goes and
// Picture::warning says so. The header's size is checked against the limits before
// anything is allocated; a stop fails with number 18, read every few rows (every few
// thousand codes of RLE). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeBmp(const std::uint8_t* data, std::size_t size, const LoadOptions& options = {});

}  // namespace picresize::imaging
