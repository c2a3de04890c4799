// The one walker of TIFF structure: the header and its IFDs (image file directories), for a
// TIFF file and for the EXIF block of a JPEG (a TIFF structure of its own) alike. The EXIF
// orientation, the EXIF rewrite and the whole-output check of a saved .tiff all read
// through it, so that none can accept an IFD that another refuses.
//
// An IFD is read whole or not at all: its entry count, its entries and its next-IFD link
// lie within the bytes, and it is not one already read (no loops, whatever the links).
// Each entry tells where it is, where its values are and how many bytes they take, and
// whether they lie within the bytes: out-of-line values past the end do not fail the IFD
// (a maker note may point anywhere); each caller decides what it needs of them. Offsets
// are 64-bit and checked before they are followed. Not thread-safe: one walk at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "imaging/format/byte_source.h"

namespace picresize::imaging::tiff {

// Field types and tags more than one reader looks at.
inline constexpr std::uint16_t kTypeShort = 3;
inline constexpr std::uint16_t kTypeLong = 4;
inline constexpr std::uint16_t kTypeIfd = 13;

inline constexpr std::uint16_t kTagImageWidth = 0x0100;
inline constexpr std::uint16_t kTagImageLength = 0x0101;
inline constexpr std::uint16_t kTagStripOffsets = 0x0111;
inline constexpr std::uint16_t kTagOrientation = 0x0112;
inline constexpr std::uint16_t kTagStripByteCounts = 0x0117;
inline constexpr std::uint16_t kTagTileWidth = 0x0142;
inline constexpr std::uint16_t kTagTileOffsets = 0x0144;
inline constexpr std::uint16_t kTagSubIfds = 0x014A;
inline constexpr std::uint16_t kTagThumbnailOffset = 0x0201;  // JPEGInterchangeFormat
inline constexpr std::uint16_t kTagThumbnailLength = 0x0202;  // JPEGInterchangeFormatLength
inline constexpr std::uint16_t kTagExifIfd = 0x8769;
inline constexpr std::uint16_t kTagGpsIfd = 0x8825;
inline constexpr std::uint16_t kTagInteropIfd = 0xA005;
inline constexpr std::uint16_t kTagPixelXDimension = 0xA002;
inline constexpr std::uint16_t kTagPixelYDimension = 0xA003;

inline constexpr std::uint64_t kHeaderBytes = 8;
inline constexpr std::uint64_t kEntryBytes = 12;

// Bytes of one value of a field type; 0 for a type not known (classic TIFF's twelve and
// the EXIF IFD type).
std::uint32_t TypeSize(std::uint16_t type);

struct IfdEntry {
  std::uint64_t at = 0;  // the entry's own offset: its 12 bytes
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t valueBytes = 0;  // count × the type's size; 0 for a type not known
  std::uint64_t valueAt = 0;     // the values: the value field when they fit it, else where it points
  bool valuesWithin = true;      // [valueAt, valueAt + valueBytes) lies within the bytes

  bool knownType() const { return TypeSize(type) != 0; }
  std::uint64_t valueField() const { return at + 8; }
  bool inLine() const { return valueBytes <= 4; }
};

struct Ifd {
  std::uint64_t at = 0;  // its offset: the entry count
  std::vector<IfdEntry> entries;
  std::uint32_t next = 0;  // the next IFD's offset as stored; 0 for none

  std::uint64_t nextField() const { return at + 2 + kEntryBytes * entries.size(); }
  std::uint64_t end() const { return nextField() + 4; }  // past the next-IFD link
  const IfdEntry* Find(std::uint16_t tag) const;
};

// Why an IFD could not be read.
enum class IfdFault : std::uint8_t {
  kNone,
  kNoHeader,  // no "II" or "MM" and 42 at the start
  kOutside,   // the offset lies in the header or past the end
  kRunsPast,  // its entries or its next-IFD link run past the end
  kLoop,      // an IFD already read
};

class IfdWalker {
 public:
  // The walker over `bytes` when they start with a TIFF header; empty otherwise.
  static std::optional<IfdWalker> Open(ByteSource& bytes);

  bool bigEndian() const { return bigEndian_; }
  std::uint32_t firstIfd() const { return first_; }
  ByteSource& bytes() const { return *bytes_; }

  // The IFD at `at`, or empty (fault() tells why).
  std::optional<Ifd> Read(std::uint64_t at);
  std::optional<Ifd> First() { return Read(first_); }
  // The IFD that entry `e` points to (its first value, a LONG or IFD offset).
  std::optional<Ifd> Sub(const IfdEntry& e);

  // The i-th value of a SHORT, LONG or IFD entry, when it lies within the bytes.
  std::optional<std::uint32_t> Value(const IfdEntry& e, std::uint64_t i);

  std::uint16_t U16At(std::uint64_t at) { return static_cast<std::uint16_t>(bytes_->U16(at, bigEndian_).value_or(0)); }

  IfdFault fault() const { return fault_; }

 private:
  IfdWalker(ByteSource& bytes, bool bigEndian, std::uint32_t first)
      : bytes_(&bytes), bigEndian_(bigEndian), first_(first) {}
  std::optional<Ifd> Fail(IfdFault f) {
    fault_ = f;
    return std::nullopt;
  }

  ByteSource* bytes_;
  bool bigEndian_;
  std::uint32_t first_;
  std::set<std::uint64_t> read_;
  IfdFault fault_ = IfdFault::kNone;
};

}  // namespace picresize::imaging::tiff
