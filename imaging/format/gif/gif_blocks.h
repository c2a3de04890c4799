// The one walker of a GIF file's blocks: its header and logical screen, then extensions and
// images (each with its colour table and data sub-blocks) up to the trailer. The header
// size that the limits are checked on, the mending of a file cut inside its first frame's
// data (what giflib then decodes) and the whole-output check of a saved .gif all read
// through it. Every offset is 64-bit and checked against the bytes before it is followed.
// Not thread-safe: one walk at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "imaging/format/byte_source.h"

namespace picresize::imaging::gif {

inline constexpr std::uint8_t kExtension = 0x21;
inline constexpr std::uint8_t kImage = 0x2C;
inline constexpr std::uint8_t kTrailer = 0x3B;
inline constexpr std::uint8_t kGraphicControl = 0xF9;

inline constexpr std::uint64_t kScreenBytes = 13;  // signature and logical screen descriptor
inline constexpr std::uint64_t kImageDescriptorBytes = 10;

// The bytes of a colour table that `flags` (a screen's or an image's) announce: 2^(n+1)
// entries of 3 bytes when the top bit is set.
inline std::uint64_t ColourTableBytes(std::uint32_t flags) {
  return (flags & 0x80) != 0 ? std::uint64_t{3} << ((flags & 7) + 1) : 0;
}

struct Screen {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t flags = 0;
  std::uint32_t background = 0;
};

struct Block {
  std::uint8_t introducer = 0;  // kExtension, kImage or kTrailer
  std::uint64_t at = 0;
  std::uint8_t label = 0;       // an extension's
  // An image's descriptor.
  std::uint32_t left = 0, top = 0, width = 0, height = 0, flags = 0;
  std::uint64_t dataAt = 0;     // the first data sub-block: an image's after its LZW code size
  // Past the empty sub-block that ends it; 0 for an image, whose data is walked by the next
  // call of Next(), so that its descriptor is told without reading its data.
  std::uint64_t end = 0;
};

// How a walk ended.
enum class BlocksEnd : std::uint8_t {
  kWalking,
  kAtTrailer,     // at the trailer (told as the last block)
  kNotGif,        // no "GIF87a" or "GIF89a"
  kUnknownBlock,  // a byte that introduces no block
  kCut,           // the bytes end inside the header or a block
};

// Where the bytes ended, for a walk that ended kCut.
struct Cut {
  std::uint8_t introducer = 0;     // the block being read; 0 for the header
  std::uint64_t blockAt = 0;
  bool inData = false;             // inside its sub-blocks, past descriptor, table and code size
  std::uint64_t subBlockAt = 0;    // then the length byte whose sub-block runs past the end, or
                                   // the end itself when the bytes end where a length belongs
};

class GifBlocks {
 public:
  explicit GifBlocks(ByteSource& bytes) : bytes_(bytes) {}

  // The header and logical screen; empty when there is none (end() tells why).
  std::optional<Screen> ReadScreen();

  // The next block (after ReadScreen), or empty once the walk has ended; the data of the
  // image told last is walked first.
  std::optional<Block> Next();

  BlocksEnd end() const { return end_; }
  const Cut& cut() const { return cut_; }

 private:
  std::optional<Block> Stop(BlocksEnd e) {
    end_ = e;
    return std::nullopt;
  }
  // Past the sub-blocks at `at`, or empty when they run past the end (cut_ then tells where).
  std::optional<std::uint64_t> SkipSubBlocks(std::uint64_t at);

  ByteSource& bytes_;
  std::uint64_t at_ = 0;
  std::optional<Block> image_;  // the image told last, its data not yet walked
  BlocksEnd end_ = BlocksEnd::kWalking;
  Cut cut_;
};

}  // namespace picresize::imaging::gif
