/*
 * Opens a TIFF structure in either byte order and reads its IFDs one at a time, checking each
 * one's extent before dereferencing its fields. The walker remembers the offset of each IFD read,
 * so asking for the same one twice fails as a loop, even with no cyclic link.
 */
#include "imaging/format/tiff/ifd_walker.h"

#include <array>

namespace picresize::imaging::tiff {

std::uint32_t TypeSize(std::uint16_t type) {
  // BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT,
  // DOUBLE, IFD.
  static constexpr std::array<std::uint32_t, 14> kSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < kSizes.size() ? kSizes[type] : 0;
}

const IfdEntry* Ifd::Find(std::uint16_t tag) const {
  for (const IfdEntry& e : entries) {
    // Of duplicate tags the first wins; the pointer is into entries and lasts only as long as they
    // do.
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

std::optional<IfdWalker> IfdWalker::Open(ByteSource& bytes) {
  const auto order = bytes.Be16(0);
  if (order != 0x4949u && order != 0x4D4Du) return std::nullopt;
  const bool be = *order == 0x4D4Du;
  const auto magic = bytes.U16(2, be);
  const auto first = bytes.U32(4, be);
  if (magic != 42u || !first) return std::nullopt;
  return IfdWalker(bytes, be, *first);
}

std::optional<Ifd> IfdWalker::Read(std::uint64_t at) {
  ByteSource& b = *bytes_;
  if (at < kHeaderBytes || !b.Has(at, 2)) return Fail(IfdFault::kOutside);
  const std::uint64_t n = *b.U16(at, bigEndian_);
  // Two entries at offset 8 need 28 bytes from offset 10. The dereferences below rely on this
  // check.
  if (!b.Has(at + 2, n * kEntryBytes + 4)) return Fail(IfdFault::kRunsPast);
  if (!read_.insert(at).second) return Fail(IfdFault::kLoop);
  Ifd ifd;
  ifd.at = at;
  ifd.entries.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    IfdEntry e;
    e.at = at + 2 + i * kEntryBytes;
    e.tag = static_cast<std::uint16_t>(*b.U16(e.at, bigEndian_));
    e.type = static_cast<std::uint16_t>(*b.U16(e.at + 2, bigEndian_));
    e.count = *b.U32(e.at + 4, bigEndian_);
    // Widened before multiplying: in 32 bits, 0x20000000 DOUBLEs would wrap to 0 bytes and pass
    // for in-line.
    e.valueBytes = std::uint64_t{TypeSize(e.type)} * e.count;
    e.valueAt = e.inLine() ? e.valueField() : *b.U32(e.valueField(), bigEndian_);
    e.valuesWithin = b.Has(e.valueAt, e.valueBytes);
    ifd.entries.push_back(e);
  }
  ifd.next = *b.U32(ifd.nextField(), bigEndian_);
  return ifd;
}

std::optional<Ifd> IfdWalker::Sub(const IfdEntry& e) {
  // An empty entry or one of another type also ends as kOutside, since Value itself sets no fault.
  const std::optional<std::uint32_t> at = Value(e, 0);
  if (!at) return Fail(IfdFault::kOutside);
  return Read(*at);
}

std::optional<std::uint32_t> IfdWalker::Value(const IfdEntry& e, std::uint64_t i) {
  if (i >= e.count || !e.valuesWithin) return std::nullopt;
  if (e.type == kTypeShort) return bytes_->U16(e.valueAt + 2 * i, bigEndian_);
  if (e.type == kTypeLong || e.type == kTypeIfd) return bytes_->U32(e.valueAt + 4 * i, bigEndian_);
  return std::nullopt;
}

}  // namespace picresize::imaging::tiff
