/*
 * Adapts a copy of an EXIF block to a resized picture: it updates the orientation and dimensions,
 * takes out the location unless it is to be kept, and unlinks and clears the thumbnail. Tiff reads
 * and writes numbers in the block's byte order, ReadIfd turns an offset into a list of entries,
 * and Rewriter::Run orders the steps. Ranges that stay are recorded before anything is zeroed,
 * because both the zeroing and the final cut consult them. Kept values stay at their offsets, so
 * pointers to them need no change.
 */
#include "imaging/metadata/exif_rewrite.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace picresize::imaging {
namespace {

constexpr std::uint16_t kTagImageWidth = 0x0100;
constexpr std::uint16_t kTagImageLength = 0x0101;
constexpr std::uint16_t kTagStripOffsets = 0x0111;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagStripByteCounts = 0x0117;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;  // JPEGInterchangeFormat
constexpr std::uint16_t kTagThumbnailLength = 0x0202;  // JPEGInterchangeFormatLength
constexpr std::uint16_t kTagSubIfds = 0x014A;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagGpsIfd = 0x8825;
constexpr std::uint16_t kTagInteropIfd = 0xA005;
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

// Tag (2 bytes), type (2), count (4), then four bytes that hold the value itself or the offset of
// a longer one.
constexpr std::size_t kEntrySize = 12;

// Bytes of one value of a TIFF field type; 0 for a type this reader does not know.
std::size_t TypeSize(std::uint16_t type) {
  // The 0 matters to KeepIfd: a value of unknown size has an unknown end, which rules out cutting
  // the block.
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;     // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                     // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;   // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;           // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

Failure Untrusted(const char* why) { return Failure(FailureKind::kExifUnreadable, why); }

// The block with its byte order, every access checked.
class Tiff {
 public:
  // Holds a reference, so the vector must outlive this object, and a resize through bytes() shows
  // in size() at once.
  explicit Tiff(std::vector<std::uint8_t>& bytes) : b_(bytes) {}

  // The byte order has to be settled before the 42 is read: the bytes 2A 00 give 42 only in
  // little-endian order.
  bool ReadHeader() {
    if (b_.size() < 8) return false;
    if (b_[0] == 'I' && b_[1] == 'I') little_ = true;
    else if (b_[0] == 'M' && b_[1] == 'M') little_ = false;
    else return false;
    return U16(2) == 42;
  }
  std::size_t size() const { return b_.size(); }
  // Subtracts instead of adding, so a huge length cannot wrap. In a block of 100 bytes, offset 90
  // with length 20 fails because 20 > 10.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= b_.size() && length <= b_.size() - offset;
  }
  // The number accessors do no range check of their own; callers establish the range first,
  // through ReadHeader, ReadIfd or Has.
  std::uint16_t U16(std::size_t o) const {
    return little_ ? static_cast<std::uint16_t>(b_[o] | b_[o + 1] << 8)
                   : static_cast<std::uint16_t>(b_[o] << 8 | b_[o + 1]);
  }
  // Widened to 32 unsigned bits first, as a byte of 0x80 or more shifted by 24 would run into an
  // int's sign bit.
  std::uint32_t U32(std::size_t o) const {
    const std::uint32_t a = b_[o], b = b_[o + 1], c = b_[o + 2], d = b_[o + 3];
    return little_ ? (a | b << 8 | c << 16 | d << 24) : (a << 24 | b << 16 | c << 8 | d);
  }
  void Put16(std::size_t o, std::uint16_t v) {
    if (little_) { b_[o] = static_cast<std::uint8_t>(v); b_[o + 1] = static_cast<std::uint8_t>(v >> 8); }
    else { b_[o] = static_cast<std::uint8_t>(v >> 8); b_[o + 1] = static_cast<std::uint8_t>(v); }
  }
  void Put32(std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = little_ ? 8 * i : 8 * (3 - i);
      b_[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> shift);
    }
  }
  void Zero(std::size_t o, std::size_t n) {
    if (Has(o, n)) std::memset(b_.data() + o, 0, n);
  }
  std::vector<std::uint8_t>& bytes() { return b_; }

 private:
  std::vector<std::uint8_t>& b_;
  bool little_ = true;
};

// Type and count are copies from the time the IFD was read; SetLong and SetOrientationUpright
// change only the block.
struct Entry {
  std::size_t at;  // the entry's own offset
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::size_t valueField() const { return at + 8; }
};

// One IFD as it stands: where it is, its entries, and where its next-IFD pointer is.
struct Ifd {
  std::size_t at = 0;
  std::vector<Entry> entries;
  // Follows the number of entries. An IFD at 8 with three entries has its next pointer at 8 + 2 +
  // 36 = 46 and ends at 50; after RemoveEntry the pointer is at 34.
  std::size_t nextField() const { return at + 2 + entries.size() * kEntrySize; }
  std::size_t end() const { return nextField() + 4; }
  const Entry* Find(std::uint16_t tag) const {
    for (const Entry& e : entries) if (e.tag == tag) return &e;
    return nullptr;
  }
};

class Rewriter {
 public:
  explicit Rewriter(std::vector<std::uint8_t>& bytes) : t_(bytes) {}

  // A failure may leave the block partly changed, so the caller must discard it. IFD0 and the Exif
  // IFD are marked as kept before the GPS and thumbnail steps zero anything.
  Status Run(const ExifRewrite& to) {
    if (!t_.ReadHeader()) return Untrusted("no TIFF header");
    Result<Ifd> ifd0 = ReadIfd(t_.U32(4));
    if (!ifd0) return ifd0.failure();
    Ifd& zero = ifd0.value();
    Keep(0, 8);
    KeepIfd(zero);

    SetOrientationUpright(zero);
    SetLong(zero, kTagImageWidth, to.width);
    SetLong(zero, kTagImageLength, to.height);

    if (const Entry* exif = zero.Find(kTagExifIfd)) {
      Result<Ifd> sub = ReadIfd(t_.U32(exif->valueField()));
      if (!sub) return sub.failure();
      SetLong(sub.value(), kTagPixelXDimension, to.width);
      SetLong(sub.value(), kTagPixelYDimension, to.height);
      KeepIfd(sub.value());
      if (const Entry* interop = sub.value().Find(kTagInteropIfd)) {
        // Not changed, only kept: when it cannot be read, its extent is unknown and the
        // block is not cut.
        if (Result<Ifd> i = ReadIfd(t_.U32(interop->valueField()))) KeepIfd(i.value());
        else extentsKnown_ = false;
      }
    }
    if (zero.Find(kTagSubIfds) != nullptr) extentsKnown_ = false;  // not walked

    if (const Entry* gps = zero.Find(kTagGpsIfd)) {
      const std::uint32_t at = t_.U32(gps->valueField());
      if (to.keepLocation) {
        if (Result<Ifd> g = ReadIfd(at)) KeepIfd(g.value());
        else extentsKnown_ = false;
      } else {
        // A location that cannot be found cannot be taken out: then no EXIF at all.
        Result<Ifd> g = ReadIfd(at);
        if (!g) return g.failure();
        ZeroIfd(g.value());
        // Comes last, since it invalidates `gps`. IFD0's recorded range is not shortened, so a
        // later cut still leaves the twelve freed bytes in place.
        RemoveEntry(zero, kTagGpsIfd);
      }
    }

    // The thumbnail: IFD1 onwards. Its pointer goes, then its bytes.
    const std::size_t next = zero.nextField();
    // The pointer's place is worked out only now because removing the GPS entry moves it. An IFD1
    // that cannot be read is still unlinked, but the block then keeps its length.
    const std::uint32_t ifd1 = t_.U32(next);
    t_.Put32(next, 0);
    std::size_t cutAt = t_.size();
    bool thumbnailGone = false;
    if (ifd1 != 0) {
      if (Result<Ifd> one = ReadIfd(ifd1)) {
        cutAt = std::min<std::size_t>(cutAt, one.value().at);
        ZeroThumbnail(one.value(), cutAt);
        ZeroIfd(one.value());
        thumbnailGone = true;
      }
    }
    // Cut the block where nothing kept lies beyond: the thumbnail usually ends it.
    const std::size_t keptEnd = KeptEnd();
    // With kept data ending at 400 and the thumbnail starting at 420, a block of 9000 bytes
    // shrinks to 400. If a kept value ended at 5100 instead, cutAt would lie below keptEnd and the
    // length would stay.
    if (thumbnailGone && extentsKnown_ && cutAt >= keptEnd && keptEnd < t_.size()) {
      t_.bytes().resize(keptEnd);
    }
    return {};
  }

 private:
  Result<Ifd> ReadIfd(std::uint32_t at) {
    if (at < 8 || !t_.Has(at, 2)) return Untrusted("IFD outside the block");
    // One set serves all IFDs of the block, so a second pointer to an offset already read is
    // refused as well as a true loop.
    if (!visited_.insert(at).second) return Untrusted("IFDs in a loop");
    const std::size_t n = t_.U16(at);
    // The extra 4 is the next-IFD pointer. This one check covers every entry field and nextField()
    // for later reads and writes.
    if (!t_.Has(at + 2, n * kEntrySize + 4)) return Untrusted("IFD runs past the block");
    Ifd ifd;
    ifd.at = at;
    ifd.entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t e = at + 2 + i * kEntrySize;
      ifd.entries.push_back({e, t_.U16(e), t_.U16(e + 2), t_.U32(e + 4)});
    }
    return ifd;
  }

  // The bytes an entry's values take outside the entry, if any: {offset, length}.
  bool OutOfLine(const Entry& e, std::size_t& offset, std::size_t& length) const {
    const std::size_t unit = TypeSize(e.type);
    if (unit == 0) return false;
    const std::uint64_t total = std::uint64_t{unit} * e.count;
    // Up to four bytes sit in the entry itself: two SHORTs do, three (6 bytes) are stored
    // elsewhere. False also comes back for an unknown type, which KeepIfd therefore tests for
    // first.
    if (total <= 4) return false;
    offset = t_.U32(e.valueField());
    length = static_cast<std::size_t>(std::min<std::uint64_t>(total, t_.size()));
    return true;
  }

  void Keep(std::size_t offset, std::size_t length) {
    if (t_.Has(offset, length)) kept_.push_back({offset, offset + length});
  }
  std::size_t KeptEnd() const {
    std::size_t end = 8;
    for (const auto& [from, to] : kept_) end = std::max(end, to);
    return end;
  }
  // Zeroes bytes that nothing kept shares: a hostile block may point two IFDs at the same
  // bytes, and what stays must stay whole.
  void Zero(std::size_t offset, std::size_t length) {
    if (!t_.Has(offset, length)) return;
    for (const auto& [from, to] : kept_) {
      // Ranges are half-open, so one starting exactly where a kept one ends is zeroed. Any overlap
      // leaves the whole range as it is.
      if (offset < to && from < offset + length) return;
    }
    t_.Zero(offset, length);
  }

  void KeepIfd(const Ifd& ifd) {
    Keep(ifd.at, ifd.end() - ifd.at);
    for (const Entry& e : ifd.entries) {
      if (TypeSize(e.type) == 0) { extentsKnown_ = false; continue; }
      std::size_t offset = 0, length = 0;
      if (OutOfLine(e, offset, length)) Keep(offset, length);
    }
  }

  // Values go before the directory, because their offsets are read from the entries that the last
  // line clears. For the same reason Run calls ZeroThumbnail before this.
  void ZeroIfd(const Ifd& ifd) {
    for (const Entry& e : ifd.entries) {
      std::size_t offset = 0, length = 0;
      if (OutOfLine(e, offset, length)) Zero(offset, length);
    }
    Zero(ifd.at, ifd.end() - ifd.at);
  }

  void ZeroThumbnail(const Ifd& one, std::size_t& cutAt) {
    const Entry* offset = one.Find(kTagThumbnailOffset);
    const Entry* length = one.Find(kTagThumbnailLength);
    if (offset && length) {
      const std::size_t at = t_.U32(offset->valueField());
      // A SHORT fills only the first two bytes of the field: in big-endian order 12 34 00 00 is
      // 0x1234, but read as a LONG it would be 0x12340000.
      const std::size_t n = length->type == kTypeShort ? t_.U16(length->valueField()) : t_.U32(length->valueField());
      // If Zero declines because kept bytes overlap, `at` lies below their end, so the lowered
      // cutAt also prevents the cut.
      if (t_.Has(at, n)) { Zero(at, n); cutAt = std::min(cutAt, at); }
    }
    // An uncompressed thumbnail: its strips, one offset and one count each.
    const Entry* strips = one.Find(kTagStripOffsets);
    const Entry* counts = one.Find(kTagStripByteCounts);
    if (strips && counts && strips->count == counts->count && strips->count > 0) {
      const auto value = [this](const Entry& e, std::size_t i, std::size_t base) -> std::size_t {
        return e.type == kTypeShort ? t_.U16(base + 2 * i) : t_.U32(base + 4 * i);
      };
      const auto base = [this](const Entry& e) -> std::size_t {
        const std::size_t unit = e.type == kTypeShort ? 2 : 4;
        // Two SHORT strips fit in the field and are read there; two LONGs take 8 bytes, so the
        // field holds their table's offset.
        return std::uint64_t{unit} * e.count <= 4 ? e.valueField() : t_.U32(e.valueField());
      };
      const std::size_t so = base(*strips), sc = base(*counts);
      const std::size_t su = strips->type == kTypeShort ? 2 : 4, cu = counts->type == kTypeShort ? 2 : 4;
      if (t_.Has(so, std::uint64_t{su} * strips->count) && t_.Has(sc, std::uint64_t{cu} * counts->count)) {
        for (std::size_t i = 0; i < strips->count; ++i) {
          const std::size_t at = value(*strips, i, so), n = value(*counts, i, sc);
          if (t_.Has(at, n)) { Zero(at, n); cutAt = std::min(cutAt, at); }
        }
      }
    }
  }

  void SetOrientationUpright(const Ifd& ifd) {
    for (const Entry& e : ifd.entries) {
      if (e.tag != kTagOrientation) continue;
      t_.Put16(e.at + 2, kTypeShort);
      t_.Put32(e.at + 4, 1);
      // Clears all four bytes first, since the SHORT written next covers just two and the rest
      // would keep old data.
      t_.Put32(e.valueField(), 0);
      t_.Put16(e.valueField(), 1);
    }
  }

  // A dimension written as one LONG, which fits in the entry whatever it held before.
  void SetLong(const Ifd& ifd, std::uint16_t tag, int value) {
    // Changes entries that exist and adds none, as a new entry would push the bytes after it out
    // of place.
    for (const Entry& e : ifd.entries) {
      if (e.tag != tag) continue;
      t_.Put16(e.at + 2, kTypeLong);
      t_.Put32(e.at + 4, 1);
      t_.Put32(e.valueField(), static_cast<std::uint32_t>(value));
    }
  }

  // Takes an entry out of its IFD: the later entries and the next pointer move up, the
  // last twelve bytes are zeroed.
  void RemoveEntry(Ifd& ifd, std::uint16_t tag) {
    auto it = std::find_if(ifd.entries.begin(), ifd.entries.end(), [tag](const Entry& e) { return e.tag == tag; });
    if (it == ifd.entries.end()) return;
    const std::size_t from = it->at + kEntrySize;
    // Taken before the erase, which shortens end(). With an IFD at 8 and three entries, removing
    // the one at 22 moves bytes 34 to 49 down to 22 and zeroes 38 to 49.
    const std::size_t end = ifd.end();
    std::uint8_t* b = t_.bytes().data();
    std::memmove(b + it->at, b + from, end - from);
    std::memset(b + end - kEntrySize, 0, kEntrySize);
    const std::size_t index = static_cast<std::size_t>(it - ifd.entries.begin());
    ifd.entries.erase(it);
    // The entries that moved must have their offsets corrected, or later writes through them would
    // land twelve bytes too far on.
    for (std::size_t i = index; i < ifd.entries.size(); ++i) ifd.entries[i].at -= kEntrySize;
    t_.Put16(ifd.at, static_cast<std::uint16_t>(ifd.entries.size()));
  }

  Tiff t_;
  std::set<std::uint32_t> visited_;
  std::vector<std::pair<std::size_t, std::size_t>> kept_;  // [from, to) of what stays
  // Goes false once something that stays has bytes that cannot be located, and is never set back;
  // Run then leaves the length alone.
  bool extentsKnown_ = true;
};

}  // namespace

// Works on its own copy, so the caller's bytes stay as they were and a failed run hands nothing
// back.
Result<std::vector<std::uint8_t>> RewriteExif(std::span<const std::uint8_t> tiff, const ExifRewrite& to) {
  std::vector<std::uint8_t> bytes(tiff.begin(), tiff.end());
  Rewriter rewriter(bytes);
  if (Status done = rewriter.Run(to); !done) return done.failure();
  return bytes;
}

}  // namespace picresize::imaging
