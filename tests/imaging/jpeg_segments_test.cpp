// The JPEG segment walker: the segments it tells, each way a walk ends, and that a head cut
// anywhere before the first scan is never taken for a settled one.
#include "imaging/format/jpeg/jpeg_segments.h"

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
