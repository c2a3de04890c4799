/*
 * Steps through a PNG's chunks in file order, checking each one before its position is used.
 * ReadIhdr has to succeed first, as it sets at_ just past IHDR, from where Next advances. Both go
 * through ReadChunk; a failure is kept in end_, after which Next returns nothing.
 */
#include "imaging/format/png/png_chunks.h"

namespace picresize::imaging::png {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<Chunk> PngChunks::ReadChunk(std::uint64_t at) {
  Chunk c;
  c.at = at;
  const std::optional<std::uint32_t> length = bytes_.Be32(at);
  std::array<std::uint8_t, 4> type{};
  if (!length || !bytes_.Read(at + 4, 4, type.data())) return Stop(ChunksEnd::kCut);
  for (std::size_t i = 0; i < 4; ++i) c.type[i] = static_cast<char>(type[i]);
  if (*length > kMaxLength || !IsLetter(c.type[0]) || !IsLetter(c.type[1]) || !IsLetter(c.type[2]) ||
      !IsLetter(c.type[3])) {
    return Stop(ChunksEnd::kBadChunk);
  }
  c.length = *length;
  // Covers the 12 bytes around the data too: a 13-byte IHDR at 8 needs 25 bytes and ends at 33.
  if (!bytes_.Has(at, c.end() - at)) return Stop(ChunksEnd::kCut);
  return c;
}

std::optional<Ihdr> PngChunks::ReadIhdr() {
  std::array<std::uint8_t, 8> signature{};
  if (!bytes_.Read(0, signature.size(), signature.data())) {
    end_ = ChunksEnd::kCut;
    return std::nullopt;
  }
  if (signature != kSignature) {
    end_ = ChunksEnd::kNotPng;
    return std::nullopt;
  }
  const std::optional<Chunk> first = ReadChunk(signature.size());
  // end_ already holds ReadChunk's reason, kCut or kBadChunk.
  if (!first) return std::nullopt;
  if (!first->Is("IHDR") || first->length != 13) {
    end_ = ChunksEnd::kNotPng;
    return std::nullopt;
  }
  const std::uint64_t d = first->dataAt();
  Ihdr h;
  // ReadChunk found all 13 data bytes present, so these reads are dereferenced unchecked.
  h.width = *bytes_.Be32(d);
  h.height = *bytes_.Be32(d + 4);
  h.depth = static_cast<std::uint8_t>(*bytes_.U8(d + 8));
  h.colourType = static_cast<std::uint8_t>(*bytes_.U8(d + 9));
  h.interlace = static_cast<std::uint8_t>(*bytes_.U8(d + 12));
  at_ = first->end();
  return h;
}

std::optional<Chunk> PngChunks::Next() {
  // at_ stays 0 until ReadIhdr succeeds.
  if (end_ != ChunksEnd::kWalking || at_ == 0) return std::nullopt;
  const std::optional<Chunk> c = ReadChunk(at_);
  if (!c) return std::nullopt;
  at_ = c->end();
  if (c->Is("IEND")) end_ = ChunksEnd::kIend;
  return c;
}

}  // namespace picresize::imaging::png
