// The GIF block walker: the screen and the blocks it tells, where a cut file ends, and each
// way a walk ends.
#include "imaging/format/gif/gif_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picresize::testing {
namespace {

using imaging::SpanSource;
using imaging::gif::BlocksEnd;
using imaging::gif::GifBlocks;
using Bytes = std::vector<std::uint8_t>;

// GIF89a, a 5 × 4 screen with a 4-entry global table; a graphic control extension; a
// comment in two sub-blocks; a 3 × 2 image at (2, 1) with an 8-entry local table and data in
// two sub-blocks; a second image; the trailer.
struct Layout {
  Bytes file;
  std::size_t gce, comment, image, imageData, second, trailer;
};

Layout Sample() {
  Layout l;
  Bytes& b = l.file;
  b = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 4, 0, 0x81, 2, 0};
  b.insert(b.end(), 12, 0x40);  // global table
  l.gce = b.size();
  b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, 3, 0});
  l.comment = b.size();
  b.insert(b.end(), {0x21, 0xFE, 2, 'h', 'i', 1, '!', 0});
  l.image = b.size();
  b.insert(b.end(), {0x2C, 2, 0, 1, 0, 3, 0, 2, 0, 0x82});
  b.insert(b.end(), 24, 0x50);  // local table
  b.push_back(2);               // LZW code size
  l.imageData = b.size();
  b.insert(b.end(), {3, 0x11, 0x22, 0x33, 2, 0x44, 0x55, 0});
  l.second = b.size();
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0x44, 0});
  l.trailer = b.size();
  b.push_back(0x3B);
  return l;
}

std::string Introducers(GifBlocks& walk) {
  std::string out;
  while (const auto block = walk.Next()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", block->introducer);
    out += hex;
  }
  return out;
}

TEST(GifBlocks, TellsTheScreenAndEveryBlockToTheTrailer) {
  const Layout l = Sample();
  SpanSource bytes(l.file);
  GifBlocks walk(bytes);
  const auto screen = walk.ReadScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 5u);
  EXPECT_EQ(screen->height, 4u);
  EXPECT_EQ(screen->background, 2u);

  const auto gce = walk.Next();
  ASSERT_TRUE(gce);
  EXPECT_EQ(gce->at, l.gce);
  EXPECT_EQ(gce->label, imaging::gif::kGraphicControl);
  EXPECT_EQ(gce->end, l.comment);
  const auto comment = walk.Next();
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->end, l.image);
  const auto image = walk.Next();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->at, l.image);
  EXPECT_EQ(image->left, 2u);
  EXPECT_EQ(image->top, 1u);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->dataAt, l.imageData);
  const auto second = walk.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->at, l.second);
  const auto trailer = walk.Next();
  ASSERT_TRUE(trailer);
  EXPECT_EQ(trailer->at, l.trailer);
  EXPECT_EQ(trailer->end, l.file.size());
  EXPECT_FALSE(walk.Next());
  EXPECT_EQ(walk.end(), BlocksEnd::kAtTrailer);
}

TEST(GifBlocks, AFileCutAnywhereEndsCutAndSaysWhereInTheFirstImagesData) {
  const Layout l = Sample();
  for (std::size_t cut = 0; cut < l.file.size(); ++cut) {
    SpanSource bytes(l.file.data(), cut);
    GifBlocks walk(bytes);
    if (walk.ReadScreen()) {
      while (const auto block = walk.Next()) EXPECT_LE(block->end, cut) << "cut at " << cut;
    }
    ASSERT_EQ(walk.end(), BlocksEnd::kCut) << "cut at " << cut;
    const bool inFirstData = cut >= l.imageData && cut < l.second;
    EXPECT_EQ(walk.cut().inData && walk.cut().blockAt == l.image, inFirstData) << "cut at " << cut;
    if (!inFirstData) continue;
    // The length byte whose sub-block runs past the cut, or the cut itself at a length byte.
    const std::size_t second = l.imageData + 4;
    const std::size_t want = cut == l.imageData || cut == second || cut == second + 3 ? cut
                             : cut < second                                           ? l.imageData
                                                                                      : second;
    EXPECT_EQ(walk.cut().subBlockAt, want) << "cut at " << cut;
  }
}

struct Ending {
  const char* what;
  Bytes file;
  std::string introducers;
  BlocksEnd end;
};

TEST(GifBlocks, EndsOnWhatIsNoBlockOrNoGif) {
  const Layout l = Sample();
  Bytes unknown = l.file;
  unknown[l.second] = 0x00;
  Bytes notGif = l.file;
  notGif[4] = '8';
  Bytes hugeTable = l.file;
  hugeTable[l.image + 9] = 0x87;  // a local table of 256 entries, past the end
  const std::vector<Ending> cases = {
      {"whole", l.file, "21 21 2C 2C 3B ", BlocksEnd::kAtTrailer},
      {"a byte that is no block", unknown, "21 21 2C ", BlocksEnd::kUnknownBlock},
      {"GIF88a", notGif, "", BlocksEnd::kNotGif},
      {"a local table past the end", hugeTable, "21 21 ", BlocksEnd::kCut},
  };
  for (const Ending& c : cases) {
    SpanSource bytes(c.file);
    GifBlocks walk(bytes);
    walk.ReadScreen();
    EXPECT_EQ(Introducers(walk), c.introducers) << c.what;
    EXPECT_EQ(walk.end(), c.end) << c.what;
  }
}

}  // namespace
}  // namespace picresize::testing
