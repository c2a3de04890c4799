// The encoders behind EncodePicture, each turning a picture into the bytes of one file
// format. They check their parameters and never write a file themselves. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "imaging/picture.h"
#include "platform/result.h"

namespace picresize::imaging {

using Bytes = std::vector<std::uint8_t>;

// Huffman tables fitted to the picture make a JPEG 2.5–4 % smaller for a second pass over
// all of its coefficients, which are kept meanwhile (3 bytes a pixel at 4:2:0). Up to this
// many pixels the pass costs no time that the batch shows (300 × 400 and 1024 × 768
// measured); at 1920 × 1440 the batch over all cores took 1.2 × as long, so larger pictures
// get libjpeg's standard tables.
inline constexpr std::int64_t kFittedTablesMaxPixels = std::int64_t{1} << 20;

// Baseline JPEG at `quality` (0 to 100), 4:2:0, with the ICC profile embedded, from
// interleaved samples or straight from YCbCr planes (PixelLayout). Gives up between its rows
// with number 18 once `abandon` reads true.
Result<Bytes> EncodeJpeg(const Picture& pict, int quality, const std::atomic<bool>* abandon = nullptr);
// PNG, with the ICC profile.
Result<Bytes> EncodePng(const Picture& pict);
// GIF with a palette of at most 256 colours chosen for the picture.
Result<Bytes> EncodeGif(const Picture& pict);
// TIFF with GDI+'s compression values (2 LZW, 3 CCITT3, 4 CCITT4, 5 RLE, 6 none) and bit
// depths (1, 4, 8 with a palette, 24 RGB, 32 RGBA). The fax and RLE compressions are for
// bilevel pictures only, so they make the picture 1-bit whatever the depth asked for. The
// kept metadata goes in as TIFF holds it: the XMP packet (tag 700), the EXIF's descriptive
// IFD0 tags and its Exif and GPS IFDs, each tag as libtiff's field table knows it (others
// left out); the maker note, which libtiff would move away from what its offsets count
// from, and an EXIF IFD of which nothing could be written are added to `notKept`.
Result<Bytes> EncodeTiff(const Picture& pict, int colorDepth, int compression,
                         std::vector<FailureNote>* notKept = nullptr);
// Windows bitmap, 24 bits per pixel, bottom-up.
Result<Bytes> EncodeBmp(const Picture& pict);
// WebP, lossy at `quality` (0 to 100) or lossless, with the ICC profile and the kept EXIF and
// XMP as chunks. Gives up with number 18 once `abandon` reads true (libwebp looks as it goes).
Result<Bytes> EncodeWebp(const Picture& pict, int quality, bool lossless, const std::atomic<bool>* abandon = nullptr);
// libaom's speed for AVIF (0 slowest and smallest to 9): chosen for a batch's throughput,
// measured on 20 photographs at 300 × 400, quality 80 (bench/RESULTS.md): 8 takes about half
// of 6's (libaom's default) encode time for files of the same size; 9 halves it again for
// files 9 % larger.
inline constexpr int kAvifSpeed = 8;
// AVIF (AV1 in HEIF) at `quality` (0 to 100, libheif's scale), 4:2:0, one thread, with the
// ICC profile and the kept EXIF and XMP as items. A stop is seen before the encode only.
Result<Bytes> EncodeAvif(const Picture& pict, int quality, const std::atomic<bool>* abandon = nullptr);

// Whether the picture's sizes and pixel buffer agree (and it is not empty), for interleaved
// samples (what every encoder takes) and for the JPEG encoder's planes.
bool WellFormed(const Picture& pict);
bool WellFormedPlanes(const Picture& pict);

}  // namespace picresize::imaging
