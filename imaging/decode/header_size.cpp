#include "imaging/decode/header_size.h"

#include <algorithm>
#include <cstring>

#include "imaging/limits.h"

namespace picresize::imaging {

namespace {

std::int64_t Le(const std::uint8_t* p, int bytes) {
  std::int64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

std::int64_t Be32(const std::uint8_t* p) {
  return std::int64_t{p[0]} << 24 | std::int64_t{p[1]} << 16 | std::int64_t{p[2]} << 8 | p[3];
}

HeaderSize PngSize(const std::uint8_t* d, std::size_t n) {
  if (n < 29) return {};
  HeaderSize size{Be32(d + 16), Be32(d + 20), true};
  size.deep = d[24] == 16;
  size.interlaced = d[28] == 1;
  size.colourType = d[25];
  return size;
}

HeaderSize GifSize(const std::uint8_t* d, std::size_t n) {
  if (n < 13) return {};
  HeaderSize size{Le(d + 6, 2), Le(d + 8, 2), false};
  std::size_t at = 13;
  if (d[10] & 0x80) at += 3 * (std::size_t{2} << (d[10] & 7));  // the global colour table
  // Extensions come before the frame: each is a label and data blocks up to an empty one.
  while (at < n && d[at] == 0x21) {
    at += 2;
    while (at < n && d[at] != 0) at += std::size_t{d[at]} + 1;
    ++at;
  }
  if (at + 9 < n && d[at] == 0x2C) {
    size.width = std::max(size.width, Le(d + at + 1, 2) + Le(d + at + 5, 2));
    size.height = std::max(size.height, Le(d + at + 3, 2) + Le(d + at + 7, 2));
    size.complete = true;
  } else if (at < n && d[at] != 0x2C) {
    // No frame follows: the reader fails on what it finds there, with no canvas of its own.
    size.complete = true;
  }
  return size;
}

HeaderSize BmpSize(const std::uint8_t* d, std::size_t n) {
  if (n < 26) return {};
  if (Le(d + 14, 4) == 12) return {Le(d + 18, 2), Le(d + 20, 2), true};  // the old OS/2 header
  // A negative height means rows stored top-down.
  const auto w = static_cast<std::int32_t>(Le(d + 18, 4));
  const auto h = static_cast<std::int32_t>(Le(d + 22, 4));
  return {std::int64_t{w} < 0 ? -std::int64_t{w} : w, std::int64_t{h} < 0 ? -std::int64_t{h} : h, true};
}

}  // namespace

HeaderSize ReadHeaderSize(const std::uint8_t* data, std::size_t size, PictureKind kind) {
  switch (kind) {
    case PictureKind::kPng: return PngSize(data, size);
    case PictureKind::kGif: return GifSize(data, size);
    case PictureKind::kBmp: return BmpSize(data, size);
    default: return {};
  }
}

bool WithinOtherLimits(std::int64_t width, std::int64_t height) {
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxOtherPixels;
}

}  // namespace picresize::imaging
