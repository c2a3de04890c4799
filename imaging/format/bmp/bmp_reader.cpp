#include "imaging/format/bmp/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "imaging/decode/flatten.h"
#include "imaging/decode/header_size.h"
#include "imaging/failures.h"
#include "imaging/format/bmp/bmp_header.h"
#include "imaging/format/byte_source.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// Rows decoded between two looks at the stop flag.
constexpr int kRowsPerCheck = 16;

using bmp::kRgb;
using bmp::kRle8;
using bmp::kRle4;

std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

// One channel of a 16- or 32-bit pixel: its bits moved down, then scaled to 0..255 (rounded),
// so that a channel's full value is 255 whatever its width: a 5-bit 31 is 255, a 1-bit
// alpha of 1 opaque, a 10-bit 512 is 128.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t full = 0;  // the channel's largest value, its bits moved down

  static Channel Of(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.full = mask >> c.shift;
    return c;
  }
  unsigned Get(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<unsigned>((v * 255 + full / 2) / full);
  }
};

struct Layout {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // past its entries: black (or white)
  Channel red, green, blue, alpha;
  std::size_t pixelsAt = 0;
};

Result<Layout> ReadLayout(const std::uint8_t* d, std::size_t n) {
  SpanSource bytes(d, n);
  const Result<bmp::Header> read = bmp::ReadHeader(bytes);
  if (!read) return read.failure();
  const bmp::Header& h = read.value();
  Layout l;
  l.width = h.width;
  l.height = h.height;
  l.topDown = h.topDown;
  l.bits = h.bits;
  l.compression = h.compression;
  l.red = Channel::Of(h.red);
  l.green = Channel::Of(h.green);
  l.blue = Channel::Of(h.blue);
  l.alpha = Channel::Of(h.alpha);
  if (h.bits <= 8) {
    // An index past the palette shows black, or white in a 1-bit picture.
    const std::uint8_t past = h.bits == 1 ? 255 : 0;
    for (auto& c : l.palette) c = {past, past, past};
    for (std::uint32_t i = 0; i < h.paletteCount; ++i) {
      const std::uint8_t* e = d + h.paletteAt + std::size_t{i} * h.paletteEntryBytes;
      l.palette[i] = {e[2], e[1], e[0]};
    }
  }
  l.pixelsAt = static_cast<std::size_t>(std::min<std::uint64_t>(h.pixelsAt, n));
  return l;
}

// The canvas row of stored row `i`.
int RowOf(const Layout& l, int i) { return l.topDown ? i : l.height - 1 - i; }

// The first `pixels` pixels of an uncompressed stored row into R, G, B.
void DecodeRow(const Layout& l, const std::uint8_t* in, std::size_t pixels, std::uint8_t* out) {
  switch (l.bits) {
    case 8:
      for (std::size_t x = 0; x < pixels; ++x, out += 3) std::memcpy(out, l.palette[in[x]].data(), 3);
      return;
    case 1:
    case 4: {
      const unsigned perByte = 8u / static_cast<unsigned>(l.bits);
      const unsigned mask = (1u << l.bits) - 1;
      for (std::size_t x = 0; x < pixels; ++x, out += 3) {
        // Packed from the byte's high bits down.
        const unsigned shift = 8u - static_cast<unsigned>(l.bits) * (1 + static_cast<unsigned>(x % perByte));
        std::memcpy(out, l.palette[(in[x / perByte] >> shift) & mask].data(), 3);
      }
      return;
    }
    case 24:
      for (std::size_t x = 0; x < pixels; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      return;
    default: {
      const int bytes = l.bits / 8;
      const bool hasAlpha = l.alpha.mask != 0;
      for (std::size_t x = 0; x < pixels; ++x, in += bytes, out += 3) {
        const std::uint32_t px = Le(in, bytes);
        const unsigned a = hasAlpha ? l.alpha.Get(px) : 255;
        out[0] = OntoWhite(l.red.Get(px), a);
        out[1] = OntoWhite(l.green.Get(px), a);
        out[2] = OntoWhite(l.blue.Get(px), a);
      }
    }
  }
}

// Rows as stored, uncompressed; false when the data ends before the last of them (the row
// it ends in shows its whole pixels).
Result<bool> Uncompressed(const Layout& l, const std::uint8_t* d, std::size_t n, Picture& p, const LoadOptions& options) {
  const auto w = static_cast<std::size_t>(l.width);
  const auto bits = static_cast<std::size_t>(l.bits);
  const std::size_t stride = (w * bits + 31) / 32 * 4;
  const std::size_t rowBytes = (w * bits + 7) / 8;
  const std::uint8_t* base = d + std::min(l.pixelsAt, n);
  const std::size_t have = n - std::min(l.pixelsAt, n);
  for (int i = 0; i < l.height; ++i) {
    if (i % kRowsPerCheck == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
    const std::size_t start = static_cast<std::size_t>(i) * stride;
    std::uint8_t* out = p.pixels.data() + static_cast<std::size_t>(RowOf(l, i)) * w * 3;
    if (start + rowBytes > have) {
      if (start < have) DecodeRow(l, base + start, (have - start) * 8 / bits, out);
      return false;
    }
    DecodeRow(l, base + start, w, out);
  }
  return true;
}

// Run-length codes between two looks at the stop flag: each places at most 255 pixels, so a
// stop is seen within a few milliseconds however the codes run.
constexpr std::uint32_t kCodesPerCheck = 4096;

// Run-length coded rows: runs of one index (two alternating ones in RLE4), absolute runs,
// ends of line, a jump ahead, the end of the picture. False when the data ends before the
// end of the picture is coded and rows are left. A run past the row's end stops there: the
// column never passes the width, however many codes never end their line.
Result<bool> RunLength(const Layout& l, const std::uint8_t* d, std::size_t n, Picture& p, const LoadOptions& options) {
  const bool four = l.compression == kRle4;
  const auto width = static_cast<std::size_t>(l.width);
  std::size_t at = std::min(l.pixelsAt, n);
  std::size_t x = 0;  // at most width
  int row = 0;        // below height inside the loop; a jump adds at most 255
  std::uint8_t* rowStart = nullptr;
  const auto toRow = [&] {
    rowStart = p.pixels.data() + static_cast<std::size_t>(RowOf(l, row)) * width * 3;
  };
  // `count` pixels of the sequence index(k), those past the row's end dropped.
  const auto place = [&](unsigned count, const auto& index) {
    const std::size_t room = std::min<std::size_t>(count, width - x);
    for (std::size_t k = 0; k < room; ++k) std::memcpy(rowStart + (x + k) * 3, l.palette[index(k) & 0xFF].data(), 3);
    x += room;
  };
  const auto nibble = [four](unsigned byte, std::size_t k) { return four ? (k % 2 == 0 ? byte >> 4 : byte & 15) : byte; };
  // Data that ends once the last row is full has left nothing out, end code or not.
  const auto ended = [&] { return row >= l.height || (row == l.height - 1 && x >= width); };
  toRow();
  for (std::uint32_t codes = 0; row < l.height; ++codes) {
    if (codes % kCodesPerCheck == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
    if (at + 2 > n) return ended();
    const unsigned count = d[at], value = d[at + 1];
    at += 2;
    if (count > 0) {
      place(count, [&](std::size_t k) { return nibble(value, k); });
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      if (++row < l.height) toRow();
    } else if (value == 1) {  // end of the picture
      return true;
    } else if (value == 2) {  // a jump right and down
      if (at + 2 > n) return ended();
      x = std::min<std::size_t>(width, x + d[at]);
      row += d[at + 1];
      at += 2;
      if (row < l.height) toRow();
    } else {  // `value` indices as they are, padded to whole 16-bit words
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      const std::uint8_t* in = d + at;
      if (at + bytes > n) {
        const std::size_t have = four ? 2 * (n - at) : n - at;
        place(static_cast<unsigned>(std::min<std::size_t>(value, have)), [&](std::size_t k) { return nibble(in[four ? k / 2 : k], k); });
        return ended();
      }
      place(value, [&](std::size_t k) { return nibble(in[four ? k / 2 : k], k); });
      at += (bytes + 1) / 2 * 2;
    }
  }
  return true;
}

}  // namespace

Result<Picture> DecodeBmp(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
  const HeaderSize claim = ReadHeaderSize(data, size, PictureKind::kBmp);
  if (!WithinOtherLimits(claim.width, claim.height)) return Failure(FailureKind::kOverPixelLimit);
  Result<Layout> layout = ReadLayout(data, size);
  if (!layout) return layout.failure();
  const Layout& l = layout.value();
  Picture p;
  p.width = l.width;
  p.height = l.height;
  p.channels = 3;
  p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3, 0);
  const Result<bool> whole = l.compression == kRle8 || l.compression == kRle4 ? RunLength(l, data, size, p, options)
                                                                               : Uncompressed(l, data, size, p, options);
  if (!whole) return whole.failure();
  if (!whole.value()) {
    if (options.failOnWarning) return Failure(FailureKind::kEndsEarly, "BMP");
    p.warning = Failure(FailureKind::kEndsEarly, "BMP");
  }
  return p;
}

}  // namespace picresize::imaging
