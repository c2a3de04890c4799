// EXIF layouts that cameras write and a plain walk gets wrong: GPS IFDs in more than one
// place (twice in IFD0, from the Exif IFD, inside the maker note), GPS pointers to nothing,
// and maker notes whose IFDs, values and previews lie past their declared length, which must
// stay byte for byte when the thumbnail goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/decode/orientation.h"
#include "imaging/metadata/exif_rewrite.h"
#include "tests/imaging/tiff_writer.h"

namespace picresize::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using imaging::RewriteExif;

constexpr std::uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

bool HasRun(const Bytes& b, std::uint8_t v, std::size_t n) {
  return std::search_n(b.begin(), b.end(), n, v) != b.end();
}

// The tags of the IFD at `at`, read independently.
std::vector<std::uint16_t> Tags(const Bytes& b, std::size_t at) {
  const bool le = b[0] == 'I';
  const auto u16 = [&](std::size_t o) { return static_cast<std::uint16_t>(le ? b[o] | b[o + 1] << 8 : b[o] << 8 | b[o + 1]); };
  std::vector<std::uint16_t> tags;
  for (std::size_t i = 0; i < u16(at); ++i) tags.push_back(u16(at + 2 + 12 * i));
  return tags;
}
std::uint32_t U32(const Bytes& b, std::size_t o) {
  return b[0] == 'I' ? b[o] | b[o + 1] << 8 | b[o + 2] << 16 | std::uint32_t{b[o + 3]} << 24
                     : std::uint32_t{b[o]} << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3];
}
bool Same(const Bytes& a, const Bytes& b, std::size_t from, std::size_t to) {
  return a.size() >= to && b.size() >= to && std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
}
int Orientation(const Bytes& tiff) {
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  return imaging::ExifOrientation(app1.data(), app1.size());
}

// GPS IFDs everywhere a camera or an editor has put one: two pointers in IFD0, one in the
// Exif IFD to a GPS IFD that lies inside the maker note. The latitudes are runs of 'G'.
Bytes GpsEverywhere(bool little) {
  TiffWriter w(little, 800);
  w.Ifd(8, {{0x0112, kShort, 1, 6}, {0x8769, kLong, 1, 100}, {0x8825, kLong, 1, 600}, {0x8825, kLong, 1, 700}});
  w.Ifd(100, {{0xA002, kShort, 1, 4000}, {0x927C, kUndefined, 64, 300}, {0x8825, kLong, 1, 320}});
  w.Fill(300, 64, 0xA5);  // the maker note, opaque
  w.Ifd(320, {{0x0006, kRational, 1, 350}});
  w.Fill(350, 8, 'G');
  w.Ifd(600, {{0x0001, kAscii, 2, 'N'}, {0x0002, kRational, 3, 640}});
  w.Fill(640, 24, 'G');
  w.Ifd(700, {{0x0004, kRational, 3, 740}});
  w.Fill(740, 24, 'G');
  return w.b;
}

class ExifLayouts : public ::testing::TestWithParam<bool> {};

TEST_P(ExifLayouts, EveryGpsIfdGoesWhereverItLies) {
  const Bytes source = GpsEverywhere(GetParam());
  const auto kept = RewriteExif(source, {.width = 30, .height = 40, .keepLocation = true});
  ASSERT_TRUE(kept.ok()) << kept.failure().detail;
  EXPECT_TRUE(HasRun(kept.value(), 'G', 24));
  EXPECT_TRUE(HasRun(kept.value(), 'G', 8));

  const auto gone = RewriteExif(source, {.width = 30, .height = 40, .keepLocation = false});
  ASSERT_TRUE(gone.ok()) << gone.failure().detail;
  const Bytes& out = gone.value();
  EXPECT_FALSE(HasRun(out, 'G', 4));
  for (std::size_t ifd : {std::size_t{8}, std::size_t{100}}) {
    const auto tags = Tags(out, ifd);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 0x8825), 0) << ifd;
  }
  EXPECT_EQ(Orientation(out), 1);
  EXPECT_EQ(Tags(out, 100), (std::vector<std::uint16_t>{0xA002, 0x927C}));
  // The maker note is kept but for the GPS IFD inside it.
  for (std::size_t o = 300; o < 364; ++o) {
    const bool gps = (o >= 320 && o < 338) || (o >= 350 && o < 358);
    EXPECT_EQ(out[o], gps ? 0 : 0xA5) << o;
  }
}

// A GPS pointer to nothing takes nothing with it: the rest of the EXIF is kept.
TEST_P(ExifLayouts, AnEmptyOrDanglingGpsPointerJustGoes) {
  struct Case {
    const char* name;
    std::uint32_t gps;
    bool emptyIfd;
  };
  for (const Case& c : {Case{"pointer 0", 0, false}, Case{"past the block", 0x10000, false},
                        Case{"IFD of no entries", 200, true}}) {
    SCOPED_TRACE(c.name);
    TiffWriter w(GetParam(), 300);
    w.Ifd(8, {{0x010F, kAscii, 8, 100}, {0x0112, kShort, 1, 8}, {0x8825, kLong, 1, c.gps}});
    w.Bytes(100, std::string("Maker\0\0", 8));
    if (c.emptyIfd) w.Ifd(200, {});
    for (const bool location : {true, false}) {
      const auto out = RewriteExif(w.b, {.width = 3, .height = 4, .keepLocation = location});
      ASSERT_TRUE(out.ok()) << out.failure().detail;
      EXPECT_EQ(Orientation(out.value()), 1);
      EXPECT_TRUE(Same(out.value(), w.b, 100, 108));
      const auto tags = Tags(out.value(), 8);
      EXPECT_EQ(std::count(tags.begin(), tags.end(), 0x8825), location ? 1 : 0);
    }
  }
}

// A survey camera's comment that gives its position as text goes, in ASCII or UTF-16, with
// its bytes; a comment that names no position stays.
TEST_P(ExifLayouts, APositionWrittenAsTextGoes) {
  const std::string survey = std::string("ASCII\0\0\0", 8) + "Route: US131 .. Latitude: 43.68739354 .. Longitude: -85.48";
  std::string wide;
  for (const char c : std::string("GPS 43.68N")) wide += GetParam() ? std::string{c, '\0'} : std::string{'\0', c};
  TiffWriter w(GetParam(), 400);
  w.Ifd(8, {{0x010E, kAscii, 12, 100}, {0x8769, kLong, 1, 120}, {0x9C9C, kUndefined, static_cast<std::uint32_t>(wide.size()), 300}});
  w.Bytes(100, std::string("Holiday 03\0\0", 12));
  w.Ifd(120, {{0x9286, kUndefined, static_cast<std::uint32_t>(survey.size()), 200}});
  w.Bytes(200, survey);
  w.Bytes(300, wide);
  for (const bool location : {true, false}) {
    SCOPED_TRACE(location ? "all" : "no-location");
    const auto out = RewriteExif(w.b, {.width = 3, .height = 4, .keepLocation = location});
    ASSERT_TRUE(out.ok()) << out.failure().detail;
    const auto zero = Tags(out.value(), 8), exif = Tags(out.value(), 120);
    EXPECT_EQ(std::count(exif.begin(), exif.end(), 0x9286), location ? 1 : 0);
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0x9C9C), location ? 1 : 0);
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0x010E), 1);  // gives no position
    const std::string bytes(out.value().begin(), out.value().end());
    EXPECT_EQ(bytes.find("43.68739354") != std::string::npos, location);
  }
}

// A GPS IFD whose values are bytes that IFD0 keeps cannot be zeroed: no EXIF, rather than
// a location left in it.
TEST_P(ExifLayouts, ALocationSharingKeptBytesRefusesTheBlock) {
  TiffWriter w(GetParam(), 300);
  w.Ifd(8, {{0x010F, kAscii, 24, 100}, {0x8825, kLong, 1, 200}});
  w.Fill(100, 24, 'G');
  w.Ifd(200, {{0x0002, kRational, 3, 100}});
  EXPECT_TRUE(RewriteExif(w.b, {.width = 1, .height = 1, .keepLocation = true}).ok());
  EXPECT_FALSE(RewriteExif(w.b, {.width = 1, .height = 1, .keepLocation = false}).ok());
}

// A Nikon maker note with a TIFF header of its own: its IFD, its preview IFD (0x0011) and
// preview, its scan IFD (0x0E10) and a value (0x0E22) lie past the 40 bytes it declares,
// between the Exif IFD and the thumbnail. All of them stay byte for byte; the thumbnail goes
// and the block is cut where it began.
TEST_P(ExifLayouts, AMakerNoteKeepsAllItReachesPastItsLength) {
  TiffWriter w(GetParam(), 1900);
  w.Ifd(8, {{0x8769, kLong, 1, 40}}, 1500);
  w.Ifd(40, {{0xA002, kShort, 1, 4000}, {0x927C, kUndefined, 40, 200}});
  w.Bytes(200, std::string("Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08", 18));
  TiffWriter note(false, 1900 - 210);  // the note's own structure, offsets from its header
  note.Ifd(8, {{0x0011, kLong, 1, 700 - 210}, {0x0E10, kLong, 1, 800 - 210}, {0x0E22, kShort, 4, 900 - 210}});
  note.Ifd(700 - 210, {{0x0201, kLong, 1, 1000 - 210}, {0x0202, kLong, 1, 200}});
  note.Ifd(800 - 210, {{0x0001, kLong, 1, 7}});
  note.Fill(900 - 210, 8, 0x0C);
  note.Fill(1000 - 210, 200, 'P');
  std::copy(note.b.begin() + 8, note.b.begin() + (1200 - 210), w.b.begin() + 218);
  w.Ifd(1500, {{0x0201, kLong, 1, 1600}, {0x0202, kLong, 1, 300}});
  w.Fill(1600, 300, 'T');

  const auto out = RewriteExif(w.b, {.width = 3, .height = 4, .keepLocation = true});
  ASSERT_TRUE(out.ok()) << out.failure().detail;
  EXPECT_TRUE(Same(out.value(), w.b, 200, 1200)) << "what the maker note reaches changed";
  EXPECT_EQ(U32(out.value(), 8 + 2 + 12), 0u);  // no IFD1
  EXPECT_FALSE(HasRun(out.value(), 'T', 4));
  EXPECT_EQ(out.value().size(), 1500u);  // where IFD1 began: what lies before it may be reached
}

// A maker note of a layout not known may reach anything: the bytes after the thumbnail
// stay (the thumbnail is zeroed), and a thumbnail that such a note points at stays too.
TEST_P(ExifLayouts, AMakerNoteOfUnknownLayoutKeepsWhatMayBeItsOwn) {
  for (const bool pointsAtThumbnail : {false, true}) {
    SCOPED_TRACE(pointsAtThumbnail ? "points at the thumbnail" : "does not");
    TiffWriter w(GetParam(), 900);
    w.Ifd(8, {{0x8769, kLong, 1, 40}}, 400);
    w.Ifd(40, {{0x927C, kUndefined, 40, 200}});
    w.Fill(200, 40, 0xEE);  // no IFD
    if (pointsAtThumbnail) w.Put32(220, 600);
    w.Ifd(400, {{0x0201, kLong, 1, 600}, {0x0202, kLong, 1, 200}});
    w.Fill(600, 200, 'T');
    w.Fill(800, 100, 'K');  // the note's data, or not: no one can tell
    const auto out = RewriteExif(w.b, {.width = 3, .height = 4, .keepLocation = false});
    ASSERT_TRUE(out.ok()) << out.failure().detail;
    EXPECT_EQ(U32(out.value(), 8 + 2 + 12), 0u);
    EXPECT_TRUE(Same(out.value(), w.b, 200, 240));
    EXPECT_TRUE(Same(out.value(), w.b, 800, 900));
    EXPECT_EQ(HasRun(out.value(), 'T', 200), pointsAtThumbnail);
  }
}

// IPTC (0x83BB, as LONGs) and XMP (0x02BC) inside IFD0, as some cameras and editors write
// them: rewritten where they stand, shorter, their counts with them.
TEST_P(ExifLayouts, IptcAndXmpInsideIfd0LoseTheirPlaces) {
  const std::string iptc = std::string("\x1C\x02\x5A\0\x0A" "Mainz-City\x1C\x02\x78\0\x09" "A caption", 29) + std::string(3, '\0');
  const std::string xmp = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/")"
                          R"( photoshop:City="Xmp-City" photoshop:Headline="Bay"/>)";
  TiffWriter w(GetParam(), 400);
  w.Ifd(8, {{0x02BC, kByte, static_cast<std::uint32_t>(xmp.size()), 100},
            {0x83BB, kLong, static_cast<std::uint32_t>(iptc.size() / 4), 300}});
  w.Bytes(100, xmp);
  w.Bytes(300, iptc);
  const auto kept = RewriteExif(w.b, {.width = 1, .height = 1, .keepLocation = true});
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value(), w.b);  // nothing to change there

  const auto out = RewriteExif(w.b, {.width = 1, .height = 1, .keepLocation = false});
  ASSERT_TRUE(out.ok()) << out.failure().detail;
  const Bytes& b = out.value();
  const std::string text(b.begin(), b.end());
  EXPECT_EQ(text.find("City"), std::string::npos);
  EXPECT_NE(text.find("A caption"), std::string::npos);
  EXPECT_NE(text.find(R"(photoshop:Headline="Bay")"), std::string::npos);
  // The counts say what is left: the XMP's bytes, the IPTC's LONGs.
  EXPECT_EQ(U32(b, 8 + 2 + 4), xmp.size() - std::string(R"( photoshop:City="Xmp-City")").size());
  EXPECT_EQ(U32(b, 8 + 2 + 12 + 4), (iptc.size() - 15 + 3) / 4);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifLayouts, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Intel" : "Motorola"; });

}  // namespace
}  // namespace picresize::testing
