// The TIFF IFD walker: every IFD of a camera's EXIF block in either byte order, what it
// refuses, and values that lie past the end.
#include "imaging/format/tiff/ifd_walker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tests/imaging/exif_builder.h"

namespace picresize::testing {
namespace {

using imaging::SpanSource;
using imaging::tiff::Ifd;
using imaging::tiff::IfdFault;
using imaging::tiff::IfdWalker;
using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place, so all four must already exist. The lowest byte of v goes first
// when little and last otherwise: 186 written at 58 puts 0xBA in byte 58 or in byte 61.
void Put32(Bytes& b, std::size_t at, std::uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(little ? i : 3 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ExifBuilder's layout: IFD0 at 8 (4 entries), the make at 62, the Exif IFD at 74 with its
// maker note at 116, the GPS IFD at 132, IFD1 at 186, the thumbnail at 216 to the end.
constexpr std::size_t kIfd0 = 8, kExif = 74, kMaker = 116, kGps = 132, kIfd1 = 186;

// Checks one block in both byte orders against the same offsets, since the order changes how
// numbers are stored and not where they lie. IFD0 is read first because the links to the Exif IFD,
// the GPS IFD and IFD1 come from it.
TEST(IfdWalker, WalksEveryIfdOfACameraBlockInEitherByteOrder) {
  for (const bool little : {true, false}) {
    const Bytes block = ExifBuilder(little).Build();
    SpanSource bytes(block);
    std::optional<IfdWalker> walker = IfdWalker::Open(bytes);
    ASSERT_TRUE(walker) << little;
    EXPECT_EQ(walker->bigEndian(), !little);
    const std::optional<Ifd> zero = walker->First();
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->at, kIfd0);
    ASSERT_EQ(zero->entries.size(), 4u);
    // A count of 2 bytes, four entries of 12 and a next link of 4: 8 + 2 + 48 + 4 = 62, the byte
    // where the make starts.
    EXPECT_EQ(zero->end(), kIfd0 + 2 + 4 * 12 + 4);
    EXPECT_EQ(zero->next, kIfd1);

    const auto* orientation = zero->Find(imaging::tiff::kTagOrientation);
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->at, kIfd0 + 2);
    // The value field follows the entry's tag, type and count, 2 + 2 + 4 bytes, so here it is at
    // 18.
    EXPECT_EQ(orientation->valueAt, kIfd0 + 2 + 8);  // in the entry
    EXPECT_EQ(walker->Value(*orientation, 0), 6u);
    const auto* make = zero->Find(0x010F);
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->valueAt, 62u);  // out of line
    // Twelve bytes don't fit an entry's 4-byte value field, so the entry holds an offset instead;
    // 62 + 12 is 74, where the Exif IFD starts.
    EXPECT_EQ(make->valueBytes, 12u);
    EXPECT_TRUE(make->valuesWithin);

    const std::optional<Ifd> exif = walker->Sub(*zero->Find(imaging::tiff::kTagExifIfd));
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->at, kExif);
    const auto* maker = exif->Find(0x927C);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->valueAt, kMaker);
    EXPECT_EQ(maker->valueBytes, 16u);
    EXPECT_EQ(walker->Value(*exif->Find(imaging::tiff::kTagPixelXDimension), 0), 4000u);

    const std::optional<Ifd> gps = walker->Sub(*zero->Find(imaging::tiff::kTagGpsIfd));
    ASSERT_TRUE(gps);
    EXPECT_EQ(gps->at, kGps);
    // IFD1 hangs on IFD0's next link rather than on an entry, so it is read by offset; its own
    // link of 0 ends the chain.
    const std::optional<Ifd> one = walker->Read(zero->next);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->next, 0u);
    EXPECT_EQ(walker->Value(*one->Find(imaging::tiff::kTagThumbnailOffset), 0), 216u);
  }
}

struct Refused {
  const char* what;
  // Damages a freshly built block before a walker is opened on it.
  std::function<void(Bytes&)> change;
  // Reads IFD0 and then the IFD its case is about; empty when that one was read.
  std::function<std::optional<Ifd>(IfdWalker&)> read;
  IfdFault fault;
};

std::optional<Ifd> ReadZero(IfdWalker& w) { return w.First(); }

TEST(IfdWalker, RefusesWhatCannotBeAWholeIfd) {
  // Makes a reader that follows one pointer entry of IFD0. The tag must be in IFD0, as the result
  // of Find is dereferenced unchecked.
  const auto sub = [](std::uint16_t tag) {
    return [tag](IfdWalker& w) -> std::optional<Ifd> {
      const std::optional<Ifd> zero = w.First();
      if (!zero) return std::nullopt;
      return w.Sub(*zero->Find(tag));
    };
  };
  const auto ifd1 = [](IfdWalker& w) -> std::optional<Ifd> {
    const std::optional<Ifd> zero = w.First();
    return zero ? w.Read(zero->next) : std::nullopt;
  };
  for (const bool little : {true, false}) {
    // Built anew for each byte order, because the changes capture it by reference. Entry i starts
    // at kIfd0 + 2 + 12 * i with its value 8 bytes in, so the Exif pointer (entry 2) is at 42 and
    // the GPS pointer (entry 3) at 54; the next link is at 58. The cut leaves 61 bytes, one fewer
    // than IFD0 needs.
    const std::vector<Refused> cases = {
        {"IFD0 inside the header", [&](Bytes& b) { Put32(b, 4, 4, little); }, ReadZero, IfdFault::kOutside},
        {"IFD0 far past the end", [&](Bytes& b) { Put32(b, 4, 0xFFFFFFF0u, little); }, ReadZero, IfdFault::kOutside},
        {"IFD0 at the last byte", [&](Bytes& b) { Put32(b, 4, static_cast<std::uint32_t>(b.size() - 1), little); },
         ReadZero, IfdFault::kOutside},
        {"65535 entries", [&](Bytes& b) { b[kIfd0] = b[kIfd0 + 1] = 0xFF; }, ReadZero, IfdFault::kRunsPast},
        {"cut before IFD0's next link", [&](Bytes& b) { b.resize(kIfd0 + 2 + 4 * 12 + 3); }, ReadZero,
         IfdFault::kRunsPast},
        {"IFD1 is IFD0", [&](Bytes& b) { Put32(b, kIfd0 + 2 + 4 * 12, kIfd0, little); }, ifd1, IfdFault::kLoop},
        {"the Exif IFD is IFD0", [&](Bytes& b) { Put32(b, kIfd0 + 2 + 2 * 12 + 8, kIfd0, little); },
         sub(imaging::tiff::kTagExifIfd), IfdFault::kLoop},
        {"the GPS IFD past the end", [&](Bytes& b) { Put32(b, kIfd0 + 2 + 3 * 12 + 8, 0x7FFFFFFF, little); },
         sub(imaging::tiff::kTagGpsIfd), IfdFault::kOutside},
    };
    for (const Refused& c : cases) {
      Bytes block = ExifBuilder(little).Build();
      c.change(block);
      SpanSource bytes(block);
      std::optional<IfdWalker> walker = IfdWalker::Open(bytes);
      // The changes leave the first four bytes alone, so opening must succeed even when the IFD0
      // offset is bad; the refusal comes on reading.
      ASSERT_TRUE(walker) << c.what;
      EXPECT_FALSE(c.read(*walker)) << c.what << (little ? " II" : " MM");
      EXPECT_EQ(walker->fault(), c.fault) << c.what << (little ? " II" : " MM");
    }
  }
}

TEST(IfdWalker, NoWalkerWithoutAHeader) {
  Bytes block = ExifBuilder(true).Build();
  // Each change spoils one byte of the little-endian mark "II", 42, 0. The last makes the number
  // 42 + 256 = 298.
  for (const auto& [at, value] : std::vector<std::pair<std::size_t, std::uint8_t>>{{0, 'M'}, {1, 'X'}, {2, 43}, {3, 1}}) {
    Bytes changed = block;
    changed[at] = value;
    SpanSource bytes(changed);
    EXPECT_FALSE(IfdWalker::Open(bytes)) << "byte " << at;
  }
  // The header is 8 bytes long. Cuts at 4 to 7 keep the mark whole but not the offset of IFD0.
  for (std::size_t cut = 0; cut < 8; ++cut) {
    SpanSource bytes(block.data(), cut);
    EXPECT_FALSE(IfdWalker::Open(bytes)) << "cut at " << cut;
  }
}

TEST(IfdWalker, ValuesPastTheEndLeaveTheIfdReadableButUnread) {
  // Fixed to little-endian, since the type is changed below through its low byte alone, which
  // comes first only in this order.
  const bool little = true;
  Bytes block = ExifBuilder(little).Build();
  // The maker note's 16 bytes now start 8 bytes before the end; the make's count becomes
  // 2^32 - 1 DOUBLEs, which a 32-bit product would wrap to a small size.
  Put32(block, kExif + 2 + 2 * 12 + 8, static_cast<std::uint32_t>(block.size() - 8), little);
  // The make is entry 1, at 22, so its type is at 24 and its count at 26.
  Put32(block, kIfd0 + 2 + 1 * 12 + 4, 0xFFFFFFFFu, little);
  block[kIfd0 + 2 + 1 * 12 + 2] = 12;  // DOUBLE
  SpanSource bytes(block);
  std::optional<IfdWalker> walker = IfdWalker::Open(bytes);
  ASSERT_TRUE(walker);
  const std::optional<Ifd> zero = walker->First();
  ASSERT_TRUE(zero);
  const auto* make = zero->Find(0x010F);
  // Needs 64 bits: 34359738360 bytes.
  EXPECT_EQ(make->valueBytes, 8ull * 0xFFFFFFFFull);
  EXPECT_FALSE(make->valuesWithin);
  const std::optional<Ifd> exif = walker->Sub(*zero->Find(imaging::tiff::kTagExifIfd));
  ASSERT_TRUE(exif);
  const auto* maker = exif->Find(0x927C);
  EXPECT_FALSE(maker->valuesWithin);
  // Even the first value is withheld, though the note's first 8 bytes are still in the block.
  EXPECT_EQ(walker->Value(*maker, 0), std::nullopt);
  // An index equal to the count is refused too, here in an entry that was not damaged.
  EXPECT_EQ(walker->Value(*exif->Find(imaging::tiff::kTagPixelXDimension), 1), std::nullopt);  // count 1
}

}  // namespace
}  // namespace picresize::testing
