#include "imaging/metadata/exif_rewrite.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/format/byte_source.h"
#include "imaging/format/tiff/ifd_walker.h"
#include "imaging/metadata/photoshop_rewrite.h"
#include "imaging/metadata/xmp_rewrite.h"

namespace picresize::imaging {
namespace {

using tiff::Ifd;
using tiff::IfdEntry;
using tiff::IfdFault;
using tiff::IfdWalker;

constexpr std::uint16_t kTagXmp = 0x02BC;
constexpr std::uint16_t kTagIptc = 0x83BB;
constexpr std::uint16_t kTagPhotoshop = 0x8649;
constexpr std::uint16_t kTagMakerNote = 0x927C;
constexpr std::uint16_t kTagKodakIfd = 0x8290;  // a private IFD in IFD0, written as a LONG

Failure Untrusted(const char* why) { return Failure(FailureKind::kExifUnreadable, why); }

const char* FaultText(IfdFault f) {
  switch (f) {
    case IfdFault::kNoHeader: return "no TIFF header";
    case IfdFault::kLoop: return "IFDs in a loop";
    case IfdFault::kRunsPast: return "IFD runs past the block";
    default: return "IFD outside the block";
  }
}

struct Range {
  std::uint64_t from = 0, to = 0;
  bool makerNote = false;  // a maker note's, or what it reaches
  bool overlaps(const Range& r) const { return from < r.to && r.from < to; }
};

// The bytes from `base` on of another source: a maker note's own TIFF structure, whose
// offsets count from its header.
class OffsetSource final : public ByteSource {
 public:
  OffsetSource(ByteSource& whole, std::uint64_t base) : whole_(whole), base_(std::min(base, whole.size())) {}
  std::uint64_t size() const override { return whole_.size() - base_; }

 protected:
  bool Fetch(std::uint64_t at, std::size_t n, std::uint8_t* out) override { return whole_.Read(base_ + at, n, out); }

 private:
  ByteSource& whole_;
  std::uint64_t base_;
};

// Maker notes laid out as an IFD whose offsets count from the block's start, after a
// header of the maker's: where that IFD starts. Nikon's newer notes carry a TIFF header of
// their own instead (kNikonTiff).
struct MakerNoteLayout {
  std::string_view signature;
  std::uint64_t ifdAt;
};
constexpr MakerNoteLayout kMakerNoteLayouts[] = {
    {{"Nikon\0\x01", 7}, 8}, {{"OLYMP\0", 6}, 8},          {{"Panasonic\0\0\0", 12}, 12},
    {{"SONY DSC \0\0\0", 12}, 12}, {{"SONY CAM \0\0\0", 12}, 12}, {{"AOC\0", 4}, 6},
    {{"QVC\0", 4}, 6},            {{"SIGMA\0\0\0", 8}, 10},    {{"FOVEON\0\0", 8}, 10},
    {{"SANYO\0", 6}, 8},
};
constexpr std::string_view kNikonTiff{"Nikon\0\x02", 7};
constexpr std::uint64_t kNikonTiffAt = 10;
// Offset and length pairs that maker notes use for their previews; taking one for another
// maker's tag only keeps more bytes.
constexpr std::pair<std::uint16_t, std::uint16_t> kPreviewPairs[] = {{0x0201, 0x0202}, {0x0088, 0x0089}, {0x0101, 0x0102}};
// Nikon's sub-IFDs written as LONG offsets (with a header of its own or none): the preview
// IFD and the scan IFD.
constexpr std::uint16_t kNikonSubIfds[] = {0x0011, 0x0E10};
// More entries than this in what looks like a maker note's IFD: it is none.
constexpr std::size_t kMakerNoteEntriesMost = 512;

class Rewriter {
 public:
  Rewriter(std::vector<std::uint8_t>& bytes, const ExifRewrite& to, std::vector<FailureKind>* leftOut)
      : b_(bytes), source_(bytes), to_(to), leftOut_(leftOut) {}

  Status Run() {
    walker_ = IfdWalker::Open(source_);
    if (!walker_) return Untrusted("no TIFF header");
    be_ = walker_->bigEndian();
    Keep({0, tiff::kHeaderBytes});

    // The IFDs that stay: IFD0, and what hangs from it (Exif, Interop, sub-IFDs).
    std::optional<Ifd> zero = walker_->First();
    if (!zero) return Untrusted(FaultText(walker_->fault()));
    kept_.push_back(*zero);
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const Ifd ifd = kept_[i];
      KeepIfd(ifd);
      for (const IfdEntry& e : ifd.entries) {
        const bool pointer = e.tag == tiff::kTagExifIfd || e.tag == tiff::kTagInteropIfd || e.tag == tiff::kTagSubIfds ||
                             e.tag == kTagKodakIfd || e.type == tiff::kTypeIfd;
        if (!pointer) continue;
        const std::uint64_t n = (e.tag == tiff::kTagSubIfds || e.type == tiff::kTypeIfd) && e.valuesWithin ? e.count : 1;
        for (std::uint64_t v = 0; v < n; ++v) {
          const std::optional<std::uint32_t> at = walker_->Value(e, v);
          std::optional<Ifd> sub = at ? walker_->Read(*at) : std::nullopt;
          if (sub) { kept_.push_back(*sub); continue; }
          // The Exif IFD holds the dimensions that must change.
          if (e.tag == tiff::kTagExifIfd) return Untrusted(FaultText(walker_->fault()));
          // One a reader could still half read might hold a GPS pointer.
          if (!to_.keepLocation && at && walker_->fault() == IfdFault::kRunsPast) return Untrusted("IFD runs past the block");
          // No offset at this index means none at a later one: the type holds no offsets (and
          // may count to 2^32 - 1) or the values lie past the block.
          if (!at) break;
        }
      }
    }

    for (const Range& m : std::vector<Range>(makerNotes_)) {
      if (!KeepMakerNote(m)) opaqueNotes_.push_back(m);
    }

    // The thumbnail: IFD1 and what it points to. Read before the GPS IFDs, whose pointer it
    // may hold too.
    std::optional<Ifd> one;
    if (zero->next != 0) one = walker_->Read(zero->next);

    if (Status s = TakeGps(one); !s) return s;
    if (Status s = RewriteEmbedded(); !s) return s;
    SetOrientationUpright(kept_[0]);
    SetLong(kept_[0], tiff::kTagImageWidth, to_.width);
    SetLong(kept_[0], tiff::kTagImageLength, to_.height);
    // In the IFDs below IFD0 (the Exif IFD): IFD0 may hold the same tags as text.
    for (std::size_t i = 1; i < kept_.size(); ++i) {
      SetLong(kept_[i], tiff::kTagPixelXDimension, to_.width);
      SetLong(kept_[i], tiff::kTagPixelYDimension, to_.height);
    }
    Put32(kept_[0].nextField(), 0);
    const std::uint64_t cut = one ? DropThumbnail(*one) : b_.size();
    // Last, as they move entries: the GPS pointers, and free text that gives a position.
    if (!to_.keepLocation) {
      for (Ifd& ifd : kept_) {
        RemoveEntries(ifd, tiff::kTagGpsIfd);
        TakePositionText(ifd);
      }
    }
    b_.resize(cut);
    return {};
  }

 private:
  std::uint32_t U16(std::uint64_t o) { return source_.U16(o, be_).value_or(0); }
  std::uint32_t U32(std::uint64_t o) { return source_.U32(o, be_).value_or(0); }
  void Put16(std::uint64_t o, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) b_[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (be_ ? 8 * (1 - i) : 8 * i));
  }
  void Put32(std::uint64_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (be_ ? 8 * (3 - i) : 8 * i));
  }

  static std::optional<Range> Values(const IfdEntry& e) {
    if (e.inLine() || !e.knownType() || !e.valuesWithin) return std::nullopt;
    return Range{e.valueAt, e.valueAt + e.valueBytes};
  }
  static Range Structure(const Ifd& ifd) { return {ifd.at, ifd.end()}; }

  void Keep(Range r) { kept_ranges_.push_back(r); }
  void KeepIfd(const Ifd& ifd) {
    Keep(Structure(ifd));
    for (const IfdEntry& e : ifd.entries) {
      if (auto v = Values(e)) {
        v->makerNote = e.tag == kTagMakerNote;
        Keep(*v);
        if (e.tag == kTagMakerNote) makerNotes_.push_back(*v);
      } else if (!e.knownType()) {
        // Of a type not known, its length is not either: at least where it points stays.
        const std::uint64_t at = U32(e.valueField());
        if (at < b_.size()) Keep({at, at + 1});
      }
    }
  }
  // Whether `r` shares a byte with what stays; a maker note counts only with `withMakerNotes`.
  bool SharesKept(const Range& r, bool withMakerNotes) const {
    return std::any_of(kept_ranges_.begin(), kept_ranges_.end(),
                       [&](const Range& k) { return k.overlaps(r) && (withMakerNotes || !k.makerNote); });
  }

  // Keeps what a maker note reaches: its IFD, the values and sub-IFDs it points to, its
  // previews, wherever they lie (often past the note's declared length). False when its
  // layout is not one this knows: then its reach is not known.
  bool KeepMakerNote(const Range& m) {
    const std::span<const std::uint8_t> note(b_.data() + m.from, m.to - m.from);
    const auto begins = [&note](std::string_view sig) {
      return note.size() >= sig.size() && std::memcmp(note.data(), sig.data(), sig.size()) == 0;
    };
    if (begins(kNikonTiff)) {
      OffsetSource own(source_, m.from + kNikonTiffAt);
      std::optional<IfdWalker> w = IfdWalker::Open(own);
      return w && KeepNoteIfd(*w, w->firstIfd(), m.from + kNikonTiffAt);
    }
    std::uint64_t ifdAt = 0;
    for (const MakerNoteLayout& l : kMakerNoteLayouts) {
      if (begins(l.signature)) ifdAt = l.ifdAt;
    }
    std::optional<IfdWalker> w = IfdWalker::Open(source_);
    return w && KeepNoteIfd(*w, m.from + ifdAt, 0);
  }
  bool KeepNoteIfd(IfdWalker& w, std::uint64_t at, std::uint64_t base) {
    const std::optional<Ifd> ifd = w.Read(at);
    if (!ifd) return w.fault() == IfdFault::kLoop;
    if (ifd->entries.empty() || ifd->entries.size() > kMakerNoteEntriesMost) return false;
    Keep({base + ifd->at, base + ifd->end(), true});
    for (const IfdEntry& e : ifd->entries) {
      if (!e.knownType()) return false;
      if (!e.inLine() && e.valuesWithin) Keep({base + e.valueAt, base + e.valueAt + e.valueBytes, true});
      const bool sub = e.type == tiff::kTypeIfd ||
                       std::find(std::begin(kNikonSubIfds), std::end(kNikonSubIfds), e.tag) != std::end(kNikonSubIfds);
      // Another maker's tag of the same number may be no IFD at all: one that does not read
      // as an IFD adds nothing.
      if (const std::optional<std::uint32_t> to = sub ? w.Value(e, 0) : std::nullopt) KeepNoteIfd(w, *to, base);
    }
    for (const auto& [offsetTag, lengthTag] : kPreviewPairs) {
      const IfdEntry* o = ifd->Find(offsetTag);
      const IfdEntry* n = ifd->Find(lengthTag);
      if (!o || !n) continue;
      const auto from = w.Value(*o, 0), length = w.Value(*n, 0);
      if (from && length && w.bytes().Has(*from, *length)) Keep({base + *from, base + *from + *length, true});
    }
    return true;
  }
  // Zeroes bytes that go, unless something kept shares them: a hostile block may point two
  // IFDs at the same bytes, and what stays must stay whole.
  void ZeroUnshared(const Range& r) {
    if (r.to > b_.size() || SharesKept(r, true)) return;
    std::memset(b_.data() + r.from, 0, r.to - r.from);
  }

  // Every GPS IFD that a kept IFD or IFD1 points to: kept as it is, or zeroed.
  Status TakeGps(const std::optional<Ifd>& one) {
    std::vector<IfdEntry> pointers;
    for (const Ifd& ifd : kept_) {
      for (const IfdEntry& e : ifd.entries) if (e.tag == tiff::kTagGpsIfd) pointers.push_back(e);
    }
    if (one) {
      for (const IfdEntry& e : one->entries) if (e.tag == tiff::kTagGpsIfd) pointers.push_back(e);
    }
    std::vector<Range> wipe;
    for (const IfdEntry& e : pointers) {
      // A pointer of any type: a reader may follow its value field all the same.
      const std::uint64_t at = e.type == tiff::kTypeShort ? U16(e.valueField()) : U32(e.valueField());
      const std::optional<Ifd> gps = walker_->Read(at);
      if (to_.keepLocation) {
        if (gps) KeepIfd(*gps);
        continue;
      }
      if (!gps) {
        // Nothing there (0, outside the block), or an IFD already walked: the pointer's
        // going is enough. One that runs past the block a reader might half read.
        if (walker_->fault() == IfdFault::kRunsPast) return Untrusted("GPS IFD runs past the block");
        continue;
      }
      wipe.push_back(Structure(*gps));
      for (const IfdEntry& g : gps->entries) {
        if (const auto v = Values(g)) wipe.push_back(*v);
        else if (!g.inLine() && g.knownType() && !g.valuesWithin && g.valueAt < b_.size()) {
          wipe.push_back({g.valueAt, b_.size()});  // cut short by the block's end: all of it that is here
        }
      }
    }
    // Inside a maker note the location goes all the same; bytes that a kept IFD or value
    // shares cannot be zeroed, and then the location cannot be taken out for sure.
    for (const Range& r : wipe) {
      if (SharesKept(r, false)) return Untrusted("GPS IFD shares bytes with what is kept");
    }
    for (const Range& r : wipe) std::memset(b_.data() + r.from, 0, r.to - r.from);
    return {};
  }

  // XMP, IPTC and Photoshop's resources that IFD0 carries, rewritten where they stand.
  Status RewriteEmbedded() {
    for (Ifd& ifd : kept_) {
      for (std::size_t i = 0; i < ifd.entries.size(); ++i) {
        const IfdEntry e = ifd.entries[i];
        if (e.tag != kTagXmp && e.tag != kTagIptc && e.tag != kTagPhotoshop) continue;
        const auto v = Values(e);
        if (!v) continue;
        const std::span<const std::uint8_t> data(b_.data() + v->from, v->to - v->from);
        std::optional<std::vector<std::uint8_t>> with;
        FailureKind lost = FailureKind::kXmpNotKept;
        if (e.tag == kTagXmp) {
          const auto xmp = RewriteXmp({reinterpret_cast<const char*>(data.data()), data.size()},
                                      {to_.width, to_.height, to_.keepLocation});
          if (xmp) with.emplace(xmp->begin(), xmp->end());
        } else if (e.tag == kTagIptc) {
          lost = FailureKind::kIptcNotKept;
          if (to_.keepLocation) continue;
          bool changed = false;
          with = IptcWithoutLocation(data, changed);
        } else {
          lost = FailureKind::kIptcNotKept;
          const auto resources = RewritePhotoshopResources(data, {to_.width, to_.height, to_.keepLocation});
          if (resources) {
            with = resources->bytes;
            if (leftOut_) leftOut_->insert(leftOut_->end(), resources->leftOut.begin(), resources->leftOut.end());
          }
        }
        // Written over itself: it must not share bytes with anything else kept.
        int sharing = 0;
        for (const Range& k : kept_ranges_) sharing += k.overlaps(*v) ? 1 : 0;
        if (sharing > 1) {
          if (!to_.keepLocation) return Untrusted("embedded metadata shares bytes with what is kept");
          continue;
        }
        const std::uint64_t unit = tiff::TypeSize(e.type);
        if (with && with->size() <= data.size()) {
          const std::uint64_t count = (with->size() + unit - 1) / unit;
          std::memset(b_.data() + v->from, 0, data.size());
          std::memcpy(b_.data() + v->from, with->data(), with->size());
          Put32(e.at + 4, static_cast<std::uint32_t>(count));
        } else {
          // Cannot be read, or grew past its room: it goes.
          std::memset(b_.data() + v->from, 0, data.size());
          RemoveAt(ifd, i--);
          if (leftOut_) leftOut_->push_back(lost);
        }
      }
    }
    return {};
  }

  // Whether a maker note of a layout not known seems to point at `at`: an offset to it from
  // the block's start or from the note's own start, stored in either byte order. A false
  // match only keeps a thumbnail's bytes. (What the notes of a known layout reach is kept.)
  bool OpaqueNoteReaches(std::uint64_t at) const {
    for (const Range& m : opaqueNotes_) {
      for (std::uint64_t o = m.from; o + 4 <= m.to; ++o) {
        const std::uint8_t* p = b_.data() + o;
        for (const std::uint64_t v : {std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | p[2] << 8 | p[3],
                                      std::uint64_t{p[3]} << 24 | std::uint64_t{p[2]} << 16 | p[1] << 8 | p[0]}) {
          if (v == at || v + m.from == at) return true;
        }
      }
    }
    return false;
  }

  // Zeroes the thumbnail and IFD1; where the block may be cut.
  std::uint64_t DropThumbnail(const Ifd& one) {
    std::vector<Range> gone = {Structure(one)};
    for (const IfdEntry& e : one.entries) {
      if (const auto v = Values(e)) gone.push_back(*v);
    }
    // The thumbnail's data: a JPEG, or an uncompressed one's strips.
    std::vector<Range> data;
    const IfdEntry* offset = one.Find(tiff::kTagThumbnailOffset);
    const IfdEntry* length = one.Find(tiff::kTagThumbnailLength);
    if (offset && length) {
      const auto at = walker_->Value(*offset, 0), n = walker_->Value(*length, 0);
      if (at && n && source_.Has(*at, *n)) data.push_back({*at, std::uint64_t{*at} + *n});
    }
    const IfdEntry* strips = one.Find(tiff::kTagStripOffsets);
    const IfdEntry* counts = one.Find(tiff::kTagStripByteCounts);
    if (strips && counts && strips->count == counts->count) {
      for (std::uint32_t i = 0; i < strips->count; ++i) {
        const auto at = walker_->Value(*strips, i), n = walker_->Value(*counts, i);
        if (!at || !n) break;
        if (source_.Has(*at, *n)) data.push_back({*at, std::uint64_t{*at} + *n});
      }
    }
    const bool shared = !data.empty() && OpaqueNoteReaches(data.front().from);
    if (!shared) gone.insert(gone.end(), data.begin(), data.end());
    for (const Range& r : gone) ZeroUnshared(r);
    if (shared) return b_.size();

    // Cut the block past all that stays. Where a maker note's reach is not known, only
    // where nothing but what went (now zero) and padding (0x00 or 0xFF) lies from there on.
    std::uint64_t needed = tiff::kHeaderBytes;
    for (const Range& k : kept_ranges_) needed = std::max(needed, k.to);
    if (!opaqueNotes_.empty()) {
      for (std::uint64_t o = b_.size(); o > needed; --o) {
        if (b_[o - 1] != 0 && b_[o - 1] != 0xFF) { needed = o; break; }
      }
    }
    std::uint64_t cut = b_.size();
    for (const Range& r : gone) {
      if (r.from >= needed) cut = std::min(cut, r.from);
    }
    return cut;
  }

  void SetOrientationUpright(const Ifd& ifd) {
    for (const IfdEntry& e : ifd.entries) {
      if (e.tag != tiff::kTagOrientation) continue;
      Put16(e.at + 2, tiff::kTypeShort);
      Put32(e.at + 4, 1);
      Put32(e.valueField(), 0);
      Put16(e.valueField(), 1);
    }
  }

  // A dimension written as one value, which fits in the entry whatever it held before: a
  // SHORT stays one where the value fits it (readers check the type), else a LONG.
  void SetLong(const Ifd& ifd, std::uint16_t tag, int value) {
    for (const IfdEntry& e : ifd.entries) {
      if (e.tag != tag) continue;
      Put32(e.at + 4, 1);
      Put32(e.valueField(), 0);
      if (e.type == tiff::kTypeShort && value <= 0xFFFF) {
        Put16(e.valueField(), static_cast<std::uint32_t>(value));
      } else {
        Put16(e.at + 2, tiff::kTypeLong);
        Put32(e.valueField(), static_cast<std::uint32_t>(value));
      }
    }
  }

  // Takes entry `index` out of its IFD: the later entries and the next pointer move up, the
  // last twelve bytes are zeroed.
  void RemoveAt(Ifd& ifd, std::size_t index) {
    const std::uint64_t at = ifd.entries[index].at;
    const std::uint64_t end = ifd.end();
    std::memmove(b_.data() + at, b_.data() + at + tiff::kEntryBytes, end - at - tiff::kEntryBytes);
    std::memset(b_.data() + end - tiff::kEntryBytes, 0, tiff::kEntryBytes);
    ifd.entries.erase(ifd.entries.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < ifd.entries.size(); ++i) ifd.entries[i].at -= tiff::kEntryBytes;
    Put16(ifd.at, static_cast<std::uint32_t>(ifd.entries.size()));
  }
  // Survey and traffic cameras write their position as text ("Latitude: 43.687 ..
  // Longitude: -85.483") into the description or the comment: a text field that names a
  // latitude, a longitude or GPS goes, its bytes zeroed. ASCII and UTF-16 alike, since
  // their zero bytes are passed over.
  void TakePositionText(Ifd& ifd) {
    static constexpr std::uint16_t kTextTags[] = {0x010E /* ImageDescription */, 0x9286 /* UserComment */,
                                                  0x9C9B /* XPTitle */, 0x9C9C /* XPComment */,
                                                  0x9C9D /* XPAuthor */, 0x9C9E /* XPKeywords */,
                                                  0x9C9F /* XPSubject */};
    for (std::size_t i = ifd.entries.size(); i-- > 0;) {
      const IfdEntry& e = ifd.entries[i];
      if (std::find(std::begin(kTextTags), std::end(kTextTags), e.tag) == std::end(kTextTags)) continue;
      if (!e.valuesWithin || !e.knownType()) continue;
      std::string text;
      for (std::uint64_t k = 0; k < e.valueBytes; ++k) {
        const std::uint8_t c = b_[e.valueAt + k];
        if (c != 0) text.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      }
      if (text.find("latitude") == std::string::npos && text.find("longitude") == std::string::npos &&
          text.find("gps") == std::string::npos)
        continue;
      if (const std::optional<Range> v = Values(e)) {
        // Its own bytes are kept as its values; zeroed unless something else shares them.
        std::erase_if(kept_ranges_, [&](const Range& k) { return k.from == v->from && k.to == v->to; });
        ZeroUnshared(*v);
      }
      RemoveAt(ifd, i);
    }
  }
  void RemoveEntries(Ifd& ifd, std::uint16_t tag) {
    for (std::size_t i = ifd.entries.size(); i-- > 0;) {
      if (ifd.entries[i].tag == tag) RemoveAt(ifd, i);
    }
  }

  std::vector<std::uint8_t>& b_;
  SpanSource source_;
  const ExifRewrite& to_;
  std::vector<FailureKind>* leftOut_;
  std::optional<IfdWalker> walker_;
  bool be_ = false;
  std::vector<Ifd> kept_;
  std::vector<Range> kept_ranges_;  // [from, to) of what stays
  std::vector<Range> makerNotes_;
  std::vector<Range> opaqueNotes_;  // maker notes of a layout not known: their reach is not
};

}  // namespace

Result<std::vector<std::uint8_t>> RewriteExif(std::span<const std::uint8_t> tiff, const ExifRewrite& to,
                                              std::vector<FailureKind>* leftOut) {
  std::vector<std::uint8_t> bytes(tiff.begin(), tiff.end());
  Rewriter rewriter(bytes, to, leftOut);
  if (Status done = rewriter.Run(); !done) return done.failure();
  return bytes;
}

}  // namespace picresize::imaging
