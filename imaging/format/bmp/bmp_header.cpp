/*
 * Parses BMP headers in two ways: a quick look that takes just the claimed size, and a full parse
 * that validates the fields and works out where masks, palette and pixels lie. The full parse
 * moves one offset past each part in file order, so the masks must be dealt with before the
 * palette, and the palette before the pixel start is settled. Both branch on the info header's
 * size, since the 12-byte one holds 16-bit sizes at other offsets.
 */
#include "imaging/format/bmp/bmp_header.h"

#include <algorithm>

#include "imaging/decode/header_size.h"

namespace picresize::imaging::bmp {
namespace {

Failure Bmp(FailureKind kind) { return Failure(kind, "BMP"); }

bool KnownInfoSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

std::optional<ClaimedSize> ReadClaimedSize(ByteSource& b) {
  const auto infoSize = b.Le32(kFileHeaderBytes);
  if (!infoSize) return std::nullopt;
  if (*infoSize == kCoreHeaderBytes) {
    const auto w = b.Le16(18), h = b.Le16(20);
    if (!w || !h) return std::nullopt;
    return ClaimedSize{*w, *h};
  }
  const auto w = b.Le32(18), h = b.Le32(22);
  if (!w || !h) return std::nullopt;
  // Widened to 64 bits before the sign is dropped: a height of -2147483648 becomes 2147483648,
  // which a signed 32-bit value cannot hold.
  const std::int64_t sw = static_cast<std::int32_t>(*w), sh = static_cast<std::int32_t>(*h);
  return ClaimedSize{sw < 0 ? -sw : sw, sh < 0 ? -sh : sh};
}

Result<Header> ReadHeader(ByteSource& b) {
  const auto fileSize = b.Le32(2), offset = b.Le32(10), infoSize = b.Le32(kFileHeaderBytes);
  if (!fileSize || !offset || !infoSize) return Bmp(FailureKind::kEndsEarly);
  Header h;
  h.fileSize = *fileSize;
  h.pixelsOffset = *offset;
  h.infoSize = *infoSize;
  std::uint32_t planes = 1, colours = 0;
  if (h.infoSize == kCoreHeaderBytes) {
    const auto w = b.Le16(18), ht = b.Le16(20), p = b.Le16(22), bits = b.Le16(24);
    if (!w || !ht || !p || !bits) return Bmp(FailureKind::kEndsEarly);
    h.core = true;
    h.paletteEntryBytes = 3;
    h.width = static_cast<int>(*w);
    h.height = static_cast<int>(*ht);
    planes = *p;
    h.bits = static_cast<int>(*bits);
  } else if (KnownInfoSize(h.infoSize)) {
    if (!b.Has(0, kFileHeaderBytes + h.infoSize)) return Bmp(FailureKind::kEndsEarly);
    const auto w = static_cast<std::int32_t>(*b.Le32(18));
    const auto ht = static_cast<std::int32_t>(*b.Le32(22));
    // INT32_MIN is refused because the negation below would overflow.
    if (w <= 0 || ht == 0 || ht == INT32_MIN) return Bmp(FailureKind::kNoImageIn);
    h.width = w;
    h.topDown = ht < 0;
    h.height = ht < 0 ? -ht : ht;
    planes = *b.Le16(26);
    h.bits = static_cast<int>(*b.Le16(28));
    h.compression = *b.Le32(30);
    h.imageSize = *b.Le32(34);
    colours = *b.Le32(46);
    if (h.infoSize >= 108) h.alpha = *b.Le32(66);
  } else {
    return Bmp(FailureKind::kUnsupportedFormat);
  }
  // The core branch has not tested its sizes yet, and a 16-bit 0 gets this far.
  if (h.width < 1 || h.height < 1) return Bmp(FailureKind::kNoImageIn);
  if (!WithinOtherLimits(h.width, h.height)) return Failure(FailureKind::kOverPixelLimit);
  if (planes != 1) return Bmp(FailureKind::kUnsupportedFormat);
  const int bits = h.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return Bmp(FailureKind::kUnsupportedFormat);
  }
  const std::uint32_t c = h.compression;
  // A core header keeps the default kRgb, so it fits at any depth accepted above.
  const bool codingFits = c == kRgb || (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
                          (c == kBitFields && (bits == 16 || bits == 32));
  if (!codingFits) return Bmp(FailureKind::kUnsupportedFormat);

  std::uint64_t at = kFileHeaderBytes + h.infoSize;
  if (bits == 16 || bits == 32) {
    h.red = bits == 16 ? 0x7C00 : 0xFF0000;
    h.green = bits == 16 ? 0x03E0 : 0xFF00;
    h.blue = bits == 16 ? 0x001F : 0xFF;
    if (c == kBitFields) {
      // After a 40-byte header the masks follow it; longer headers hold them.
      const std::uint64_t masksAt = h.infoSize == kInfoHeaderBytes ? at : 54;
      const auto r = b.Le32(masksAt), g = b.Le32(masksAt + 4), bl = b.Le32(masksAt + 8);
      if (!r || !g || !bl) return Bmp(FailureKind::kEndsEarly);
      h.red = *r, h.green = *g, h.blue = *bl;
      // After a 40-byte header the masks are extra bytes, so the pixels start at 54 + 12 = 66 at
      // the earliest; longer headers already count them in infoSize.
      if (h.infoSize == kInfoHeaderBytes) at += 12;
      if (h.infoSize >= 56 && h.infoSize != 64) h.alpha = *b.Le32(66);
    }
  } else {
    // A long header may have filled alpha in above, but palette and 24-bit pixels have no alpha
    // bits.
    h.alpha = 0;
  }
  if (bits <= 8) {
    const std::uint32_t most = 1u << bits;
    h.paletteAt = at;
    // At 4 bits, a count of 0 or 300 gives 16 and a count of 10 stays 10. The cap keeps the count
    // within the 256 palette entries that ReadLayout fills.
    h.paletteCount = colours == 0 || colours > most ? most : colours;
    // An OS/2 header gives no count: the palette is as long as the room before the pixels
    // (a shorter one is common), and no longer than the depth's.
    if (h.core && h.pixelsOffset >= at) {
      // With an 8-bit core header the palette starts at 26; pixels at 74 leave 48 bytes, so 16
      // entries.
      h.paletteCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(h.paletteCount, (h.pixelsOffset - at) / h.paletteEntryBytes));
    }
    if (!b.Has(at, std::uint64_t{h.paletteCount} * h.paletteEntryBytes)) return Bmp(FailureKind::kBadData);
    at += std::uint64_t{h.paletteCount} * h.paletteEntryBytes;
  }
  // An offset that points into the headers or palette is moved up to their end. The result is not
  // compared with the data's size here; ReadLayout caps it.
  h.pixelsAt = std::max<std::uint64_t>(h.pixelsOffset, at);
  return h;
}

}  // namespace picresize::imaging::bmp
