#include "imaging/format/heif/heif_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace picresize::imaging {

namespace {

std::uint64_t Be(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

// One box: its type, and where its payload starts and ends within the buffer (`end` may lie
// past the buffer's end when the bytes are cut short).
struct Box {
  char type[4] = {};
  std::uint64_t payload = 0;
  std::uint64_t end = 0;
};

// The box at `at`, or false when its header does not fit in `limit` or its size is wrong.
// Its end may lie past `limit` (a file cut short); a box inside another must not, which
// ReadChild checks.
bool ReadBox(const std::uint8_t* d, std::uint64_t limit, std::uint64_t at, Box& box) {
  if (at + 8 > limit) return false;
  std::uint64_t size = Be(d + at, 4);
  std::uint64_t header = 8;
  if (size == 1) {
    if (at + 16 > limit) return false;
    size = Be(d + at + 8, 8);
    header = 16;
  } else if (size == 0) {
    size = limit - at;  // to the end of the file
  }
  if (size < header || size > (std::uint64_t{1} << 40)) return false;
  std::memcpy(box.type, d + at + 4, 4);
  box.payload = at + header;
  box.end = at + size;
  return true;
}

// A box within its parent's [at, limit), which the buffer holds whole: one that claims to
// go past its parent's end is broken, and the walk of that parent stops there.
bool ReadChild(const std::uint8_t* d, std::uint64_t limit, std::uint64_t at, Box& box) {
  return ReadBox(d, limit, at, box) && box.end <= limit;
}

bool Is(const Box& box, const char (&type)[5]) { return std::memcmp(box.type, type, 4) == 0; }

constexpr std::array<std::string_view, 12> kImageBrands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                           "mif1", "msf1", "avif", "avis", "mif2", "miaf"};

bool ImageBrand(const std::uint8_t* p) {
  const std::string_view brand(reinterpret_cast<const char*>(p), 4);
  return std::find(kImageBrands.begin(), kImageBrands.end(), brand) != kImageBrands.end();
}

// The properties in 'ipco', each box looked at once.
void ReadProperties(const std::uint8_t* d, std::uint64_t from, std::uint64_t to, HeifClaim& claim) {
  Box box;
  for (std::uint64_t at = from; at < to && ReadChild(d, to, at, box); at = box.end) {
    if (Is(box, "ispe") && box.payload + 12 <= box.end) {
      // Version and flags, then the width and the height.
      const auto w = static_cast<std::int64_t>(Be(d + box.payload + 4, 4));
      const auto h = static_cast<std::int64_t>(Be(d + box.payload + 8, 4));
      // Each side below 2^32: their products fit 64 unsigned bits.
      if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) >
          static_cast<std::uint64_t>(claim.width) * static_cast<std::uint64_t>(claim.height)) {
        claim.width = w;
        claim.height = h;
      }
    } else if (Is(box, "irot") && box.payload < box.end) {
      claim.quarterTurn = claim.quarterTurn || (d[box.payload] & 1) != 0;
    }
  }
}

}  // namespace

bool IsHeif(const std::uint8_t* d, std::size_t n) {
  Box ftyp;
  if (!ReadBox(d, n, 0, ftyp) || !Is(ftyp, "ftyp") || ftyp.payload + 8 > n) return false;
  if (ImageBrand(d + ftyp.payload)) return true;
  // The minor version, then the compatible brands.
  const std::uint64_t end = std::min<std::uint64_t>(ftyp.end, n);
  for (std::uint64_t at = ftyp.payload + 8; at + 4 <= end; at += 4) {
    if (ImageBrand(d + at)) return true;
  }
  return false;
}

HeifClaim ReadHeifClaim(const std::uint8_t* d, std::size_t n) {
  HeifClaim claim;
  Box top;
  for (std::uint64_t at = 0; ReadBox(d, n, at, top); at = top.end) {
    if (!Is(top, "meta")) continue;
    if (top.end > n) return claim;  // cut short: more of the file is needed
    claim.complete = true;
    // 'meta' is a full box: version and flags come before its children.
    Box child;
    for (std::uint64_t c = top.payload + 4; c < top.end && ReadChild(d, top.end, c, child); c = child.end) {
      if (!Is(child, "iprp")) continue;
      Box grand;
      for (std::uint64_t g = child.payload; g < child.end && ReadChild(d, child.end, g, grand); g = grand.end) {
        if (Is(grand, "ipco")) ReadProperties(d, grand.payload, grand.end, claim);
      }
    }
    if (claim.quarterTurn) std::swap(claim.width, claim.height);
    return claim;
  }
  // No 'meta' within the bytes: a whole file without one is refused by libheif.
  return claim;
}

}  // namespace picresize::imaging
