// libFuzzer target for the PNG chunk walker: any bytes as a PNG file. The walk must stay
// inside the bytes and tell chunks end to end; a head that ends the walk on anything but a
// cut walks as the whole does; the header size reads the walker's IHDR; and the
// whole-output check takes a file only when its walk ends at an IEND that ends the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/decode/header_size.h"
#include "imaging/encode/whole_picture.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/png/png_chunks.h"

namespace {

using namespace picresize::imaging;

struct Walked {
  std::optional<png::Ihdr> ihdr;
  std::vector<std::uint64_t> chunks;
  png::ChunksEnd end;
  std::uint64_t lastEnd = 0;
};

Walked WalkOf(ByteSource& bytes) {
  png::PngChunks walk(bytes);
  Walked w{};
  w.ihdr = walk.ReadIhdr();
  std::uint64_t after = 8 + 8 + 13 + 4;
  while (const std::optional<png::Chunk> c = walk.Next()) {
    if (c->at != after || c->end() > bytes.size()) __builtin_trap();
    after = c->end();
    w.chunks.push_back(c->at);
    w.lastEnd = c->end();
  }
  w.end = walk.end();
  if (w.end == png::ChunksEnd::kWalking) __builtin_trap();
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SpanSource whole(data, size);
  const Walked all = WalkOf(whole);
  for (std::size_t cut = 0; cut < size; cut += cut < 64 ? 1 : 1 + cut / 16) {
    SpanSource head(data, cut);
    const Walked part = WalkOf(head);
    if (part.end != png::ChunksEnd::kCut && (part.end != all.end || part.chunks != all.chunks)) __builtin_trap();
    const HeaderSize claim = ReadHeaderSize(data, cut, PictureKind::kPng);
    if (claim.complete != (part.ihdr.has_value() || part.end != png::ChunksEnd::kCut)) __builtin_trap();
  }
  const HeaderSize claim = ReadHeaderSize(data, size, PictureKind::kPng);
  if (all.ihdr && (claim.width != all.ihdr->width || claim.height != all.ihdr->height)) __builtin_trap();
  if (WholePictureSize({data, size}, ".png")) {
    if (!all.ihdr || all.end != png::ChunksEnd::kIend || all.lastEnd != size) __builtin_trap();
  }
  return 0;
}
