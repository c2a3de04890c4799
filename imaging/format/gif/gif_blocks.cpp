/*
 * Walks a GIF block by block without decoding it, keeping the position, the end state and the
 * place of a cut between calls. ReadScreen must succeed first, since it sets the position Next()
 * starts from. An image is returned before its data is skipped, so data that is cut short is
 * reported by the call after it.
 */
#include "imaging/format/gif/gif_blocks.h"

#include <array>
#include <cstring>

namespace picresize::imaging::gif {

std::optional<Screen> GifBlocks::ReadScreen() {
  std::array<std::uint8_t, 6> signature{};
  if (!bytes_.Read(0, signature.size(), signature.data())) {
    end_ = BlocksEnd::kCut;
    return std::nullopt;
  }
  if (std::memcmp(signature.data(), "GIF87a", 6) != 0 && std::memcmp(signature.data(), "GIF89a", 6) != 0) {
    end_ = BlocksEnd::kNotGif;
    return std::nullopt;
  }
  const auto width = bytes_.Le16(6), height = bytes_.Le16(8), flags = bytes_.U8(10), background = bytes_.U8(11);
  if (!width || !height || !flags || !background) {
    end_ = BlocksEnd::kCut;
    return std::nullopt;
  }
  // Flags of 0x87 announce a table of 768 bytes, so the first block is at 781. A table that is cut
  // short shows up in Next(), which then finds no introducer.
  at_ = kScreenBytes + ColourTableBytes(*flags);
  return Screen{*width, *height, *flags, *background};
}

std::optional<std::uint64_t> GifBlocks::SkipSubBlocks(std::uint64_t at) {
  for (;;) {
    const std::optional<std::uint32_t> length = bytes_.U8(at);
    if (!length || !bytes_.Has(at + 1, *length)) {
      cut_.inData = true;
      cut_.subBlockAt = length ? at : bytes_.size();
      return std::nullopt;
    }
    // Advancing before the test for 0 returns the offset past the terminator: for 02 AA BB 00 at
    // 100, the walk goes to 103 and returns 104.
    at += 1 + *length;
    if (*length == 0) return at;
  }
}

std::optional<Block> GifBlocks::Next() {
  if (end_ != BlocksEnd::kWalking || at_ == 0) return std::nullopt;
  if (image_) {
    // Set before the walk, because SkipSubBlocks fills in just the data part of cut_.
    cut_ = Cut{kImage, image_->at, false, 0};
    const std::optional<std::uint64_t> end = SkipSubBlocks(image_->dataAt);
    image_.reset();
    if (!end) return Stop(BlocksEnd::kCut);
    at_ = *end;
  }
  Block b;
  b.at = at_;
  const std::optional<std::uint32_t> introducer = bytes_.U8(at_);
  cut_ = Cut{0, at_, false, 0};
  if (!introducer) return Stop(BlocksEnd::kCut);
  b.introducer = static_cast<std::uint8_t>(*introducer);
  cut_.introducer = b.introducer;
  std::optional<std::uint64_t> end;
  if (b.introducer == kTrailer) {
    b.end = at_ + 1;
    // The trailer is still returned as a block; the next call then returns empty.
    end_ = BlocksEnd::kAtTrailer;
    return b;
  }
  if (b.introducer == kExtension) {
    const auto label = bytes_.U8(at_ + 1);
    if (!label) return Stop(BlocksEnd::kCut);
    b.label = static_cast<std::uint8_t>(*label);
    b.dataAt = at_ + 2;
  } else if (b.introducer == kImage) {
    const auto left = bytes_.Le16(at_ + 1), top = bytes_.Le16(at_ + 3), width = bytes_.Le16(at_ + 5),
               height = bytes_.Le16(at_ + 7), flags = bytes_.U8(at_ + 9);
    if (!left || !top || !width || !height || !flags) return Stop(BlocksEnd::kCut);
    b.left = *left, b.top = *top, b.width = *width, b.height = *height, b.flags = *flags;
    // The local colour table, then the LZW code size: both before the data.
    const std::uint64_t codeSizeAt = at_ + kImageDescriptorBytes + ColourTableBytes(*flags);
    if (!bytes_.Has(codeSizeAt, 1)) return Stop(BlocksEnd::kCut);
    b.dataAt = codeSizeAt + 1;
    // at_ stays on this image's introducer until the next call has walked its data.
    image_ = b;
    return b;
  } else {
    return Stop(BlocksEnd::kUnknownBlock);
  }
  end = SkipSubBlocks(b.dataAt);
  if (!end) return Stop(BlocksEnd::kCut);
  b.end = *end;
  at_ = *end;
  return b;
}

}  // namespace picresize::imaging::gif
