// The one walker of a PNG file's chunks: the signature, IHDR first, then each chunk's length,
// type and data up to IEND. The header size that the limits and the memory estimate are
// checked on and the whole-output check of a saved .png read through it (libspng walks them
// again when it decodes, with its own checks of every CRC). Lengths are checked against the
// bytes before they are followed. Not thread-safe: one walk at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "imaging/format/byte_source.h"

namespace picresize::imaging::png {

inline constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;  // a chunk's length at most

struct Ihdr {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t depth = 0;
  std::uint8_t colourType = 0;
  std::uint8_t interlace = 0;
};

struct Chunk {
  std::array<char, 4> type{};
  std::uint64_t at = 0;       // its length field
  std::uint32_t length = 0;   // of its data
  std::uint64_t dataAt() const { return at + 8; }
  std::uint64_t crcAt() const { return dataAt() + length; }
  std::uint64_t end() const { return crcAt() + 4; }
  bool Is(std::string_view t) const { return t.size() == 4 && std::string_view(type.data(), 4) == t; }
};

// How a walk ended.
enum class ChunksEnd : std::uint8_t {
  kWalking,
  kIend,      // at IEND (told as the last chunk)
  kNotPng,    // no signature, or no IHDR of 13 bytes first
  kBadChunk,  // a length past 2^31 - 1, or a type that is not four letters
  kCut,       // the bytes end inside a chunk
};

class PngChunks {
 public:
  explicit PngChunks(ByteSource& bytes) : bytes_(bytes) {}

  // The signature and IHDR; empty when they are not there (end() tells why). The walk goes
  // on after IHDR.
  std::optional<Ihdr> ReadIhdr();

  // The next chunk after IHDR, or empty once the walk has ended.
  std::optional<Chunk> Next();

  ChunksEnd end() const { return end_; }

 private:
  std::optional<Chunk> ReadChunk(std::uint64_t at);
  std::optional<Chunk> Stop(ChunksEnd e) {
    end_ = e;
    return std::nullopt;
  }

  ByteSource& bytes_;
  std::uint64_t at_ = 0;
  ChunksEnd end_ = ChunksEnd::kWalking;
};

}  // namespace picresize::imaging::png
