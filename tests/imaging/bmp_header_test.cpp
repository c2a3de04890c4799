// The BMP header reader: the fields of each kind of header, the failure of each header the
// reader does not take, and the whole-output check and the reader agreeing on them.
#include "imaging/format/bmp/bmp_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/encode/encoders.h"
#include "imaging/encode/whole_picture.h"
#include "imaging/format/bmp/bmp_reader.h"
#include "platform/failure.h"

namespace picresize::testing {
namespace {

using imaging::SpanSource;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// What the batch writes: 24 bits, a 40-byte header, bottom-up, 5 × 3.
Bytes Saved() {
  imaging::Picture p;
  p.width = 5;
  p.height = 3;
  p.channels = 3;
  p.pixels.assign(5 * 3 * 3, 0x80);
  return imaging::EncodeBmp(p).value();
}

Result<imaging::bmp::Header> Read(const Bytes& b) {
  SpanSource bytes(b);
  return imaging::bmp::ReadHeader(bytes);
}

TEST(BmpHeader, ReadsEachKindOfHeader) {
  const Bytes saved = Saved();
  const auto h = Read(saved);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h.value().width, 5);
  EXPECT_EQ(h.value().height, 3);
  EXPECT_FALSE(h.value().topDown);
  EXPECT_EQ(h.value().bits, 24);
  EXPECT_EQ(h.value().pixelsAt, 54u);
  EXPECT_EQ(h.value().fileSize, saved.size());

  // Top-down, 8 bits with 2 palette entries after the header, the offset inside the palette.
  Bytes paletted = saved;
  Put32(paletted, 22, static_cast<std::uint32_t>(-3));
  Put16(paletted, 28, 8);
  Put32(paletted, 46, 2);
  Put32(paletted, 10, 56);
  const auto p = Read(paletted);
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p.value().topDown);
  EXPECT_EQ(p.value().height, 3);
  EXPECT_EQ(p.value().paletteAt, 54u);
  EXPECT_EQ(p.value().paletteCount, 2u);
  EXPECT_EQ(p.value().pixelsAt, 62u);  // after the palette, not inside it

  // 16 bits with BI_BITFIELDS: the masks follow a 40-byte header.
  Bytes fields = saved;
  Put16(fields, 28, 16);
  Put32(fields, 30, 3);
  Put32(fields, 54, 0xF800);
  Put32(fields, 58, 0x07E0);
  Put32(fields, 62, 0x001F);
  const auto f = Read(fields);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value().red, 0xF800u);
  EXPECT_EQ(f.value().blue, 0x001Fu);
  EXPECT_EQ(f.value().pixelsAt, 66u);

  // The OS/2 core header: 16-bit sizes, 3-byte palette entries.
  Bytes core(14 + 12 + 6, 0);
  core[0] = 'B', core[1] = 'M';
  Put32(core, 14, 12);
  Put16(core, 18, 7);
  Put16(core, 20, 2);
  Put16(core, 22, 1);
  Put16(core, 24, 1);
  const auto c = Read(core);
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(c.value().core);
  EXPECT_EQ(c.value().width, 7);
  EXPECT_EQ(c.value().paletteEntryBytes, 3u);
  EXPECT_EQ(c.value().paletteCount, 2u);
}

struct Refused {
  const char* what;
  std::function<void(Bytes&)> change;
  FailureKind kind;
};

TEST(BmpHeader, RefusesWhatTheReaderCannotTakeAndTheWholeCheckAgrees) {
  const std::vector<Refused> cases = {
      {"an info header of 41 bytes", [](Bytes& b) { Put32(b, 14, 41); }, FailureKind::kUnsupportedFormat},
      {"two planes", [](Bytes& b) { Put16(b, 26, 2); }, FailureKind::kUnsupportedFormat},
      {"2 bits", [](Bytes& b) { Put16(b, 28, 2); }, FailureKind::kUnsupportedFormat},
      {"RLE8 at 24 bits", [](Bytes& b) { Put32(b, 30, 1); }, FailureKind::kUnsupportedFormat},
      {"width 0", [](Bytes& b) { Put32(b, 18, 0); }, FailureKind::kNoImageIn},
      {"height -2^31", [](Bytes& b) { Put32(b, 22, 0x80000000u); }, FailureKind::kNoImageIn},
      {"past the pixel limit", [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }, FailureKind::kOverPixelLimit},
      {"a palette of 256 past the end", [](Bytes& b) { Put16(b, 28, 8); }, FailureKind::kBadData},
      {"masks past the end", [](Bytes& b) { Put16(b, 28, 16), Put32(b, 30, 3), b.resize(60); }, FailureKind::kEndsEarly},
  };
  for (const Refused& c : cases) {
    Bytes file = Saved();
    c.change(file);
    const auto h = Read(file);
    ASSERT_FALSE(h.ok()) << c.what;
    EXPECT_EQ(h.failure().kind, c.kind) << c.what;
    // The reader fails too (on the claimed size first where that is past the limits).
    EXPECT_FALSE(imaging::DecodeBmp(file.data(), file.size()).ok()) << c.what;
    EXPECT_FALSE(imaging::WholePictureSize(file, ".bmp")) << c.what;
  }
}

TEST(BmpHeader, BytesCutInsideTheHeadersEndEarly) {
  const Bytes saved = Saved();
  for (std::size_t cut = 0; cut < 54; ++cut) {
    SpanSource bytes(saved.data(), cut);
    const auto h = imaging::bmp::ReadHeader(bytes);
    ASSERT_FALSE(h.ok()) << "cut at " << cut;
    EXPECT_EQ(h.failure().kind, FailureKind::kEndsEarly) << "cut at " << cut;
    EXPECT_EQ(imaging::bmp::ReadClaimedSize(bytes).has_value(), cut >= 26) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace picresize::testing
