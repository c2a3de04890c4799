// libFuzzer target for the GIF block walker: any bytes as a GIF file. The walk must stay
// inside the bytes and tell blocks in order; where it ends cut, the place it names must be
// where the bytes end; a head that ends the walk on anything but a cut walks as the whole
// does; and the whole-output check takes a file only when the walk ends at a trailer that is
// its last byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/encode/whole_picture.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/gif/gif_blocks.h"

namespace {

using namespace picresize::imaging;

struct Walked {
  std::vector<std::uint64_t> blocks;  // their offsets
  gif::BlocksEnd end;
  std::uint64_t lastEnd = 0;
};

Walked WalkOf(ByteSource& bytes) {
  gif::GifBlocks walk(bytes);
  Walked w{};
  if (walk.ReadScreen()) {
    std::uint64_t after = gif::kScreenBytes;
    while (const std::optional<gif::Block> b = walk.Next()) {
      if (b->at < after || (b->end != 0 && b->end > bytes.size()) || b->dataAt > bytes.size()) __builtin_trap();
      after = b->at + 1;
      w.blocks.push_back(b->at);
      w.lastEnd = b->end;
    }
  }
  w.end = walk.end();
  if (w.end == gif::BlocksEnd::kWalking) __builtin_trap();
  if (w.end == gif::BlocksEnd::kCut && walk.cut().inData) {
    const std::uint64_t at = walk.cut().subBlockAt;
    if (at > bytes.size()) __builtin_trap();
    // A length byte whose sub-block runs past the end, or the end itself.
    if (at < bytes.size()) {
      const auto length = bytes.U8(at);
      if (!length || bytes.Has(at + 1, *length)) __builtin_trap();
    }
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SpanSource whole(data, size);
  const Walked all = WalkOf(whole);
  for (std::size_t cut = 0; cut < size; cut += cut < 64 ? 1 : 1 + cut / 16) {
    SpanSource head(data, cut);
    const Walked part = WalkOf(head);
    if (part.end != gif::BlocksEnd::kCut && (part.end != all.end || part.blocks != all.blocks)) __builtin_trap();
  }
  if (WholePictureSize({data, size}, ".gif")) {
    if (all.end != gif::BlocksEnd::kAtTrailer || all.lastEnd != size) __builtin_trap();
  }
  return 0;
}
