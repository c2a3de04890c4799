// The PNG chunk walker: IHDR and the chunks of a saved file, a file cut anywhere, and what it
// refuses; the header size reads the same IHDR.
#include "imaging/format/png/png_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/decode/header_size.h"
#include "imaging/encode/encoders.h"

namespace picresize::testing {
namespace {

using imaging::SpanSource;
using imaging::png::ChunksEnd;
using imaging::png::PngChunks;
using Bytes = std::vector<std::uint8_t>;

Bytes Saved() {
  imaging::Picture p;
  p.width = 7;
  p.height = 3;
  p.channels = 3;
  p.pixels.assign(7 * 3 * 3, 0x30);
  return imaging::EncodePng(p).value();
}

std::string Types(PngChunks& walk) {
  std::string out;
  while (const auto c = walk.Next()) out += std::string(c->type.data(), 4) + " ";
  return out;
}

TEST(PngChunks, ReadsIhdrAndWalksToIend) {
  const Bytes file = Saved();
  SpanSource bytes(file);
  PngChunks walk(bytes);
  const auto ihdr = walk.ReadIhdr();
  ASSERT_TRUE(ihdr);
  EXPECT_EQ(ihdr->width, 7u);
  EXPECT_EQ(ihdr->height, 3u);
  EXPECT_EQ(ihdr->depth, 8);
  EXPECT_EQ(ihdr->colourType, 2);
  const std::string types = Types(walk);
  EXPECT_NE(types.find("IDAT "), std::string::npos) << types;
  EXPECT_EQ(types.substr(types.size() - 5), "IEND ") << types;
  EXPECT_EQ(walk.end(), ChunksEnd::kIend);

  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    SpanSource part(file.data(), cut);
    PngChunks w(part);
    if (w.ReadIhdr()) Types(w);
    EXPECT_EQ(w.end(), ChunksEnd::kCut) << "cut at " << cut;
    // The header size is complete once IHDR is whole, and never before.
    EXPECT_EQ(imaging::ReadHeaderSize(file.data(), cut, imaging::PictureKind::kPng).complete, cut >= 33)
        << "cut at " << cut;
  }
}

struct Refused {
  const char* what;
  std::function<void(Bytes&)> change;
  ChunksEnd end;
};

TEST(PngChunks, RefusesWhatIsNoChunk) {
  const std::vector<Refused> cases = {
      {"a signature byte changed", [](Bytes& b) { b[1] = 'p'; }, ChunksEnd::kNotPng},
      {"IHDR of 12 bytes", [](Bytes& b) { b[11] = 12; }, ChunksEnd::kNotPng},
      {"another chunk first", [](Bytes& b) { b[12] = 'i', b[13] = 'H'; }, ChunksEnd::kNotPng},
      {"a length past 2^31 - 1", [](Bytes& b) { b[33] = 0x80; }, ChunksEnd::kBadChunk},
      {"a type with a digit", [](Bytes& b) { b[37 + 3] = '4'; }, ChunksEnd::kBadChunk},
  };
  for (const Refused& c : cases) {
    Bytes file = Saved();
    c.change(file);
    SpanSource bytes(file);
    PngChunks walk(bytes);
    if (walk.ReadIhdr()) Types(walk);
    EXPECT_EQ(walk.end(), c.end) << c.what;
    // What has no IHDR first has no size, told as soon as that is known.
    if (c.end == ChunksEnd::kNotPng) {
      const imaging::HeaderSize size = imaging::ReadHeaderSize(file.data(), file.size(), imaging::PictureKind::kPng);
      EXPECT_TRUE(size.complete) << c.what;
      EXPECT_EQ(size.width, 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace picresize::testing
