// Photoshop's image resources kept on request: the IPTC record without its place datasets,
// the EXIF and XMP inside made upright and clean as the segments of their own are, the
// stale thumbnail and the digest that no longer agrees left out; a run that is not whole
// resource blocks refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/decode/orientation.h"
#include "imaging/metadata/photoshop_rewrite.h"
#include "tests/imaging/exif_builder.h"

namespace picresize::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Block(Bytes& b, std::uint16_t id, const Bytes& data, const std::string& name = {}) {
  b.insert(b.end(), {'8', 'B', 'I', 'M'});
  Be(b, id, 2);
  b.push_back(static_cast<std::uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  if ((name.size() + 1) & 1) b.push_back(0);
  Be(b, static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}
void Dataset(Bytes& b, std::uint8_t record, std::uint8_t dataset, const std::string& value) {
  b.insert(b.end(), {0x1C, record, dataset});
  Be(b, static_cast<std::uint32_t>(value.size()), 2);
  b.insert(b.end(), value.begin(), value.end());
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
bool Has(const Bytes& b, const std::string& s) { return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end(); }

// The data of the first block with `id`, or none.
std::optional<Bytes> Find(const Bytes& b, std::uint16_t id) {
  for (std::size_t at = 0; at + 12 <= b.size();) {
    const std::uint16_t got = static_cast<std::uint16_t>(b[at + 4] << 8 | b[at + 5]);
    const std::size_t sizeAt = at + 6 + ((b[at + 6] + 2u) & ~1u);
    const std::size_t n = std::size_t{b[sizeAt]} << 24 | std::size_t{b[sizeAt + 1]} << 16 | b[sizeAt + 2] << 8 | b[sizeAt + 3];
    if (got == id) return Bytes(b.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4), b.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4 + n));
    at = sizeAt + 4 + n + (n & 1);
  }
  return std::nullopt;
}

int Orientation(const Bytes& tiff) {
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  return imaging::ExifOrientation(app1.data(), app1.size());
}

Bytes CameraResources() {
  Bytes iptc;
  Dataset(iptc, 1, 90, "\x1B%G");  // the envelope's character set: record 1, not a place
  Dataset(iptc, 2, 90, "Mainz-City");
  Dataset(iptc, 2, 92, "Studio-Sublocation");
  Dataset(iptc, 2, 95, "Pfalz-State");
  Dataset(iptc, 2, 100, "DEU-Code");
  Dataset(iptc, 2, 101, "Deutschland-Country");
  Dataset(iptc, 2, 26, "Loc-Code");
  Dataset(iptc, 2, 27, "Loc-Name");
  Dataset(iptc, 2, 120, "A caption");
  Bytes b;
  Block(b, 0x03ED, Bytes(16, 0x11));  // resolution: kept as it is
  Block(b, 0x0404, iptc, "IPTC");
  Block(b, 0x0425, Bytes(16, 0xDD));  // the record's digest
  Block(b, 0x040C, Text("THUMBNAIL-BYTES"));
  Block(b, 0x0422, ExifBuilder(false).Build());
  Block(b, 0x0424, Text(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
                        R"( xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" tiff:Orientation="6")"
                        R"( photoshop:City="Xmp-City"/>)"));
  return b;
}

TEST(PhotoshopRewriteTest, TheResourcesFitTheOutputWithOrWithoutTheLocation) {
  const Bytes source = CameraResources();
  for (const bool location : {true, false}) {
    SCOPED_TRACE(location ? "all" : "no-location");
    const auto kept = imaging::RewritePhotoshopResources(source, {.width = 3, .height = 4, .keepLocation = location});
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->leftOut.empty());
    const Bytes& out = kept->bytes;
    EXPECT_EQ(Find(out, 0x03ED), Bytes(16, 0x11));
    EXPECT_FALSE(Find(out, 0x040C).has_value());  // the source picture's thumbnail
    EXPECT_FALSE(Has(out, "THUMBNAIL"));
    const auto exif = Find(out, 0x0422);
    ASSERT_TRUE(exif.has_value());
    EXPECT_EQ(Orientation(*exif), 1);
    const auto xmp = Find(out, 0x0424);
    ASSERT_TRUE(xmp.has_value());
    EXPECT_TRUE(Has(*xmp, R"(tiff:Orientation="1")"));
    EXPECT_TRUE(Has(out, "A caption"));
    EXPECT_TRUE(Has(out, "\x1B%G"));
    // The builder's latitude: 24 bytes of 'G'.
    for (const char* place : {"Mainz-City", "Studio-Sublocation", "Pfalz-State", "DEU-Code", "Deutschland-Country",
                              "Loc-Code", "Loc-Name", "Xmp-City", "GGGGGGGGGGGGGGGGGGGGGGGG"}) {
      EXPECT_EQ(Has(out, place), location) << place;
    }
    EXPECT_EQ(Find(out, 0x0425).has_value(), location);  // a digest of a record changed would not agree
    // Whole blocks again, with nothing left to change.
    const auto again = imaging::RewritePhotoshopResources(out, {.width = 3, .height = 4, .keepLocation = location});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->bytes, out);
  }
}

TEST(PhotoshopRewriteTest, WhatCannotBeCheckedIsLeftOut) {
  const Bytes source = CameraResources();
  // Not whole blocks: cut inside one, a size past the end, no signature.
  for (std::size_t cut : {std::size_t{5}, std::size_t{20}, source.size() - 3}) {
    EXPECT_FALSE(imaging::RewritePhotoshopResources(Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut)), {}).has_value()) << cut;
  }
  Bytes foreign = source;
  foreign[0] = 'X';
  EXPECT_FALSE(imaging::RewritePhotoshopResources(foreign, {}).has_value());
  // Zero bytes padding the end are no block.
  Bytes padded = source;
  padded.insert(padded.end(), 7, 0);
  EXPECT_TRUE(imaging::RewritePhotoshopResources(padded, {.keepLocation = false}).has_value());

  // An IPTC record that is not whole datasets, an EXIF and an XMP that cannot be read: each
  // left out and named, the rest kept.
  Bytes b;
  Block(b, 0x0404, Text("\x1C\x02\x5A\x00\x40short"));
  Block(b, 0x0422, Text("not a TIFF header"));
  Block(b, 0x0424, Text("<a><b></a>"));
  Block(b, 0x03ED, Bytes(16, 0x11));
  const auto kept = imaging::RewritePhotoshopResources(b, {.width = 1, .height = 1, .keepLocation = false});
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->leftOut, (std::vector<FailureKind>{FailureKind::kIptcNotKept, FailureKind::kExifNotKept,
                                                     FailureKind::kXmpNotKept}));
  EXPECT_EQ(Find(kept->bytes, 0x03ED), Bytes(16, 0x11));
  EXPECT_FALSE(Has(kept->bytes, "short"));
}

}  // namespace
}  // namespace picresize::testing
