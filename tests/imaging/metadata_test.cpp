// Metadata kept on request: EXIF patched to fit the resized, upright output (orientation 1,
// the output's dimensions, no thumbnail, the location gone on request) with everything else
// where it stood; XMP made to agree; hostile blocks refused, never followed outside; the
// segments read from a JPEG's head and written back by the encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imaging/decode/orientation.h"
#include "imaging/encode/encoders.h"
#include "imaging/format/heif/heif_metadata.h"
#include "imaging/format/webp/webp_chunks.h"
#include "imaging/metadata/exif_rewrite.h"
#include "imaging/metadata/jpeg_metadata.h"
#include "imaging/metadata/xmp_rewrite.h"
#include "tests/imaging/exif_builder.h"

namespace picresize::testing {
namespace {

using imaging::ExifRewrite;
using imaging::RewriteExif;

// An independent reader for the checks: a tag's first value in the IFD at `ifd`.
struct TiffReader {
  const std::vector<std::uint8_t>& b;
  bool little() const { return b[0] == 'I'; }
  std::uint32_t U16(std::size_t o) const { return little() ? b[o] | b[o + 1] << 8 : b[o] << 8 | b[o + 1]; }
  std::uint32_t U32(std::size_t o) const {
    return little() ? U16(o) | U16(o + 2) << 16 : U16(o) << 16 | U16(o + 2);
  }
  std::optional<std::uint32_t> Tag(std::size_t ifd, std::uint16_t tag) const {
    const std::uint32_t n = U16(ifd);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t e = ifd + 2 + 12 * i;
      if (U16(e) != tag) continue;
      const std::uint32_t type = U16(e + 2);
      return type == 3 ? U16(e + 8) : U32(e + 8);
    }
    return std::nullopt;
  }
  std::size_t Ifd0() const { return U32(4); }
  std::size_t Next(std::size_t ifd) const { return U32(ifd + 2 + 12 * U16(ifd)); }
};

bool Contains(const std::vector<std::uint8_t>& b, std::uint8_t byte, std::size_t run) {
  std::size_t seen = 0;
  for (std::uint8_t v : b) {
    seen = v == byte ? seen + 1 : 0;
    if (seen >= run) return true;
  }
  return false;
}

std::vector<std::uint8_t> WithExifSignature(const std::vector<std::uint8_t>& tiff) {
  std::vector<std::uint8_t> app1(6 + tiff.size());
  std::memcpy(app1.data(), "Exif\0\0", 6);
  std::copy(tiff.begin(), tiff.end(), app1.begin() + 6);
  return app1;
}

class ExifRewriteTest : public ::testing::TestWithParam<bool> {};

TEST_P(ExifRewriteTest, FitsTheUprightOutputAndKeepsTheRestWhereItStood) {
  ExifBuilder builder(GetParam());
  const std::vector<std::uint8_t> source = builder.Build();
  ASSERT_EQ(imaging::ExifOrientation(WithExifSignature(source).data(), source.size() + 6), 6);

  auto rewritten = RewriteExif(source, ExifRewrite{.width = 300, .height = 400, .keepLocation = true});
  ASSERT_TRUE(rewritten.ok()) << rewritten.failure().Text(picresize::Language::kChinese);
  const std::vector<std::uint8_t>& out = rewritten.value();
  const TiffReader r{out};

  EXPECT_EQ(imaging::ExifOrientation(WithExifSignature(out).data(), out.size() + 6), 1);
  const std::size_t exif = *r.Tag(r.Ifd0(), 0x8769);
  EXPECT_EQ(r.Tag(exif, 0xA002), 300u);
  EXPECT_EQ(r.Tag(exif, 0xA003), 400u);
  // The thumbnail is gone: no IFD1, its bytes cut off the end.
  EXPECT_EQ(r.Next(r.Ifd0()), 0u);
  EXPECT_FALSE(Contains(out, 0x54, 8));
  EXPECT_LT(out.size(), source.size());
  // The location stays when it is not asked to go.
  EXPECT_TRUE(r.Tag(r.Ifd0(), 0x8825).has_value());
  EXPECT_TRUE(Contains(out, 0x47, 24));
  // Everything else stands where it stood, so offsets into the block (a maker note's) hold.
  EXPECT_EQ(std::memcmp(out.data() + builder.makerAt, source.data() + builder.makerAt, 16), 0);
  EXPECT_EQ(std::memcmp(out.data() + *r.Tag(r.Ifd0(), 0x010F), "CameraMaker", 12), 0);
}

TEST_P(ExifRewriteTest, LeavesOutTheLocationOnRequest) {
  ExifBuilder builder(GetParam());
  const std::vector<std::uint8_t> source = builder.Build();
  auto rewritten = RewriteExif(source, ExifRewrite{.width = 70000, .height = 2, .keepLocation = false});
  ASSERT_TRUE(rewritten.ok()) << rewritten.failure().Text(picresize::Language::kChinese);
  const std::vector<std::uint8_t>& out = rewritten.value();
  const TiffReader r{out};
  EXPECT_FALSE(r.Tag(r.Ifd0(), 0x8825).has_value());
  EXPECT_FALSE(Contains(out, 0x47, 4));  // the latitude's bytes are zeroed
  // The entries after the pointer moved up and still read.
  EXPECT_EQ(*r.Tag(r.Ifd0(), 0x0112), 1u);
  const std::size_t exif = *r.Tag(r.Ifd0(), 0x8769);
  EXPECT_EQ(r.Tag(exif, 0xA002), 70000u);  // beyond a SHORT: now a LONG
  EXPECT_EQ(std::memcmp(out.data() + builder.makerAt, source.data() + builder.makerAt, 16), 0);

  // With no thumbnail to cut off after it, the location's bytes stay in the block: zeroed.
  const std::vector<std::uint8_t> noThumbnail = builder.Build(true, false);
  auto zeroed = RewriteExif(noThumbnail, ExifRewrite{.width = 1, .height = 1, .keepLocation = false});
  ASSERT_TRUE(zeroed.ok());
  EXPECT_EQ(zeroed.value().size(), noThumbnail.size());
  EXPECT_FALSE(Contains(zeroed.value(), 0x47, 4));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifRewriteTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Intel" : "Motorola"; });

// Blocks that cannot be trusted are refused, and none is read outside its bytes (the
// sanitizer builds check that).
TEST(ExifRewriteTest, RefusesBlocksThatCannotBeTrusted) {
  ExifBuilder builder(true);
  const std::vector<std::uint8_t> good = builder.Build();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"no header", {'X', 'X', 42, 0, 8, 0, 0, 0}});
  {
    auto b = good;
    b[4] = 0xF0;  // IFD0 far outside
    cases.push_back({"IFD0 outside", b});
  }
  {
    auto b = good;
    b[8] = 0xFF;  // IFD0 claims 255 entries
    cases.push_back({"IFD0 too long", b});
  }
  {
    // The Exif pointer points back at IFD0: a loop.
    auto b = good;
    const TiffReader r{b};
    for (std::size_t e = 10;; e += 12) {
      if (r.U16(e) == 0x8769) { b[e + 8] = 8; b[e + 9] = b[e + 10] = b[e + 11] = 0; break; }
    }
    cases.push_back({"IFD loop", b});
  }
  {
    auto b = good;
    b.resize(30);  // cut inside IFD0
    cases.push_back({"cut short", b});
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(RewriteExif(c.bytes, ExifRewrite{.width = 1, .height = 1}).ok()) << c.name;
  }
  // Without a GPS IFD or a thumbnail there is nothing to take out.
  auto plain = RewriteExif(builder.Build(false, false), ExifRewrite{.width = 5, .height = 6, .keepLocation = false});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(imaging::ExifOrientation(WithExifSignature(plain.value()).data(), plain.value().size() + 6), 1);
}

TEST(XmpRewriteTest, AgreesWithTheOutputUnderTheBoundPrefixes) {
  const std::string packet =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:tiff="http://ns.adobe.com/tiff/1.0/" xmlns:e='http://ns.adobe.com/exif/1.0/')"
      R"( tiff:Orientation="6" tiff:ImageWidth="4000" e:PixelXDimension='4000' e:GPSLatitude="52,31.2N")"
      R"( e:GPSLongitude="13,24.6E" tiff:OrientationNote="6">)"
      R"(<tiff:ImageLength>3000</tiff:ImageLength><e:PixelYDimension>3000</e:PixelYDimension>)"
      R"(<e:GPSAltitude>34/1</e:GPSAltitude><e:GPSVersionID/><dc:title>GPS photo</dc:title>)"
      R"(</rdf:Description></rdf:RDF></x:xmpmeta>)";
  const std::string kept = imaging::RewriteXmp(packet, {.width = 300, .height = 400, .keepLocation = true}).value();
  EXPECT_NE(kept.find(R"(tiff:Orientation="1")"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"(tiff:ImageWidth="300")"), std::string::npos);
  EXPECT_NE(kept.find("e:PixelXDimension='300'"), std::string::npos);
  EXPECT_NE(kept.find("<tiff:ImageLength>400</tiff:ImageLength>"), std::string::npos);
  EXPECT_NE(kept.find("<e:PixelYDimension>400</e:PixelYDimension>"), std::string::npos);
  EXPECT_NE(kept.find(R"(e:GPSLatitude="52,31.2N")"), std::string::npos);
  EXPECT_NE(kept.find(R"(tiff:OrientationNote="6")"), std::string::npos);  // another name

  const std::string web = imaging::RewriteXmp(packet, {.width = 300, .height = 400, .keepLocation = false}).value();
  EXPECT_EQ(web.find("GPSL"), std::string::npos) << web;
  EXPECT_EQ(web.find("e:GPS"), std::string::npos) << web;
  EXPECT_NE(web.find("<dc:title>GPS photo</dc:title>"), std::string::npos);  // not a location field
  EXPECT_NE(web.find(R"(tiff:Orientation="1")"), std::string::npos);
}

// A drone's packet: its position in a namespace of its own, an EXIF position and an
// orientation in the default namespace, place names as attributes, elements and structures.
// Without the location none of the planted values is left, and everything else is.
TEST(XmpRewriteTest, WithoutTheLocationNoPositionOrPlaceIsLeftInAnyNamespace) {
  const std::string packet =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description rdf:about="" xmlns:drone-dji="http://www.dji.com/drone-dji/1.0/")"
      R"( xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/")"
      R"( xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/")"
      R"( xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/")"
      R"( drone-dji:GpsLatitude="+22.5412345" drone-dji:GpsLongitude='+113.9512345')"
      R"( drone-dji:AbsoluteAltitude="+88.12" drone-dji:RelativeAltitude="+41.20")"
      R"( drone-dji:GimbalYawDegree="-90.00" photoshop:City="Shenzhen-City" photoshop:Headline="Bay">)"
      "\n  <photoshop:State>Guangdong-State</photoshop:State>\n"
      R"(  <photoshop:Country>China-Country</photoshop:Country>)"
      R"(<Iptc4xmpCore:Location>Nanshan-Sublocation</Iptc4xmpCore:Location>)"
      R"(<Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li rdf:parseType="Resource">)"
      R"(<Iptc4xmpExt:City>Created-City</Iptc4xmpExt:City></rdf:li></rdf:Bag></Iptc4xmpExt:LocationCreated>)"
      R"(<Iptc4xmpExt:LocationShown rdf:parseType="Resource"><Iptc4xmpExt:CountryName>Shown-Country)"
      R"(</Iptc4xmpExt:CountryName></Iptc4xmpExt:LocationShown>)"
      R"(<GPSLongitude xmlns="http://ns.adobe.com/exif/1.0/">113,57.07407E</GPSLongitude>)"
      R"(<Orientation xmlns="http://ns.adobe.com/tiff/1.0/">8</Orientation>)"
      R"(<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Harbour at noon</rdf:li></rdf:Alt></dc:title>)"
      R"(<cell:cgi xmlns:cell="http://developer.sonyericsson.com/cell/1.0/">460-0-4236-50280</cell:cgi>)"
      "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
  const std::string kept = imaging::RewriteXmp(packet, {.width = 3, .height = 4, .keepLocation = true}).value();
  EXPECT_EQ(kept.size(), packet.size());  // only the orientation changed
  EXPECT_NE(kept.find(R"(<Orientation xmlns="http://ns.adobe.com/tiff/1.0/">1</Orientation>)"), std::string::npos);

  const std::string web = imaging::RewriteXmp(packet, {.width = 3, .height = 4, .keepLocation = false}).value();
  for (const char* planted : {"22.54", "113.95", "88.12", "41.20", "City", "State", "Country", "Sublocation",
                              "113,57", "LocationCreated", "LocationShown",
                              "4236"}) {
    EXPECT_EQ(web.find(planted), std::string::npos) << planted << " in " << web;
  }
  for (const char* left : {R"(drone-dji:GimbalYawDegree="-90.00")", R"(photoshop:Headline="Bay")",
                           "Harbour at noon", ">1</Orientation>", "<?xpacket end='w'?>"}) {
    EXPECT_NE(web.find(left), std::string::npos) << left << " not in " << web;
  }
  // What is left is still XML, with nothing more to take out.
  EXPECT_EQ(imaging::RewriteXmp(web, {.width = 3, .height = 4, .keepLocation = false}), web);
}

// A packet that cannot be followed as XML cannot be checked: it is not rewritten at all.
TEST(XmpRewriteTest, APacketThatIsNoXmlIsNotRewritten) {
  for (const char* packet : {"<a><b></a></b>", "<a>", "<a x:GPS=\"1\">", R"(<a x="1"y="2"/>)",
                             R"(<!DOCTYPE a [<!ENTITY p "52N">]><a>&p;</a>)", "<a><!-- open", R"(<a b="<"/>)"}) {
    EXPECT_FALSE(imaging::RewriteXmp(packet, {.width = 1, .height = 1, .keepLocation = false}).has_value()) << packet;
  }
}

// A size with elements inside cannot be made the output's: once the location inside it
// went, it would read as a number still to change (the metadata fuzzer found it).
TEST(XmpRewriteTest, ASizeWithElementsInsideIsNotRewritten) {
  const std::string packet =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:Description xmlns:tiff="http://ns.adobe.com/tiff/1.0/">)"
      R"(<tiff:ImageWidth>40<tiff:GPSx/>00</tiff:ImageWidth></rdf:Description></x:xmpmeta>)";
  for (const bool location : {true, false}) {
    EXPECT_FALSE(imaging::RewriteXmp(packet, {.width = 3, .height = 4, .keepLocation = location}).has_value());
  }
}

// A JPEG head with EXIF, XMP and IPTC: read, rewritten, written by the encoder, read back.
TEST(JpegMetadataTest, SegmentsTravelFromTheSourceHeadIntoTheOutput) {
  ExifBuilder builder(false);
  const std::vector<std::uint8_t> exif = builder.Build();
  const std::string xmp = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/" tiff:Orientation="6"/>)";
  // One resource: an IPTC record with a caption (2:120).
  const std::string iptc = std::string("Photoshop 3.0\0", 14) + std::string("8BIM\x04\x04\0\0\0\0\0\x07", 12) +
                           std::string("\x1C\x02\x78\0\x02Hi\0", 8);
  std::vector<std::uint8_t> head = {0xFF, 0xD8};
  const auto segment = [&head](std::uint8_t marker, const std::string& signature, const void* data, std::size_t n) {
    const std::size_t length = signature.size() + n + 2;
    head.insert(head.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    head.insert(head.end(), signature.begin(), signature.end());
    const auto* p = static_cast<const std::uint8_t*>(data);
    head.insert(head.end(), p, p + n);
  };
  segment(0xE0, std::string("JFIF\0", 5), "\x01\x01\0\0\x01\0\x01\0\0", 9);
  segment(0xE1, std::string("Exif\0\0", 6), exif.data(), exif.size());
  segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), xmp.data(), xmp.size());
  segment(0xED, "", iptc.data(), iptc.size());
  head.insert(head.end(), {0xFF, 0xDA, 0, 2});

  const imaging::SourceMetadata found = imaging::ScanJpegMetadata(head);
  EXPECT_EQ(found.exif, exif);
  EXPECT_EQ(found.xmp, xmp);
  EXPECT_EQ(found.photoshop.size() + 14, iptc.size());
  // Cut anywhere before the last segment ends, what is whole is still found.
  for (std::size_t cut = 0; cut < head.size(); ++cut) {
    const auto part = imaging::ScanJpegMetadata(std::span(head).first(cut));
    EXPECT_TRUE(part.exif.empty() || part.exif == exif) << cut;
  }

  std::vector<FailureNote> notKept;
  imaging::Picture pict;
  pict.width = 16;
  pict.height = 8;
  pict.channels = 3;
  pict.pixels.assign(16 * 8 * 3, 128);
  pict.metadata = imaging::OutputMetadata(found, {.width = 16, .height = 8, .keepLocation = false}, notKept);
  EXPECT_TRUE(notKept.empty());
  auto encoded = imaging::EncodeJpeg(pict, 80);
  ASSERT_TRUE(encoded.ok()) << encoded.failure().Text(picresize::Language::kChinese);
  const imaging::SourceMetadata back = imaging::ScanJpegMetadata(encoded.value());
  ASSERT_FALSE(back.exif.empty());
  EXPECT_EQ(imaging::ExifOrientation(WithExifSignature(back.exif).data(), back.exif.size() + 6), 1);
  const TiffReader r{back.exif};
  EXPECT_FALSE(r.Tag(r.Ifd0(), 0x8825).has_value());
  EXPECT_EQ(r.Tag(*r.Tag(r.Ifd0(), 0x8769), 0xA002), 16u);
  EXPECT_NE(back.xmp.find(R"(tiff:Orientation="1")"), std::string::npos);
  EXPECT_EQ(back.photoshop, found.photoshop);

  // A block that cannot be trusted is left out, and the warning says so.
  imaging::SourceMetadata broken = found;
  broken.exif.resize(12);
  const auto segments = imaging::OutputMetadata(broken, {.width = 16, .height = 8}, notKept);
  EXPECT_EQ(notKept, std::vector<FailureNote>{{FailureKind::kExifNotKept}});
  EXPECT_EQ(segments.size(), 2u);  // XMP and IPTC
}


// A HEIF Exif item starts with the offset to its TIFF header; a WebP EXIF chunk holds the
// header at once or after "Exif\0\0". An offset past the item's end is refused, to be said.
TEST(SourceMetadataBlocks, FindTheTiffHeader) {
  const std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8};
  auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::uint8_t> signature = {'E', 'x', 'i', 'f', 0, 0};
  struct Row {
    const char* what;
    std::vector<std::uint8_t> item;
    bool readable;
  };
  for (const Row& row : {Row{"offset 6 past the signature", join(join({0, 0, 0, 6}, signature), tiff), true},
                         Row{"offset 0, no signature", join({0, 0, 0, 0}, tiff), true},
                         Row{"offset 0 and a signature all the same", join(join({0, 0, 0, 0}, signature), tiff), true},
                         Row{"offset past the end", join({0, 0, 0, 9}, tiff), false},
                         Row{"offset far past the end", join({0xFF, 0xFF, 0xFF, 0xFF}, tiff), false},
                         Row{"shorter than its offset", {0, 0, 0}, false}}) {
    SCOPED_TRACE(row.what);
    bool readable = !row.readable;
    const std::vector<std::uint8_t> found = imaging::TiffOfExifItem(row.item, readable);
    EXPECT_EQ(readable, row.readable);
    EXPECT_EQ(found, row.readable ? tiff : std::vector<std::uint8_t>{});
  }
  EXPECT_EQ(imaging::TiffOfExifChunk(tiff), tiff);
  EXPECT_EQ(imaging::TiffOfExifChunk(join(signature, tiff)), tiff);
}

}  // namespace
}  // namespace picresize::testing
