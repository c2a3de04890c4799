// Whether a picture file that an earlier batch saved is whole, told from its structure
// without decoding it: what lets a resumed batch skip the outputs it already has.
//
// A batch's output takes its name only once it is written, but it is not synced: after a
// system crash a file of that name can be empty, cut short or end in zeros. So a file counts
// as whole only when its header gives the picture's size and its end is where the header
// says, per save type:
//   .jpg   starts with SOI, the marker segments up to the first scan header lie within the
//          file, one frame header (SOFn) among them gives a width and height other than 0,
//          and the file ends with EOI (FF D9);
//   .png   the signature, IHDR first, a chain of chunks with four-letter types each within
//          the file, and IEND (with its fixed CRC) ending exactly at the end of the file;
//   .gif   GIF87a or GIF89a, a screen of a width and height other than 0, its blocks
//          (extensions and at least one image, each with its sub-blocks) walked to the
//          trailer 0x3B, which is the last byte;
//   .tiff  either byte order's header, the first IFD and its entries within the file, a width
//          and length, StripOffsets and StripByteCounts of one count, every strip within the
//          file (tiles are not what the batch writes, so such a file is not counted whole);
//   .bmp   "BM", the file size in the header equal to the file's, an info header of 40 bytes
//          or more, and its pixel offset plus its image size (computed from the width, height
//          and bit depth when left 0 for BI_RGB) equal to the file's size.
// The entropy-coded or compressed data in between is not read, so pixels that were never
// written (zeros where the file system had not yet put the data) are seen only where they
// take the place of structure: the end markers of JPEG, PNG and GIF, a TIFF's IFD. A BMP's
// pixels are its end, and zeros are pixels too. Pure functions of the bytes; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/target_size.h"

namespace picresize::imaging {

// The size of the picture in `bytes` when they are a whole file of save type `picType`
// (".jpg", ".png", ".gif", ".tiff", ".bmp"); empty when not, or for any other type.
std::optional<PixelSize> WholePictureSize(std::span<const std::uint8_t> bytes, std::string_view picType);

// The same for the file at `path` (raw bytes), read only where its structure is: empty
// also when there is no such regular file or it cannot be read. Never blocks on a FIFO or a
// device.
std::optional<PixelSize> WholePictureFileSize(const std::string& path, std::string_view picType);

}  // namespace picresize::imaging
