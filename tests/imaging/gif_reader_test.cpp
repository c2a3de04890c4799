// The GIF reader against what the toolkit's reader showed before it: the first frame on its
// logical screen, with the background, transparency, colour tables and interlacing of each
// case; a file cut at every length; and the frames after the first never decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/format/gif/gif_reader.h"
#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"
#include "toolkit_reference.h"

namespace picresize::testing {
namespace {

using Colour = std::vector<std::uint8_t>;  // R, G, B

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<int> pixels;        // row by row, as shown
  std::vector<Colour> local;      // a table of its own, when not empty
  int transparent = -1;           // -1: no graphic control extension, -2: one without transparency
  bool interlaced = false;
  int codeSize = 0;               // 0: 8, or 2 for small tables
};

void PutLe16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A colour table of 2^(bits + 1) entries, the colours first, black after.
void PutTable(Bytes& out, const std::vector<Colour>& colours, int bits) {
  for (int i = 0; i < (2 << bits); ++i) {
    const Colour c = i < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(i)] : Colour{0, 0, 0};
    out.insert(out.end(), c.begin(), c.end());
  }
}

int TableBits(std::size_t colours) {
  int bits = 0;
  while ((std::size_t{2} << bits) < colours) ++bits;
  return bits;
}

// LZW data that never grows its code width: a clear code before the table would.
Bytes Lzw(const std::vector<int>& indices, int codeSize) {
  const int clear = 1 << codeSize, width = codeSize + 1;
  std::vector<int> codes{clear};
  int sinceClear = 0;
  for (int v : indices) {
    if (sinceClear == (1 << codeSize) - 2) {
      codes.push_back(clear);
      sinceClear = 0;
    }
    codes.push_back(v);
    ++sinceClear;
  }
  codes.push_back(clear + 1);
  Bytes packed;
  unsigned bits = 0;
  int count = 0;
  for (int c : codes) {
    bits |= static_cast<unsigned>(c) << count;
    count += width;
    while (count >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) packed.push_back(static_cast<std::uint8_t>(bits));
  Bytes out{static_cast<std::uint8_t>(codeSize)};
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i), packed.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<Colour>& global, int background,
              const std::vector<GifFrame>& frames) {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, screenWidth);
  PutLe16(out, screenHeight);
  const int bits = TableBits(global.size());
  out.push_back(static_cast<std::uint8_t>(global.empty() ? 0 : 0x80 | bits));
  out.push_back(static_cast<std::uint8_t>(background));
  out.push_back(0);
  if (!global.empty()) PutTable(out, global, bits);
  for (const GifFrame& f : frames) {
    if (f.transparent != -1) {
      const bool flag = f.transparent >= 0;
      out.insert(out.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(flag ? 1 : 0), 0, 0,
                             static_cast<std::uint8_t>(flag ? f.transparent : 0), 0});
    }
    out.push_back(0x2C);
    PutLe16(out, f.left);
    PutLe16(out, f.top);
    PutLe16(out, f.width);
    PutLe16(out, f.height);
    const int localBits = TableBits(f.local.size());
    out.push_back(static_cast<std::uint8_t>((f.local.empty() ? 0 : 0x80 | localBits) | (f.interlaced ? 0x40 : 0)));
    if (!f.local.empty()) PutTable(out, f.local, localBits);
    std::vector<int> stored = f.pixels;
    if (f.interlaced) {
      stored.clear();
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < f.height; y += step) {
          stored.insert(stored.end(), f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
        }
      }
    }
    const Bytes data = Lzw(stored, f.codeSize == 0 ? 8 : f.codeSize);
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0x3B);
  return out;
}

const Colour R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, Y{255, 255, 0}, W{255, 255, 255};
const std::vector<Colour> kFour{R, G, B, Y};

std::vector<int> Pattern(int count, int colours) {
  std::vector<int> p;
  for (int i = 0; i < count; ++i) p.push_back((i * 7 + i / 5) % colours);
  return p;
}

struct GifCase {
  const char* name;
  Bytes file;
};
void PrintTo(const GifCase& c, std::ostream* os) { *os << c.name; }

class GifKinds : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifKinds, ShowTheFirstFrameAsTheToolkitDid) {
  const Bytes& file = GetParam().file;
  const Picture expected = ShownByTheToolkit(file, "gif");
  ASSERT_FALSE(expected.empty());
  const auto got = imaging::DecodeGif(file.data(), file.size());
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(got.value().width, expected.width);
  EXPECT_EQ(got.value().height, expected.height);
  EXPECT_EQ(MaxDiff(got.value(), expected), 0);
  EXPECT_TRUE(got.value().warning.none());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifKinds,
    ::testing::Values(
        GifCase{"whole_screen", MakeGif(40, 30, kFour, 0, {{0, 0, 40, 30, Pattern(1200, 4)}})},
        // The background outside a smaller frame; white instead with a transparent index.
        GifCase{"inset_on_background", MakeGif(6, 4, kFour, 1, {{2, 1, 2, 2, {0, 2, 2, 3}}})},
        GifCase{"inset_transparent", MakeGif(6, 4, kFour, 1, {{2, 1, 2, 2, {0, 2, 2, 3}, {}, 2}})},
        GifCase{"control_without_transparency", MakeGif(3, 1, kFour, 1, {{1, 0, 1, 1, {0}, {}, -2, false, 2}})},
        GifCase{"transparent_index_past_the_table", MakeGif(3, 1, kFour, 1, {{1, 0, 1, 1, {0}, {}, 200, false, 2}})},
        // Frames that reach past the screen are cut to it; a side of 0 takes the frame's.
        GifCase{"frame_past_the_screen", MakeGif(3, 2, kFour, 1, {{2, 1, 3, 3, Pattern(9, 4)}})},
        GifCase{"frame_outside_the_screen", MakeGif(3, 2, kFour, 1, {{5, 0, 2, 1, {0, 2}}})},
        GifCase{"screen_of_zero", MakeGif(0, 0, kFour, 1, {{1, 1, 2, 2, {0, 1, 2, 3}}})},
        GifCase{"screen_zero_wide", MakeGif(0, 3, kFour, 1, {{1, 0, 2, 1, {0, 2}}})},
        GifCase{"screen_zero_high", MakeGif(3, 0, kFour, 1, {{0, 1, 2, 1, {0, 2}}})},
        // Indices past the table show white, as does a background index past it.
        GifCase{"indices_past_the_table", MakeGif(8, 1, {R, G}, 7, {{0, 0, 4, 1, {0, 1, 2, 3}, {}, -1, false, 3}})},
        // A frame's own table, which its background is looked up in too.
        GifCase{"local_table", MakeGif(3, 1, kFour, 2, {{0, 0, 2, 1, {0, 1}, {Y, W}, -1, false, 2}})},
        GifCase{"interlaced", MakeGif(5, 37, kFour, 0, {{0, 0, 5, 37, Pattern(185, 4), {}, -1, true}})},
        GifCase{"interlaced_transparent", MakeGif(5, 11, kFour, 0, {{0, 0, 5, 11, Pattern(55, 4), {}, 3, true}})},
        // Data that ends with its end code before the frame is full: black, or white when
        // transparent, where it does not reach.
        GifCase{"data_ends_early", MakeGif(4, 4, kFour, 0, {{0, 0, 4, 4, std::vector<int>(8, 1), {}, -1, false, 2}})},
        GifCase{"data_ends_early_transparent",
                MakeGif(4, 2, kFour, 0, {{0, 0, 4, 2, std::vector<int>(3, 0), {}, 3, false, 2}})},
        GifCase{"two_frames", MakeGif(2, 2, kFour, 0, {{0, 0, 2, 2, {0, 0, 0, 0}}, {0, 0, 2, 2, {1, 1, 1, 1}}})}),
    [](const auto& test) { return std::string(test.param.name); });

// Every cut length inside the frame's data: a warning allowed, the frame shows as far as the
// toolkit's reader showed it; otherwise the load fails as a bad file.
TEST(GifCutShort, ShowsAsFarAsItsDataGoesOrFails) {
  const Bytes whole = MakeGif(23, 19, kFour, 1, {{0, 0, 23, 19, Pattern(23 * 19, 4)}});
  // The header, the table of four and the frame's descriptor come first.
  const std::size_t dataStart = 13 + 12 + 10 + 1;
  imaging::LoadOptions lenient;
  lenient.failOnWarning = false;
  int compared = 0;
  // Only the trailer missing is no cut: the frame is whole.
  for (std::size_t cut = dataStart + 1; cut + 1 < whole.size(); ++cut) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto strict = imaging::DecodeGif(part.data(), part.size());
    ASSERT_FALSE(strict.ok()) << "cut at " << cut;
    EXPECT_EQ(strict.failure().number, failure_number::kBadFileFormat) << cut;
    const auto shown = imaging::DecodeGif(part.data(), part.size(), lenient);
    ASSERT_TRUE(shown.ok()) << cut << ": " << shown.failure().Text(picresize::Language::kChinese);
    EXPECT_FALSE(shown.value().warning.none()) << cut;
    const Picture expected = ShownByTheToolkit(part, "gif");
    if (expected.empty()) continue;
    ++compared;
    EXPECT_EQ(MaxDiff(shown.value(), expected), 0) << "cut at " << cut << " of " << whole.size();
  }
  EXPECT_GT(compared, 100);
}

// The reason names what is wrong: a file cut inside the frame's data ends early; data that
// the file holds whole, up to the trailer, but whose blocks end before its end code is bad
// data, not a cut file; a first frame of no pixels, however wide the screen, is no picture.
TEST(GifReasons, SayWhatIsWrong) {
  const Bytes whole = MakeGif(23, 19, kFour, 1, {{0, 0, 23, 19, Pattern(23 * 19, 4)}});
  const std::size_t firstBlock = 13 + 12 + 10 + 1;  // header, table of four, descriptor, code size
  const std::size_t kept = whole[firstBlock] / 2;
  Bytes shortBlocks(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(firstBlock));
  shortBlocks.push_back(static_cast<std::uint8_t>(kept));
  shortBlocks.insert(shortBlocks.end(), whole.begin() + static_cast<std::ptrdiff_t>(firstBlock + 1),
                     whole.begin() + static_cast<std::ptrdiff_t>(firstBlock + 1 + kept));
  shortBlocks.insert(shortBlocks.end(), {0x00, 0x3B});
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(firstBlock + 1 + kept));
  const struct {
    const char* name;
    Bytes file;
    FailureKind kind;
    bool shown;  // kept with the warning when warnings are allowed
  } cases[] = {
      {"cut in the frame's data", cut, FailureKind::kEndsEarly, true},
      {"blocks end before the end code, trailer there", shortBlocks, FailureKind::kBadData, true},
      {"frame of zero width", MakeGif(4, 4, kFour, 1, {{0, 0, 0, 4, {}}}), FailureKind::kNoImageIn, false},
      {"screen and frame of zero width", MakeGif(0, 4, kFour, 1, {{0, 0, 0, 4, {}}}), FailureKind::kNoImageIn, false},
  };
  imaging::LoadOptions lenient;
  lenient.failOnWarning = false;
  for (const auto& c : cases) {
    const auto strict = imaging::DecodeGif(c.file.data(), c.file.size());
    ASSERT_FALSE(strict.ok()) << c.name;
    EXPECT_EQ(strict.failure().kind, c.kind) << c.name << ": " << strict.failure().Text(picresize::Language::kChinese);
    const auto shown = imaging::DecodeGif(c.file.data(), c.file.size(), lenient);
    ASSERT_EQ(shown.ok(), c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(shown.value().warning.kind, c.kind) << c.name;
    }
  }
}

// Only the first frame is decoded: a second one whose data is damaged changes nothing.
TEST(GifFrames, LaterFramesAreNeverDecoded) {
  Bytes file = MakeGif(4, 4, kFour, 0, {{0, 0, 4, 4, Pattern(16, 4)}, {0, 0, 4, 4, Pattern(16, 4)}});
  const auto first = imaging::DecodeGif(file.data(), file.size());
  ASSERT_TRUE(first.ok());
  file.resize(file.size() - 6);  // the second frame's data cut short, no trailer
  const auto again = imaging::DecodeGif(file.data(), file.size());
  ASSERT_TRUE(again.ok()) << again.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(again.value().pixels, first.value().pixels);
}

}  // namespace
}  // namespace picresize::testing
