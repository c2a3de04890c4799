// The JPEG segment walker: the segments it tells, each way a walk ends, and that a head cut
// anywhere before the first scan is never taken for a settled one.
#include "imaging/format/jpeg/jpeg_segments.h"
#include "imaging/format/jpeg/jpeg_scans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picresize::testing {
namespace {

using imaging::SpanSource;
using imaging::jpeg::JpegSegments;
using imaging::jpeg::SegmentsEnd;
using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kSoi = {0xFF, 0xD8};

// A segment of `payload` bytes 0x11.
Bytes Seg(std::uint8_t marker, std::size_t payload) {
  Bytes s = {0xFF, marker, static_cast<std::uint8_t>((payload + 2) >> 8), static_cast<std::uint8_t>(payload + 2)};
  s.insert(s.end(), payload, 0x11);
  return s;
}

// The markers the walk tells, and how it ends.
std::pair<std::string, SegmentsEnd> Walk(const Bytes& file) {
  SpanSource bytes(file);
  JpegSegments walk(bytes);
  std::string markers;
  while (const auto s = walk.Next()) {
    EXPECT_LE(s->end(), file.size());
    EXPECT_EQ(s->payloadAt, s->at + 4);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", s->marker);
    markers += hex;
  }
  return {markers, walk.end()};
}

struct Case {
  const char* what;
  Bytes file;
  std::string markers;
  SegmentsEnd end;
};

TEST(JpegSegments, TellsTheSegmentsAndHowTheWalkEnds) {
  const Bytes header = kSoi + Seg(0xE1, 20) + Seg(0xDB, 67) + Seg(0xC0, 15);
  const std::vector<Case> cases = {
      {"to the first scan", header + Seg(0xDA, 10) + Bytes{0x12, 0xFF, 0xD9}, "E1 DB C0 DA ", SegmentsEnd::kScan},
      {"fill bytes and RST between segments", kSoi + Bytes{0xFF, 0xFF, 0xFF} + Seg(0xE0, 3) + Bytes{0xFF, 0xD3} +
           Bytes{0xFF, 0x01} + Seg(0xDA, 4), "E0 DA ", SegmentsEnd::kScan},
      {"an empty payload", kSoi + Seg(0xFE, 0) + Seg(0xDA, 4), "FE DA ", SegmentsEnd::kScan},
      {"EOI before any scan", header + Bytes{0xFF, 0xD9}, "E1 DB C0 ", SegmentsEnd::kEndOfImage},
      {"a second SOI", header + kSoi + Seg(0xDA, 4), "E1 DB C0 ", SegmentsEnd::kSecondSoi},
      {"no marker where one belongs", header + Bytes{0x00, 0xD9}, "E1 DB C0 ", SegmentsEnd::kNotMarker},
      {"a length of 1", header + Bytes{0xFF, 0xE2, 0x00, 0x01, 0, 0, 0}, "E1 DB C0 ", SegmentsEnd::kBadLength},
      {"a length past the end", header + Bytes{0xFF, 0xE2, 0xFF, 0xFF, 0, 0}, "E1 DB C0 ", SegmentsEnd::kCut},
      {"no SOI", Bytes{0xFF, 0xD9} + Seg(0xDA, 4), "", SegmentsEnd::kNotJpeg},
      {"one byte", Bytes{0xFF}, "", SegmentsEnd::kCut},
  };
  for (const Case& c : cases) {
    const auto [markers, end] = Walk(c.file);
    EXPECT_EQ(markers, c.markers) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

TEST(JpegSegments, AHeadCutBeforeTheEndOfTheScanHeaderIsNeverSettled) {
  const Bytes file = kSoi + Bytes{0xFF} + Seg(0xE1, 300) + Bytes{0xFF, 0xD0} + Seg(0xC2, 15) + Seg(0xDA, 10);
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    SpanSource bytes(file.data(), cut);
    JpegSegments walk(bytes);
    EXPECT_EQ(walk.Finish(), SegmentsEnd::kCut) << "cut at " << cut;
    EXPECT_FALSE(walk.settled());
  }
  SpanSource bytes(file);
  JpegSegments walk(bytes);
  EXPECT_EQ(walk.Finish(), SegmentsEnd::kScan);
  EXPECT_TRUE(walk.settled());
}

TEST(JpegSegments, FindsTheFirstExifPayloadOnly) {
  Bytes xmp = Seg(0xE1, 40);
  const std::string xmpSig(imaging::jpeg::kXmpSignature);
  std::copy(xmpSig.begin(), xmpSig.end(), xmp.begin() + 4);
  Bytes exif = Seg(0xE1, 30);
  std::copy_n("Exif\0\0MM", 8, exif.begin() + 4);
  Bytes second = Seg(0xE1, 12);
  std::copy_n("Exif\0\0II", 8, second.begin() + 4);
  const Bytes file = kSoi + xmp + exif + second + Seg(0xDA, 4);
  const auto found = imaging::jpeg::FirstExifPayload(file);
  ASSERT_EQ(found.size(), 30u);
  EXPECT_EQ(found.data(), file.data() + 2 + xmp.size() + 4);
  EXPECT_TRUE(imaging::jpeg::FirstExifPayload(kSoi + xmp + Seg(0xDA, 4)).empty());
}

}  // namespace
}  // namespace picresize::testing

namespace picresize::testing {
namespace {

// A scan header of one component, band 1–63, then `data`.
Bytes ScanWith(const Bytes& data) {
  return Bytes{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00} + data;
}

// Past each scan's entropy-coded data: stuffed 0xFF and restart markers stay inside it, a
// marker ends it, wherever the walk's reads fall (a restart marker and the scan's end across
// the 64 KiB the walk reads at once), and a file cut in a scan or before EOI is not regular.
TEST(JpegScans, AreWalkedPastTheirDataToTheEndOfTheFile) {
  Bytes data(65535, 0x12);  // the 0xFF of RST0 ends the walk's first read
  data.insert(data.end(), {0xFF, 0xD0, 0x34, 0xFF, 0x00, 0x56});
  Bytes second(65536, 0x12);
  second.insert(second.end(), {0xFF, 0xD0, 0x12, 0xFF, 0xD1, 0xFF, 0xFF});  // fill before the marker
  const Bytes file = kSoi + ScanWith(data) + Seg(0xC4, 3) + ScanWith(second) + Bytes{0xFF, 0xD9};
  const auto script = imaging::jpeg::WalkJpegScans(file, 10);
  ASSERT_TRUE(script.regular);
  ASSERT_EQ(script.scans.size(), 2u);
  EXPECT_EQ(script.scans[0].at, 2u);
  EXPECT_EQ(script.scans[0].end, 2 + 10 + data.size());
  EXPECT_EQ(script.scans[0].restarts, 1u);
  EXPECT_EQ(script.scans[1].at, script.scans[0].end + 7);
  EXPECT_EQ(script.scans[1].restarts, 2u);
  EXPECT_EQ(script.scans[1].ss, 1);
  EXPECT_EQ(script.scans[1].se, 63);
  EXPECT_EQ(script.scans[1].end, file.size() - 4);
  EXPECT_FALSE(imaging::jpeg::WalkJpegScans(file, 1).regular);  // more scans than allowed
  const Bytes outOfOrder = kSoi + ScanWith({0x12, 0xFF, 0xD1, 0x12}) + Bytes{0xFF, 0xD9};
  EXPECT_FALSE(imaging::jpeg::WalkJpegScans(outOfOrder, 10).regular);
  for (const std::size_t cut : {file.size() - 1, file.size() - 2, script.scans[1].at + 5, std::size_t{70000}}) {
    EXPECT_FALSE(imaging::jpeg::WalkJpegScans(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)), 10).regular)
        << cut;
  }
}

}  // namespace
}  // namespace picresize::testing
