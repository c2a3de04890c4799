// The HEIF walk read before libheif: the size that a file claims is the largest of its ispe
// properties and of the output sizes that its grid and overlay images declare in their own
// data, since libheif decodes those to the declared size whatever the ispe says.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/failures.h"
#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/heif/heif_reader.h"

namespace picresize::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Not inlined: GCC 12 at -O3 takes a vector grown in a row of inlined inserts for one
// written past its end (-Wstringop-overflow, -Wstringop-overread; GCC bug 106199).
[[gnu::noinline]] void Append(Bytes& b, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  b.insert(b.end(), p, p + n);
}

[[gnu::noinline]] void Put(Bytes& b, std::uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

Bytes Box(const char* type, const Bytes& payload) {
  Bytes b;
  Put(b, payload.size() + 8, 4);
  Append(b, type, 4);
  Append(b, payload.data(), payload.size());
  return b;
}

Bytes FullBox(const char* type, int version, int flags, const Bytes& rest) {
  Bytes payload;
  Put(payload, static_cast<std::uint64_t>(version), 1);
  Put(payload, static_cast<std::uint64_t>(flags), 3);
  Append(payload, rest.data(), rest.size());
  return Box(type, payload);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) Append(all, p.data(), p.size());
  return all;
}

// A derived image's data: a grid's or an overlay's, with 16- or 32-bit sides.
Bytes DerivedData(const char* type, std::uint32_t w, std::uint32_t h, bool wide) {
  Bytes d;
  Put(d, 0, 1);                    // version
  Put(d, wide ? 1 : 0, 1);         // flags: 32-bit sides
  if (std::string(type) == "grid") {
    Put(d, 0, 1);                  // rows - 1
    Put(d, 1, 1);                  // columns - 1
  } else {
    Put(d, 0xFFFF, 2 * 4);         // the canvas' fill, four channels of 16 bits
  }
  Put(d, w, wide ? 4 : 2);
  Put(d, h, wide ? 4 : 2);
  return d;
}

struct Case {
  const char* name;
  const char* type;          // the derived item's type
  std::uint32_t w, h;        // the size that its data declares
  bool wide;                 // 32-bit sides
  bool inFile;               // its data in 'mdat' (construction method 0), else in 'idat'
  bool cut;                  // the file ends before its data
  std::int64_t claimW, claimH;
  bool complete;
};

// ftyp, then meta (iinf with the derived item 1, iloc, idat, an ispe of 16 × 12), then mdat.
Bytes MakeFile(const Case& c) {
  const Bytes ftyp = Box("ftyp", Join({Bytes{'h', 'e', 'i', 'c'}, Bytes{0, 0, 0, 0}, Bytes{'m', 'i', 'f', '1'}}));
  const Bytes data = DerivedData(c.type, c.w, c.h, c.wide);
  Bytes infe;
  Put(infe, 1, 2);  // item 1
  Put(infe, 0, 2);  // protection index
  Append(infe, c.type, 4);
  Put(infe, 0, 1);  // an empty name
  const Bytes iinf = FullBox("iinf", 0, 0, Join({Bytes{0, 1}, FullBox("infe", 2, 0, infe)}));
  const Bytes ipco = Box("ipco", FullBox("ispe", 0, 0, Bytes{0, 0, 0, 16, 0, 0, 0, 12}));
  const Bytes iprp = Box("iprp", ipco);
  const Bytes idat = c.inFile ? Bytes{} : Box("idat", data);
  // iloc version 1: offsets and lengths of 4 bytes, no base offset; the offset is fixed
  // below once the place of 'mdat' is known.
  const auto iloc = [&](std::uint32_t offset) {
    Bytes r;
    Put(r, 0x44, 1);
    Put(r, 0x00, 1);
    Put(r, 1, 2);                      // one item
    Put(r, 1, 2);                      // item 1
    Put(r, c.inFile ? 0 : 1, 2);       // construction method
    Put(r, 0, 2);                      // data reference
    Put(r, 1, 2);                      // one extent
    Put(r, offset, 4);
    Put(r, data.size(), 4);
    return FullBox("iloc", 1, 0, r);
  };
  const auto meta = [&](std::uint32_t offset) { return FullBox("meta", 0, 0, Join({iinf, iloc(offset), idat, iprp})); };
  const std::size_t mdatPayload = ftyp.size() + meta(0).size() + 8;
  Bytes file = Join({ftyp, meta(c.inFile ? static_cast<std::uint32_t>(mdatPayload) : 0)});
  if (c.inFile) file = Join({file, Box("mdat", data)});
  if (c.cut) file.resize(file.size() - 3);
  return file;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeifClaims : public ::testing::TestWithParam<Case> {};

TEST_P(HeifClaims, TakeTheLargestOfTheIspeAndTheDerivedImagesOwnSize) {
  const Case& c = GetParam();
  const Bytes file = MakeFile(c);
  ASSERT_TRUE(imaging::IsHeif(file.data(), file.size()));
  const imaging::HeifClaim claim = imaging::ReadHeifClaim(file.data(), file.size());
  EXPECT_EQ(claim.width, c.claimW);
  EXPECT_EQ(claim.height, c.claimH);
  EXPECT_EQ(claim.complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HeifClaims,
    ::testing::Values(
        Case{"grid_in_idat", "grid", 31248, 21509, false, false, false, 31248, 21509, true},
        Case{"grid_with_wide_sides", "grid", 70000, 3, true, false, false, 70000, 3, true},
        Case{"grid_in_the_file", "grid", 4000, 3000, false, true, false, 4000, 3000, true},
        Case{"grid_in_the_file_cut_short", "grid", 4000, 3000, false, true, true, 16, 12, false},
        Case{"overlay", "iovl", 9000, 9000, false, false, false, 9000, 9000, true},
        Case{"grid_smaller_than_its_ispe", "grid", 8, 6, false, false, false, 16, 12, true},
        Case{"no_derived_image", "hvc1", 9000, 9000, false, false, false, 16, 12, true}),
    [](const auto& test) { return std::string(test.param.name); });

// What libheif would decode at 31248 × 21509 (2.7 GB) behind an ispe of 16 × 12 is refused by
// the limits before it is given the file.
TEST(HeifClaims, AGridLargerThanTheLimitsIsRefusedBeforeLibheifDecodesIt) {
  const Bytes file = MakeFile(Case{"", "grid", 31248, 21509, false, false, false, 0, 0, true});
  auto decoded = imaging::DecodeHeif(file.data(), file.size());
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.failure().kind, FailureKind::kOverPixelLimit);
}

}  // namespace
}  // namespace picresize::testing
