// The one reader of a BMP file's headers: the file header, the info header (the OS/2 core
// one and the Windows ones of 40 to 124 bytes), the bit masks and where the palette and the
// pixels are. The header size that the limits are checked on, the BMP reader and the
// whole-output check of a saved .bmp all read through it, so that none takes a header that
// another refuses. Offsets are 64-bit and checked against the bytes before they are read.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "imaging/format/byte_source.h"
#include "platform/result.h"

namespace picresize::imaging::bmp {

inline constexpr std::uint64_t kFileHeaderBytes = 14;
inline constexpr std::uint32_t kCoreHeaderBytes = 12;  // OS/2's BITMAPCOREHEADER
inline constexpr std::uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER

inline constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// The picture's size as the info header claims it, read as soon as the bytes hold it.
struct ClaimedSize {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, whichever way they are stored
};
// Empty while the bytes end before the size.
std::optional<ClaimedSize> ReadClaimedSize(ByteSource& bytes);

struct Header {
  std::uint32_t fileSize = 0;      // as the file header says
  std::uint32_t pixelsOffset = 0;  // as the file header says
  std::uint32_t infoSize = 0;
  bool core = false;               // the 12-byte OS/2 header: 16-bit sizes, 3-byte palette entries
  int width = 0;
  int height = 0;                  // rows
  bool topDown = false;            // a negative height: rows stored from the top
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t imageSize = 0;     // as the info header says; 0 is allowed for BI_RGB
  // The channel masks of 16- and 32-bit pixels (their defaults without BI_BITFIELDS).
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  std::uint64_t paletteAt = 0;
  std::uint32_t paletteCount = 0;  // entries, each paletteEntryBytes (B, G, R first)
  std::uint32_t paletteEntryBytes = 4;
  std::uint64_t pixelsAt = 0;      // where the pixels start: the offset, unless inside the headers
};

// The headers, or the failure the reader fails with: kEndsEarly for bytes that end inside
// them, kNoImageIn for a size of 0, kUnsupportedFormat for a header, depth or coding this
// reader does not take, kOverPixelLimit past the limits, kBadData for a palette past the end.
Result<Header> ReadHeader(ByteSource& bytes);

}  // namespace picresize::imaging::bmp
