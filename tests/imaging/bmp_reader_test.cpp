// The BMP reader against what the toolkit's reader showed before it, over a table of BMP
// variants: every bit depth, palettes short and full, bit-field masks (16 and 32 bits, with
// and without alpha), RLE8 and RLE4 with every escape, top-down rows, the OS/2 header; and
// files cut short at every length.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "imaging/format/bmp/bmp_reader.h"
#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"
#include "toolkit_reference.h"

namespace picresize::testing {
namespace {

void Put(Bytes& out, std::uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

struct BmpSpec {
  int width = 0, height = 0;  // a negative height: rows top-down
  int bits = 24;
  std::uint32_t compression = 0;
  int header = 40;
  std::vector<std::uint32_t> palette;     // 0xRRGGBB
  std::vector<std::uint32_t> masks;       // R, G, B (, A)
  Bytes pixels;                           // as stored
};

Bytes MakeBmp(const BmpSpec& s) {
  Bytes dib;
  if (s.header == 12) {
    Put(dib, 12, 4);
    Put(dib, static_cast<std::uint32_t>(s.width), 2);
    Put(dib, static_cast<std::uint32_t>(s.height), 2);
    Put(dib, 1, 2);
    Put(dib, static_cast<std::uint32_t>(s.bits), 2);
  } else {
    Put(dib, static_cast<std::uint32_t>(s.header), 4);
    Put(dib, static_cast<std::uint32_t>(s.width), 4);
    Put(dib, static_cast<std::uint32_t>(s.height), 4);
    Put(dib, 1, 2);
    Put(dib, static_cast<std::uint32_t>(s.bits), 2);
    Put(dib, s.compression, 4);
    Put(dib, static_cast<std::uint32_t>(s.pixels.size()), 4);
    Put(dib, 2835, 4);
    Put(dib, 2835, 4);
    Put(dib, static_cast<std::uint32_t>(s.palette.size()), 4);
    Put(dib, 0, 4);
    if (s.header > 40) {
      for (std::size_t i = 0; i < 4; ++i) Put(dib, i < s.masks.size() ? s.masks[i] : 0, 4);
      dib.resize(static_cast<std::size_t>(s.header), 0);
    } else {
      for (std::uint32_t m : s.masks) Put(dib, m, 4);
    }
  }
  Bytes pal;
  for (std::uint32_t c : s.palette) {
    pal.push_back(static_cast<std::uint8_t>(c));
    pal.push_back(static_cast<std::uint8_t>(c >> 8));
    pal.push_back(static_cast<std::uint8_t>(c >> 16));
    if (s.header != 12) pal.push_back(0);
  }
  Bytes out{'B', 'M'};
  const std::size_t offset = 14 + dib.size() + pal.size();
  Put(out, static_cast<std::uint32_t>(offset + s.pixels.size()), 4);
  Put(out, 0, 4);
  Put(out, static_cast<std::uint32_t>(offset), 4);
  out.insert(out.end(), dib.begin(), dib.end());
  out.insert(out.end(), pal.begin(), pal.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// Rows of `values` (one a pixel, the top row first) packed as a BMP stores them.
Bytes Rows(int width, int height, int bits, const std::vector<std::uint32_t>& values, bool topDown = false) {
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  Bytes out;
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    Bytes row;
    unsigned acc = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = values[static_cast<std::size_t>(y * width + x)];
      if (bits >= 8) {
        Put(row, v, bits / 8);
      } else {
        acc = acc << bits | v;
        filled += bits;
        if (filled == 8) {
          row.push_back(static_cast<std::uint8_t>(acc));
          acc = 0;
          filled = 0;
        }
      }
    }
    if (filled > 0) row.push_back(static_cast<std::uint8_t>(acc << (8 - filled)));
    row.resize(stride, 0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint32_t> Values(int count, std::uint32_t modulo, std::uint32_t seed = 7) {
  std::vector<std::uint32_t> v;
  std::uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    v.push_back((state >> 8) % modulo);
  }
  return v;
}

const std::vector<std::uint32_t> kPalette{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x0A141E, 0xC86432, 0x808080,
                                          0x123456, 0xFEDCBA, 0x00FFFF, 0x102030, 0x405060};

struct BmpCase {
  const char* name;
  Bytes file;
};
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

class BmpKinds : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpKinds, LoadAsTheToolkitShowedThem) {
  const Bytes& file = GetParam().file;
  const Picture expected = ShownByTheToolkit(file, "bmp");
  ASSERT_FALSE(expected.empty());
  const auto got = imaging::DecodeBmp(file.data(), file.size());
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(got.value().width, expected.width);
  EXPECT_EQ(got.value().height, expected.height);
  EXPECT_EQ(MaxDiff(got.value(), expected), 0);
}

constexpr int kW = 13, kH = 7;  // odd, so rows end inside a byte and are padded

INSTANTIATE_TEST_SUITE_P(
    Variants, BmpKinds,
    ::testing::Values(
        BmpCase{"bits1", MakeBmp({kW, kH, 1, 0, 40, {0x204060, 0xF0E0D0}, {}, Rows(kW, kH, 1, Values(kW * kH, 2))})},
        // One colour for two indices: the other shows white.
        BmpCase{"bits1_short_palette", MakeBmp({kW, kH, 1, 0, 40, {0x204060}, {}, Rows(kW, kH, 1, Values(kW * kH, 2))})},
        BmpCase{"bits4", MakeBmp({kW, kH, 4, 0, 40, {kPalette.begin(), kPalette.begin() + 12}, {}, Rows(kW, kH, 4, Values(kW * kH, 16))})},
        BmpCase{"bits8_past_palette", MakeBmp({kW, kH, 8, 0, 40, kPalette, {}, Rows(kW, kH, 8, Values(kW * kH, 20))})},
        BmpCase{"bits8_top_down", MakeBmp({kW, -kH, 8, 0, 40, kPalette, {}, Rows(kW, kH, 8, Values(kW * kH, 12), true)})},
        BmpCase{"bits24", MakeBmp({kW, kH, 24, 0, 40, {}, {}, Rows(kW, kH, 24, Values(kW * kH, 1u << 24))})},
        BmpCase{"bits24_top_down", MakeBmp({kW, -kH, 24, 0, 40, {}, {}, Rows(kW, kH, 24, Values(kW * kH, 1u << 24), true)})},
        BmpCase{"bits32_top_byte_ignored", MakeBmp({kW, kH, 32, 0, 40, {}, {}, Rows(kW, kH, 32, Values(kW * kH, 0xFFFFFFFF))})},
        BmpCase{"bits32_masks", MakeBmp({kW, kH, 32, 3, 40, {}, {0x0000FF00, 0x00FF0000, 0xFF000000}, Rows(kW, kH, 32, Values(kW * kH, 0xFFFFFFFF))})},
        BmpCase{"bits32_v4_alpha", MakeBmp({kW, kH, 32, 3, 108, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Rows(kW, kH, 32, Values(kW * kH, 0xFFFFFFFF))})},
        BmpCase{"bits32_v5_plain_with_alpha_mask", MakeBmp({kW, kH, 32, 0, 124, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Rows(kW, kH, 32, Values(kW * kH, 0xFFFFFFFF))})},
        BmpCase{"os2_bits24", MakeBmp({kW, kH, 24, 0, 12, {}, {}, Rows(kW, kH, 24, Values(kW * kH, 1u << 24))})},
        // RLE8: runs, an absolute run of odd length (padded) and of even length, ends of lines,
        // the end of the picture. Every pixel is written: the toolkit leaves the pixels that a
        // jump skips uninitialised, so jumps are checked on their own (BmpMended).
        BmpCase{"rle8", MakeBmp({6, 4, 8, 1, 40, kPalette, {},
                                 {3, 1, 0, 3, 2, 0, 4, 0, 0, 0, 2, 5, 0, 4, 6, 7, 1, 2, 0, 0, 6, 8, 0, 0,
                                  0, 4, 1, 2, 3, 4, 2, 9, 0, 1}})},
        BmpCase{"rle8_top_down", MakeBmp({4, -2, 8, 1, 40, kPalette, {}, {4, 3, 0, 0, 2, 6, 2, 7, 0, 1}})},
        BmpCase{"rle8_without_end_code", MakeBmp({4, 2, 8, 1, 40, kPalette, {}, {4, 1, 0, 0, 4, 2}})},
        BmpCase{"rle4", MakeBmp({8, 3, 4, 2, 40, {kPalette.begin(), kPalette.begin() + 12}, {},
                                 {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 8, 0xAB, 0, 0, 2, 0x77, 3, 0x9A, 3, 0x55, 0, 1}})}),
    [](const auto& test) { return std::string(test.param.name); });

// Where the toolkit's reader went wrong, ours does not: a run past the row's end stops there
// (the toolkit's ran on into the next row), the rest of a row that the end code cuts short
// stays black (the toolkit's showed the palette's first colour), channels of more than 8
// bits are scaled to 8 (the toolkit's showed black), and a 56-byte header is read.
TEST(BmpMended, WhereTheToolkitWentWrong) {
  const auto at = [](const Bytes& file, int x, int y) {
    const auto got = imaging::DecodeBmp(file.data(), file.size());
    EXPECT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
    return got.ok() ? PixelAt(got.value(), x, y) : 0xDEADBEEFu;
  };
  // Two rows: the bottom one a run of 9 on 6 pixels; the top one jumped to, its first pixel skipped.
  const Bytes longRun = MakeBmp({6, 2, 8, 1, 40, kPalette, {}, {9, 7, 0, 0, 0, 2, 1, 0, 2, 5, 0, 1}});
  EXPECT_EQ(at(longRun, 0, 0), 0x000000u);
  EXPECT_EQ(at(longRun, 1, 0), 0xC86432u);
  EXPECT_EQ(at(longRun, 5, 1), 0x123456u);
  const Bytes endsEarly = MakeBmp({4, 1, 8, 1, 40, kPalette, {}, {2, 1, 0, 1}});
  EXPECT_EQ(at(endsEarly, 1, 0), 0x00FF00u);
  EXPECT_EQ(at(endsEarly, 2, 0), 0x000000u);
  const Bytes tenBits = MakeBmp({1, 1, 32, 3, 40, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}, Rows(1, 1, 32, {0x3FF00000 | 0x200 << 10 | 0x0FF})});
  EXPECT_EQ(at(tenBits, 0, 0), 0xFF8040u);
  const Bytes v3 = MakeBmp({1, 1, 32, 3, 56, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Rows(1, 1, 32, {0x80FF0000})});
  EXPECT_EQ(at(v3, 0, 0), 0xFF7F7Fu);
}

// Bit-field channels of any width are scaled to the full range, rounded (the toolkit shifted
// them up, so white was 248 or 252 and a 1-bit alpha half transparent): each case one pixel
// and the colour it shows, flattened onto white.
TEST(BmpBitFields, EachChannelScaledToTheFullRange) {
  struct Case {
    const char* name;
    int bits, header;
    std::vector<std::uint32_t> masks;
    std::uint32_t pixel, shown;
  };
  const std::vector<Case> cases = {
      {"5-5-5 white", 16, 40, {}, 0x7FFF, 0xFFFFFF},
      {"5-5-5 mid", 16, 40, {}, 16u << 10 | 1u << 5 | 30u, 0x8408F7},
      {"5-6-5 white", 16, 40, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
      {"5-6-5 green 32 of 63", 16, 40, {0xF800, 0x07E0, 0x001F}, 32u << 5, 0x008200},
      {"1-bit channels", 16, 40, {0x4, 0x2, 0x1}, 0x5, 0xFF00FF},
      {"4-4-4-4 opaque", 16, 124, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0xF8C0, 0x88CC00},
      {"5-5-5-1 opaque", 16, 124, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x8000 | 31u << 10, 0xFF0000},
      {"5-5-5-1 clear", 16, 124, {0x7C00, 0x03E0, 0x001F, 0x8000}, 31u << 10, 0xFFFFFF},
      {"10-10-10-2 white", 32, 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0xFFFFFFFF, 0xFFFFFF},
      {"10-10-10-2 one third opaque black", 32, 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0x40000000, 0xAAAAAA},
  };
  for (const Case& c : cases) {
    const Bytes file = MakeBmp({1, 1, c.bits, c.masks.empty() ? 0u : 3u, c.header, {}, c.masks, Rows(1, 1, c.bits, {c.pixel})});
    const auto got = imaging::DecodeBmp(file.data(), file.size());
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ(PixelAt(got.value(), 0, 0), c.shown) << c.name;
  }
}

// An OS/2 header counts no palette entries: the palette is the room between the headers and
// the pixels, however short; the picture starts where the file says, whole, no warning.
TEST(BmpOs2, PaletteShorterThanItsDepth) {
  const std::vector<std::uint32_t> indices = Values(8 * 3, 3);
  const Bytes file = MakeBmp({8, 3, 8, 0, 12, {0xFF0000, 0x00FF00, 0x0000FF}, {}, Rows(8, 3, 8, indices)});
  const auto got = imaging::DecodeBmp(file.data(), file.size());
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_TRUE(got.value().warning.none());
  const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(got.value(), x, y), colours[indices[static_cast<std::size_t>(y * 8 + x)]]) << x << "," << y;
  }
}

// RLE runs that never end their line: the column stops at the width, however many codes come
// (it used to grow by 255 a code past INT_MAX, and the write landed far before the picture),
// and a stop is seen within a few codes, not only when the row changes.
TEST(BmpRunLength, EndlessLineNeitherOverflowsNorHoldsOffAStop) {
  const auto endless = [](std::size_t codes) {
    Bytes runs;
    runs.reserve(codes * 2 + 2);
    for (std::size_t k = 0; k < codes; ++k) {
      runs.push_back(255);
      runs.push_back(static_cast<std::uint8_t>(k == 0 ? 1 : 2));
    }
    runs.push_back(0);
    runs.push_back(1);
    return MakeBmp({1, 1, 8, 1, 40, kPalette, {}, runs});
  };
  // 8.5 million runs of 255 (a 17 MB file): past INT_MAX columns.
  const Bytes huge = endless((std::size_t{1} << 23) + (std::size_t{1} << 17));
  const auto got = imaging::DecodeBmp(huge.data(), huge.size());
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(PixelAt(got.value(), 0, 0), 0x00FF00u);

  const Bytes longer = endless(200000);
  std::atomic<bool> stop{false};
  int checks = 0;
  imaging::LoadOptions options;
  options.abandon = &stop;
  options.progress = [&] {
    if (++checks == 2) stop = true;
  };
  const auto stopped = imaging::DecodeBmp(longer.data(), longer.size(), options);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.failure().number, failure_number::kUserInterrupt) << stopped.failure().Text(picresize::Language::kChinese);
}

// Files the toolkit could not read either fail, each with a reason.
TEST(BmpRefused, UnsupportedOrIncompleteLayoutsFailAsBadFiles) {
  const Bytes rows = Rows(4, 2, 8, Values(8, 6));
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"2 bits", MakeBmp({4, 2, 2, 0, 40, {kPalette.begin(), kPalette.begin() + 4}, {}, Rows(4, 2, 2, Values(8, 4))})},
      {"64 bits", MakeBmp({1, 1, 64, 0, 40, {}, {}, Bytes(8, 0)})},
      {"no palette in the file", MakeBmp({4, 2, 8, 0, 40, {}, {}, rows})},
      {"RLE on 24 bits", MakeBmp({2, 1, 24, 1, 40, {}, {}, {2, 1, 0, 1}})},
      {"alpha bit fields", MakeBmp({2, 1, 32, 6, 40, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Bytes(8, 0)})},
      {"no rows", MakeBmp({4, 0, 24, 0, 40, {}, {}, {}})},
      {"header of 20 bytes", [] { Bytes b = MakeBmp({1, 1, 24, 0, 40, {}, {}, Bytes(4, 0)}); b[14] = 20; return b; }()},
  };
  for (const auto& [name, file] : files) {
    EXPECT_TRUE(ShownByTheToolkit(file, "bmp").empty()) << name;
    const auto got = imaging::DecodeBmp(file.data(), file.size());
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_EQ(got.failure().number, failure_number::kBadFileFormat) << name;
    EXPECT_FALSE(got.failure().Text(picresize::Language::kChinese).empty());
  }
}

// Cut anywhere in its pixels (plain or run-length coded), a file fails as a bad file; with a
// warning allowed, it shows the rows it has as the whole file shows them and black where the
// data does not reach.
TEST(BmpCutShort, FailsOrShowsWhatItHasAtEveryLength) {
  imaging::LoadOptions lenient;
  lenient.failOnWarning = false;
  for (const Bytes& whole : {MakeBmp({kW, kH, 24, 0, 40, {}, {}, Rows(kW, kH, 24, Values(kW * kH, 1u << 24))}),
                             MakeBmp({kW, kH, 4, 0, 40, {kPalette.begin(), kPalette.begin() + 12}, {}, Rows(kW, kH, 4, Values(kW * kH, 12))}),
                             MakeBmp({6, 4, 8, 1, 40, kPalette, {}, {6, 1, 0, 0, 6, 2, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 6, 9, 0, 1}})}) {
    const auto full = imaging::DecodeBmp(whole.data(), whole.size());
    ASSERT_TRUE(full.ok());
    const std::size_t pixelsAt = whole[10];
    for (std::size_t cut = pixelsAt; cut + 2 < whole.size(); ++cut) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      const auto strict = imaging::DecodeBmp(part.data(), part.size());
      ASSERT_FALSE(strict.ok()) << cut;
      EXPECT_EQ(strict.failure().number, failure_number::kBadFileFormat);
      const auto shown = imaging::DecodeBmp(part.data(), part.size(), lenient);
      ASSERT_TRUE(shown.ok()) << cut;
      EXPECT_FALSE(shown.value().warning.none());
      // Every pixel is either the whole file's or black.
      const Picture& p = shown.value();
      int differing = 0;
      for (std::size_t i = 0; i < p.pixels.size(); i += 3) {
        const bool same = std::equal(p.pixels.begin() + static_cast<std::ptrdiff_t>(i), p.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                     full.value().pixels.begin() + static_cast<std::ptrdiff_t>(i));
        const bool black = p.pixels[i] == 0 && p.pixels[i + 1] == 0 && p.pixels[i + 2] == 0;
        if (!same && !black) ++differing;
      }
      EXPECT_EQ(differing, 0) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace picresize::testing
