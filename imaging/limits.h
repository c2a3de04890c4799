// The bounds that every loader and the stretch keep, whatever a file claims.
//
// They are checked against a file's header before anything is allocated, so no size in a
// header can make an allocation overflow or exhaust memory. Constants; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace picresize::imaging {

// A side of a picture, read or written: the largest that the JPEG format's 16-bit fields hold.
inline constexpr std::int64_t kMaxSide = 65535;

// The largest side that libjpeg writes (its JPEG_MAX_DIMENSION): a JPEG save of a wider or
// taller picture fails whatever its memory. GIF's fields are 16-bit (kMaxSide); the PNG,
// TIFF and BMP encoders write 65535 × 1525 (measured), so kMaxSide binds them too.
inline constexpr std::int64_t kMaxJpegSide = 65500;

// The largest side of a picture saved as `picType` (".jpg", ".png", …).
constexpr std::int64_t MaxSavedSide(std::string_view picType) {
  return picType == ".jpg" ? kMaxJpegSide : kMaxSide;
}

// Pixels of a source picture: 2^28 (a 16384 × 16384 square, or a 200 MP phone photo).
// A full decode of that many is 768 MiB of RGB.
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// Bytes read from one file; no real picture of kMaxPixels comes near it.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// Scans of a progressive JPEG. A real file has about ten; a file that repeats a scan
// thousands of times is an attack on decode time.
inline constexpr int kMaxJpegScans = 500;

// The decoding work of a JPEG's scans, each scan costing the blocks of the components it
// codes, is kept within this many passes over every block of the picture. Real progressive
// files cost 4.7 to 6 passes (libjpeg's standard script for colour and grey; the same in
// ImageMagick and libvips), an exotic script that sends every bit plane on its own 16; a
// file that repeats a scan hundreds of times would cost a hundred times a normal decode.
inline constexpr std::int64_t kMaxJpegScanPasses = 32;
// Work that any picture may spend, however small: a few milliseconds' decoding.
inline constexpr std::int64_t kJpegScanBlocksFloor = std::int64_t{1} << 20;

// Working memory that libjpeg may take for one picture (a progressive picture keeps all of
// its coefficients: 2 bytes per sample, 1.5 samples per pixel at 4:2:0, more at 4:4:4).
inline constexpr long kMaxJpegWorkingBytes = 2048L << 20;

// Pixels of a PNG, GIF or BMP: 2^26 (an 8192 × 8192 square). Their readers decode whole
// pictures of 3 bytes a pixel (an interlaced PNG with alpha or 16-bit samples 8 more), so
// this keeps one such picture under 800 MiB.
inline constexpr std::int64_t kMaxOtherPixels = std::int64_t{1} << 26;

}  // namespace picresize::imaging
