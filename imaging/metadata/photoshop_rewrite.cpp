/*
 * Rewrites a run of Photoshop resource blocks in two steps: the whole run is first parsed into
 * positions, then each block is copied, rewritten or dropped by its id into a new buffer. Parsing
 * comes first so that a run that is broken anywhere is refused before anything is made of it. EXIF
 * and XMP inside it go through the same rewriters as a JPEG's own segments, and a block they
 * refuse is dropped and noted while the rest stays. Taking places out of the IPTC record calls for
 * one more pass, which removes the digest.
 */
#include "imaging/metadata/photoshop_rewrite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "imaging/metadata/exif_rewrite.h"
#include "imaging/metadata/xmp_rewrite.h"

namespace picresize::imaging {
namespace {

constexpr std::uint16_t kIptc = 0x0404;
constexpr std::uint16_t kThumbnailOld = 0x0409;
constexpr std::uint16_t kThumbnail = 0x040C;
constexpr std::uint16_t kExif1 = 0x0422;
constexpr std::uint16_t kExif3 = 0x0423;
constexpr std::uint16_t kXmp = 0x0424;
constexpr std::uint16_t kIptcDigest = 0x0425;

// The application record's datasets that name a place.
constexpr std::uint8_t kApplicationRecord = 2;
constexpr std::array<std::uint8_t, 7> kPlaceDatasets = {26, 27, 90, 92, 95, 100, 101};

// The signatures a resource block may start with: Photoshop's, and those of the programs
// that write the same layout.
constexpr std::array<std::string_view, 5> kBlockTypes = {"8BIM", "MeSa", "PHUT", "AgHg", "DCSR"};

// Reads `n` bytes as a big-endian number: 0x04 0x24 gives 4 << 8 | 0x24 = 0x0424. The caller has
// checked that they lie within `b`, and `n` is at most 4, or the top bytes would be shifted out.
std::uint32_t Be(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
  return v;
}

struct Block {
  std::size_t at = 0;          // its type signature
  std::uint16_t id = 0;
  std::size_t dataAt = 0;      // its data, past the size field
  std::size_t dataSize = 0;
  std::size_t end = 0;         // past its data and the pad byte that makes it even
};

// The block at `at`, when all of it lies within `b`.
std::optional<Block> ReadBlock(std::span<const std::uint8_t> b, std::size_t at) {
  // The smallest block has 12 bytes: type, id, an empty name with its pad, and size. `at` must not
  // lie past the end of `b`, since the unsigned difference would wrap.
  if (b.size() - at < 4 + 2 + 2 + 4) return std::nullopt;
  const std::string_view type(reinterpret_cast<const char*>(b.data() + at), 4);
  if (std::find(kBlockTypes.begin(), kBlockTypes.end(), type) == kBlockTypes.end()) return std::nullopt;
  Block block;
  block.at = at;
  block.id = static_cast<std::uint16_t>(Be(b, at + 4, 2));
  // The name: a Pascal string padded to an even length, its length byte counted.
  const std::size_t nameBytes = (std::size_t{b[at + 6]} + 2) & ~std::size_t{1};
  // An empty name takes (0 + 2) & ~1 = 2 bytes and one of three letters (3 + 2) & ~1 = 4, so a
  // block without a name has its size field 8 bytes past its type.
  const std::size_t sizeAt = at + 6 + nameBytes;
  if (sizeAt + 4 > b.size()) return std::nullopt;
  block.dataSize = Be(b, sizeAt, 4);
  block.dataAt = sizeAt + 4;
  // Compared with what is left rather than by adding, so a huge size cannot wrap around; dataAt is
  // already known to lie within `b`.
  if (block.dataSize > b.size() - block.dataAt) return std::nullopt;
  // The last block may come without its pad byte; the end then stops at the end of the run.
  block.end = std::min(b.size(), block.dataAt + block.dataSize + (block.dataSize & 1));
  return block;
}

// Copies the block's type, id and name from `b`, then writes a new size and `data`, which may be
// longer or shorter than before. `b` must be the bytes that `block` was read from.
void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> b, const Block& block,
            std::span<const std::uint8_t> data) {
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(block.at),
             b.begin() + static_cast<std::ptrdiff_t>(block.dataAt - 4));
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                         static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// Notes each kind once, so a run whose 0x0422 and 0x0423 both fail gives one kExifNotKept.
void LeaveOut(std::vector<FailureKind>& leftOut, FailureKind kind) {
  if (std::find(leftOut.begin(), leftOut.end(), kind) == leftOut.end()) leftOut.push_back(kind);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> IptcWithoutLocation(std::span<const std::uint8_t> record, bool& changed) {
  std::vector<std::uint8_t> out;
  out.reserve(record.size());
  changed = false;
  std::size_t at = 0;
  while (at < record.size()) {
    if (record[at] != 0x1C) {
      // Zero bytes may pad the record; anything else is no dataset.
      if (std::all_of(record.begin() + static_cast<std::ptrdiff_t>(at), record.end(), [](std::uint8_t v) { return v == 0; })) {
        out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.end());
        return out;
      }
      return std::nullopt;
    }
    // A dataset starts with five bytes: the marker 0x1C, the record number, the dataset number and
    // a two-byte length. 1C 02 5A 00 05 is dataset 90 of record 2 with five bytes of data, so it
    // ends at `at` + 10 and is skipped as a place.
    if (record.size() - at < 5) return std::nullopt;
    const std::uint8_t number = record[at + 1], dataset = record[at + 2];
    std::size_t length = Be(record, at + 3, 2);
    std::size_t dataAt = at + 5;
    if (length & 0x8000) {
      // An extended dataset: the low bits count the bytes of the length that follows.
      const std::size_t lengthBytes = length & 0x7FFF;
      // More than four length bytes would not fit the 32 bits that Be returns, and none would
      // leave the length unknown.
      if (lengthBytes == 0 || lengthBytes > 4 || record.size() - dataAt < lengthBytes) return std::nullopt;
      length = Be(record, dataAt, lengthBytes);
      dataAt += lengthBytes;
    }
    if (length > record.size() - dataAt) return std::nullopt;
    const std::size_t end = dataAt + length;
    const bool place = number == kApplicationRecord &&
                       std::find(kPlaceDatasets.begin(), kPlaceDatasets.end(), dataset) != kPlaceDatasets.end();
    // A place is taken out by not copying it; the other datasets are copied with their headers,
    // byte for byte.
    if (place) changed = true;
    else out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return out;
}

std::optional<PhotoshopResources> RewritePhotoshopResources(std::span<const std::uint8_t> b, const PhotoshopRewrite& to) {
  std::vector<Block> blocks;
  for (std::size_t at = 0; at < b.size();) {
    const std::optional<Block> block = ReadBlock(b, at);
    if (!block) {
      // Photoshop pads the last segment with zero bytes.
      if (std::all_of(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), [](std::uint8_t v) { return v == 0; })) break;
      return std::nullopt;
    }
    blocks.push_back(*block);
    at = block->end;
  }

  PhotoshopResources out;
  bool iptcChanged = false;
  std::vector<std::uint8_t> kept;
  for (const Block& block : blocks) {
    const std::span<const std::uint8_t> data = b.subspan(block.dataAt, block.dataSize);
    // A case that ends in `continue` has dealt with its block, by writing it or leaving it out;
    // one that ends in `break` goes on to the plain copy below the switch.
    switch (block.id) {
      case kThumbnailOld:
      case kThumbnail:
        continue;
      case kExif1:
      case kExif3: {
        Result<std::vector<std::uint8_t>> exif = RewriteExif(data, {to.width, to.height, to.keepLocation}, &out.leftOut);
        if (exif) Append(kept, b, block, exif.value());
        else LeaveOut(out.leftOut, FailureKind::kExifNotKept);
        continue;
      }
      case kXmp: {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        const std::optional<std::string> xmp = RewriteXmp(text, {to.width, to.height, to.keepLocation});
        if (xmp) Append(kept, b, block, {reinterpret_cast<const std::uint8_t*>(xmp->data()), xmp->size()});
        else LeaveOut(out.leftOut, FailureKind::kXmpNotKept);
        continue;
      }
      case kIptc:
        if (!to.keepLocation) {
          bool changed = false;
          const std::optional<std::vector<std::uint8_t>> iptc = IptcWithoutLocation(data, changed);
          if (!iptc) {
            LeaveOut(out.leftOut, FailureKind::kIptcNotKept);
            iptcChanged = true;  // its digest goes with it
            continue;
          }
          // Gathered over all IPTC blocks, so that a later one without places does not undo what
          // an earlier one set.
          iptcChanged = iptcChanged || changed;
          Append(kept, b, block, *iptc);
          continue;
        }
        break;
      default:
        break;
    }
    Append(kept, b, block, data);
  }
  // Done only now because the digest may stand before the record in the run, where it was copied
  // before anyone knew that the record would change.
  if (iptcChanged) {
    // Drop the digest: a reader would take it for a record changed behind its back.
    std::vector<std::uint8_t> again;
    const std::span<const std::uint8_t> k(kept);
    for (std::size_t at = 0; at < k.size();) {
      const std::optional<Block> block = ReadBlock(k, at);
      if (!block) break;  // what Append made always reads
      if (block->id != kIptcDigest) again.insert(again.end(), k.begin() + static_cast<std::ptrdiff_t>(at), k.begin() + static_cast<std::ptrdiff_t>(block->end));
      at = block->end;
    }
    kept = std::move(again);
  }
  out.bytes = std::move(kept);
  return out;
}

}  // namespace picresize::imaging
