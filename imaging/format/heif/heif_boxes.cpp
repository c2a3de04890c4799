#include "imaging/format/heif/heif_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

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

// Takes w × h into the claim when it is larger. Each side is below 2^32: their products fit
// 64 unsigned bits.
void Claim(std::uint64_t w, std::uint64_t h, HeifClaim& claim) {
  if (w * h > static_cast<std::uint64_t>(claim.width) * static_cast<std::uint64_t>(claim.height)) {
    claim.width = static_cast<std::int64_t>(w);
    claim.height = static_cast<std::int64_t>(h);
  }
}

// The properties in 'ipco', each box looked at once.
void ReadProperties(const std::uint8_t* d, std::uint64_t from, std::uint64_t to, HeifClaim& claim) {
  Box box;
  for (std::uint64_t at = from; at < to && ReadChild(d, to, at, box); at = box.end) {
    if (Is(box, "ispe") && box.payload + 12 <= box.end) {
      // Version and flags, then the width and the height.
      Claim(Be(d + box.payload + 4, 4), Be(d + box.payload + 8, 4), claim);
    } else if (Is(box, "irot") && box.payload < box.end) {
      claim.quarterTurn = claim.quarterTurn || (d[box.payload] & 1) != 0;
    }
  }
}

// The items of 'meta' that are derived images whose output size lies in their own data:
// 'grid' (version, flags, rows - 1, columns - 1, then the width and the height) and 'iovl'
// (version, flags, a fill value of 16 bits for each of four channels, then the width and the
// height); the sides are 32 bits with flag 1, else 16.
struct DerivedItem {
  std::uint32_t id = 0;
  std::uint64_t sizeAt = 0;  // where the width begins in the item's data
};

// The derived items that 'iinf' lists.
void ReadItemInfos(const std::uint8_t* d, const Box& iinf, std::vector<DerivedItem>& items) {
  if (iinf.payload + 4 > iinf.end) return;
  const std::uint8_t version = d[iinf.payload];
  // Version and flags, then the count (16 bits, 32 from version 1), then 'infe' boxes.
  const std::uint64_t first = iinf.payload + 4 + (version == 0 ? 2 : 4);
  Box infe;
  for (std::uint64_t at = first; at < iinf.end && ReadChild(d, iinf.end, at, infe); at = infe.end) {
    if (!Is(infe, "infe") || infe.payload + 4 > infe.end) continue;
    // Versions 2 and 3 carry a type: the item's id (16 bits, 32 in version 3), its
    // protection index (16 bits), then the type.
    const std::uint8_t v = d[infe.payload];
    if (v != 2 && v != 3) continue;
    const int idBytes = v == 2 ? 2 : 4;
    const std::uint64_t typeAt = infe.payload + 4 + static_cast<std::uint64_t>(idBytes) + 2;
    if (typeAt + 4 > infe.end) continue;
    const auto id = static_cast<std::uint32_t>(Be(d + infe.payload + 4, idBytes));
    if (std::memcmp(d + typeAt, "grid", 4) == 0) items.push_back({id, 4});
    if (std::memcmp(d + typeAt, "iovl", 4) == 0) items.push_back({id, 10});
  }
}

// Where the data of item `id` begins after 'iloc': in the file (construction method 0) or in
// 'idat' (method 1); false when 'iloc' does not say or says it another way.
bool ItemDataAt(const std::uint8_t* d, const Box& iloc, std::uint32_t id, bool& inIdat, std::uint64_t& at) {
  std::uint64_t p = iloc.payload;
  const auto need = [&](std::uint64_t bytes) { return p + bytes <= iloc.end; };
  if (!need(6)) return false;
  const std::uint8_t version = d[p];
  if (version > 2) return false;
  const int offsetSize = d[p + 4] >> 4, lengthSize = d[p + 4] & 15;
  const int baseSize = d[p + 5] >> 4, indexSize = version == 0 ? 0 : d[p + 5] & 15;
  for (int bytes : {offsetSize, lengthSize, baseSize, indexSize}) {
    if (bytes != 0 && bytes != 4 && bytes != 8) return false;
  }
  p += 6;
  const int countBytes = version < 2 ? 2 : 4;
  if (!need(static_cast<std::uint64_t>(countBytes))) return false;
  const std::uint64_t count = Be(d + p, countBytes);
  p += static_cast<std::uint64_t>(countBytes);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int idBytes = version < 2 ? 2 : 4;
    const std::uint64_t head = static_cast<std::uint64_t>(idBytes) + (version == 0 ? 0 : 2) + 2 +
                               static_cast<std::uint64_t>(baseSize) + 2;
    if (!need(head)) return false;
    const auto item = static_cast<std::uint32_t>(Be(d + p, idBytes));
    p += static_cast<std::uint64_t>(idBytes);
    int method = 0;
    if (version != 0) {
      method = d[p + 1] & 15;
      p += 2;
    }
    p += 2;  // data reference index
    const std::uint64_t base = Be(d + p, baseSize);
    p += static_cast<std::uint64_t>(baseSize);
    const std::uint64_t extents = Be(d + p, 2);
    p += 2;
    const std::uint64_t extentBytes = static_cast<std::uint64_t>(indexSize + offsetSize + lengthSize);
    if (extentBytes != 0 && extents > (iloc.end - p) / extentBytes) return false;
    if (item == id) {
      if (extents == 0 || method > 1) return false;
      const std::uint64_t offset = Be(d + p + static_cast<std::uint64_t>(indexSize), offsetSize);
      if (base > (std::uint64_t{1} << 40) || offset > (std::uint64_t{1} << 40)) return false;
      inIdat = method == 1;
      at = base + offset;
      return true;
    }
    p += extents * extentBytes;
  }
  return false;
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
    Box child, iloc, idat;
    bool haveIloc = false, haveIdat = false;
    std::vector<DerivedItem> derived;
    for (std::uint64_t c = top.payload + 4; c < top.end && ReadChild(d, top.end, c, child); c = child.end) {
      if (Is(child, "iinf")) ReadItemInfos(d, child, derived);
      if (Is(child, "iloc")) {
        iloc = child;
        haveIloc = true;
      }
      if (Is(child, "idat")) {
        idat = child;
        haveIdat = true;
      }
      if (!Is(child, "iprp")) continue;
      Box grand;
      for (std::uint64_t g = child.payload; g < child.end && ReadChild(d, child.end, g, grand); g = grand.end) {
        if (Is(grand, "ipco")) ReadProperties(d, grand.payload, grand.end, claim);
      }
    }
    // A derived image whose size cannot be read here is left to libheif, which fails such a
    // file itself; one whose data lies past the bytes needs more of the file.
    for (const DerivedItem& item : derived) {
      bool inIdat = false;
      std::uint64_t dataAt = 0;
      if (!haveIloc || !ItemDataAt(d, iloc, item.id, inIdat, dataAt)) continue;
      if (inIdat && !haveIdat) continue;
      const std::uint64_t from = inIdat ? idat.payload + dataAt : dataAt;
      const std::uint64_t limit = inIdat ? idat.end : n;
      if (from + 2 > limit) {
        if (!inIdat) claim.complete = false;
        continue;
      }
      const int side = (d[from + 1] & 1) != 0 ? 4 : 2;
      const std::uint64_t sizeAt = from + item.sizeAt;
      if (sizeAt + 2 * static_cast<std::uint64_t>(side) > limit) {
        if (!inIdat) claim.complete = false;
        continue;
      }
      Claim(Be(d + sizeAt, side), Be(d + sizeAt + static_cast<std::uint64_t>(side), side), claim);
    }
    if (claim.quarterTurn) std::swap(claim.width, claim.height);
    return claim;
  }
  // No 'meta' within the bytes: a whole file without one is refused by libheif.
  return claim;
}

}  // namespace picresize::imaging
