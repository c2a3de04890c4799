/*
 * Reads the pixel size that a picture's header claims, without decoding any pixels, and tests such
 * a size against the limits of its kind. ReadHeaderSize picks a reader by kind: PNG, GIF and BMP
 * are walked here over a SpanSource, while WebP and HEIF claims are copied from their own readers.
 * For PNG and GIF, complete is false only when the bytes were cut before the answer was settled.
 */
#include "imaging/decode/header_size.h"

#include <algorithm>
#include <cstring>

#include "imaging/format/byte_source.h"
#include "imaging/format/bmp/bmp_header.h"
#include "imaging/format/gif/gif_blocks.h"
#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/png/png_chunks.h"
#include "imaging/format/webp/webp_chunks.h"
#include "imaging/limits.h"

namespace picresize::imaging {

namespace {

HeaderSize PngSize(const std::uint8_t* d, std::size_t n) {
  SpanSource bytes(d, n);
  png::PngChunks walk(bytes);
  const std::optional<png::Ihdr> ihdr = walk.ReadIhdr();
  // No IHDR first: libspng refuses the file, with nothing allocated.
  if (!ihdr) return {0, 0, walk.end() != png::ChunksEnd::kCut};
  HeaderSize size{ihdr->width, ihdr->height, true};
  size.deep = ihdr->depth == 16;
  size.interlaced = ihdr->interlace == 1;
  size.colourType = ihdr->colourType;
  return size;
}

HeaderSize GifSize(const std::uint8_t* d, std::size_t n) {
  SpanSource bytes(d, n);
  gif::GifBlocks walk(bytes);
  const std::optional<gif::Screen> screen = walk.ReadScreen();
  if (!screen) return {};
  HeaderSize size{screen->width, screen->height, false};
  // Extensions come before the frame; what comes instead of one (the trailer, a byte that is
  // no block) fails the reader, with no canvas of its own.
  while (const std::optional<gif::Block> block = walk.Next()) {
    if (block->introducer != gif::kImage) continue;
    // The first frame can reach past the screen, so the size grows to hold both: a screen 10 wide
    // with a frame at left 8, width 5 gives 13. The sum is taken in 64 bits so that it cannot
    // wrap.
    size.width = std::max<std::int64_t>(size.width, std::int64_t{block->left} + block->width);
    size.height = std::max<std::int64_t>(size.height, std::int64_t{block->top} + block->height);
    size.complete = true;
    return size;
  }
  // No frame was found, so the size is the screen's alone, and it is final unless the bytes ran
  // out.
  size.complete = walk.end() != gif::BlocksEnd::kCut;
  return size;
}

HeaderSize BmpSize(const std::uint8_t* d, std::size_t n) {
  SpanSource bytes(d, n);
  const std::optional<bmp::ClaimedSize> size = bmp::ReadClaimedSize(bytes);
  if (!size) return {};
  return {size->width, size->height, true};
}

}  // namespace

HeaderSize ReadHeaderSize(const std::uint8_t* data, std::size_t size, PictureKind kind) {
  switch (kind) {
    case PictureKind::kPng: return PngSize(data, size);
    case PictureKind::kGif: return GifSize(data, size);
    case PictureKind::kBmp: return BmpSize(data, size);
    case PictureKind::kWebp: {
      const WebpClaim claim = ReadWebpClaim(data, size);
      return {claim.width, claim.height, claim.complete};
    }
    case PictureKind::kHeif: {
      const HeifClaim claim = ReadHeifClaim(data, size);
      return {claim.width, claim.height, claim.complete};
    }
    // Other kinds get a default HeaderSize, and their bytes are not read.
    default: return {};
  }
}

bool WithinOtherLimits(std::int64_t width, std::int64_t height) {
  // The sides are tested first, so an oversized one never reaches the multiplication, which could
  // overflow.
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxOtherPixels;
}

bool WithinLimitsOf(PictureKind kind, std::int64_t width, std::int64_t height) {
  // WebP and HEIF share the side limit but have their own pixel limit.
  if (kind != PictureKind::kWebp && kind != PictureKind::kHeif) return WithinOtherLimits(width, height);
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace picresize::imaging
