// The fast path (the decoder's DCT scaling, then the area average of its planes) against the
// exact area average of the full decode, on detailed content at each of the decoder's
// scales: photo-like pictures stay within the quality bound, finely textured ones too, and
// drawn ones (thin lines, text-like strokes on white), where a scaled inverse DCT rings,
// come out exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/picture_io.h"
#include "imaging/resample/sharp_content.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::ChooseJpegScaleDenom;
using imaging::kDefaultJpegHeadroom;
using imaging::LoadPicture;
using imaging::LoadStretched;
using imaging::SharpContent;
using imaging::Stretch;

// A page as a screenshot or a diagram shows it: a light one-pixel grid on white, lines of
// small black and coloured glyph-like strokes, box outlines and saturated bars.
Picture Drawn(int width, int height, unsigned seed) {
  Picture p = Uniform(width, height, 3, 255);
  auto put = [&](int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
    o[0] = static_cast<std::uint8_t>(rgb >> 16);
    o[1] = static_cast<std::uint8_t>(rgb >> 8);
    o[2] = static_cast<std::uint8_t>(rgb);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x % 23 == 0 || y % 23 == 0) put(x, y, 0xC8C8C8);
    }
  }
  const std::uint32_t inks[] = {0x000000, 0x000000, 0xDC1414, 0x1478DC, 0x00A03C};
  unsigned state = seed;
  auto next = [&state](unsigned n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 16) % n;
  };
  // Text: 7-pixel glyphs of vertical and horizontal one-pixel strokes, 12 pixels a line.
  for (int line = 4; line + 8 < height / 2; line += 12) {
    const std::uint32_t ink = inks[next(5)];
    for (int x = 6; x + 6 < width; x += 6) {
      if (next(7) == 0) continue;  // a space
      const unsigned shape = next(16);
      for (int k = 0; k < 7; ++k) {
        if (shape & 1u) put(x, line + k, ink);
        if (shape & 2u) put(x + 3, line + k, ink);
        if (k < 4 && (shape & 4u)) put(x + k, line, ink);
        if (k < 4 && (shape & 8u)) put(x + k, line + 6, ink);
      }
    }
  }
  // Boxes and bars in the lower half.
  for (int b = 0; b < 12; ++b) {
    const int x0 = static_cast<int>(next(static_cast<unsigned>(width - 40)));
    const int y0 = height / 2 + static_cast<int>(next(static_cast<unsigned>(height / 2 - 30)));
    const int w = 20 + static_cast<int>(next(60)), h = 12 + static_cast<int>(next(40));
    const std::uint32_t ink = inks[1 + next(4)];
    for (int x = x0; x < x0 + w; ++x) {
      for (int y = y0; y < y0 + h; ++y) {
        const bool edge = x - x0 < 2 || x0 + w - x <= 2 || y - y0 < 2 || y0 + h - y <= 2;
        if (edge || b % 4 == 0) put(x, y, ink);
      }
    }
  }
  return p;
}

// A photograph of a fine, contrasty texture (moss, gravel): bright and dark blobs about
// `grain` pixels across with steep edges between them, and a little sensor noise. At 1/4
// and 1/8 scale its samples step as often as a drawing's do.
Picture Textured(int width, int height, int grain, unsigned seed) {
  Picture p = Uniform(width, height, 3, 0);
  const int gw = width / grain + 2;
  const int gh = height / grain + 2;
  unsigned state = seed * 2654435761u + 1;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  std::vector<double> knots(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
  for (double& k : knots) k = next();
  const auto knot = [&](int x, int y) { return knots[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)]; };
  for (int y = 0; y < height; ++y) {
    const double fy = static_cast<double>(y % grain) / grain;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x % grain) / grain;
      const int kx = x / grain, ky = y / grain;
      const double n = (knot(kx, ky) * (1 - fx) + knot(kx + 1, ky) * fx) * (1 - fy) +
                       (knot(kx, ky + 1) * (1 - fx) + knot(kx + 1, ky + 1) * fx) * fy;
      const double t = 0.5 + 0.5 * std::tanh(3 * (n - 0.5));
      const double grainNoise = 12 * (next() - 0.5);
      const double rgb[3] = {20 + 150 * t, 30 + 200 * t, 15 + 90 * t};
      std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[c] + grainNoise, 0.0, 255.0)));
    }
  }
  return p;
}

enum class Content { kPhotoLike, kTextured, kDrawn };

struct Case {
  const char* name;
  Content content;
  int sw, sh;       // the stored picture
  int dw, dh;       // the target as shown
  int denom;        // the scale that the fast path picks for it
  JpegRecipe recipe;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FastPathAccuracy : public ::testing::TestWithParam<Case> {};

TEST_P(FastPathAccuracy, StaysWithin45DbOfTheExactAreaAverage) {
  const Case& k = GetParam();
  const bool swap = k.recipe.orientation >= 5;
  ASSERT_EQ(ChooseJpegScaleDenom(k.sw, k.sh, swap ? k.dh : k.dw, swap ? k.dw : k.dh, kDefaultJpegHeadroom), k.denom);
  TempDir dir;
  const std::string path = dir.file("picture.jpg");
  const Picture source = k.content == Content::kDrawn      ? Drawn(k.sw, k.sh, 7)
                         : k.content == Content::kTextured ? Textured(k.sw, k.sh, 8, 3)
                                                           : PhotoLike(k.sw, k.sh, 5);
  WriteAll(path, MakeJpeg(source, k.recipe));

  auto full = LoadPicture(path);
  auto fast = LoadStretched(path, k.dw, k.dh);
  ASSERT_TRUE(full.ok()) << full.failure().Text(picresize::Language::kChinese);
  ASSERT_TRUE(fast.ok()) << fast.failure().Text(picresize::Language::kChinese);
  const Picture exact = Stretch(full.value(), k.dw, k.dh);
  ASSERT_EQ(fast.value().width, k.dw);
  ASSERT_EQ(fast.value().height, k.dh);
  EXPECT_GE(Psnr(fast.value(), exact), 45.0) << "largest difference " << MaxDiff(fast.value(), exact);
}

// Sizes not multiples of 8 · scale (the decoder's last pixel then stands for part of one)
// next to whole ones; 4:2:0 and 4:4:4; a file turned by its orientation. Progressive files
// of at least 1 MP have scans skipped, and one that looks drawn at 1/4 or 1/8 is decoded
// once more at 1/2 before full scale: a texture passes there, a drawing goes on to full scale.
INSTANTIATE_TEST_SUITE_P(
    Scales, FastPathAccuracy,
    ::testing::Values(
        Case{"photo_half", Content::kPhotoLike, 960, 720, 160, 120, 2, {}},
        Case{"photo_half_odd_size", Content::kPhotoLike, 997, 723, 150, 110, 2, {}},
        Case{"photo_quarter", Content::kPhotoLike, 960, 720, 80, 60, 4, {}},
        Case{"photo_quarter_full_chroma", Content::kPhotoLike, 1003, 717, 80, 59, 4, {.subsample = false}},
        Case{"photo_eighth", Content::kPhotoLike, 1920, 1440, 80, 60, 8, {}},
        Case{"photo_eighth_odd_size", Content::kPhotoLike, 1913, 1439, 75, 53, 8, {}},
        Case{"drawn_half", Content::kDrawn, 960, 720, 160, 120, 2, {}},
        Case{"drawn_quarter", Content::kDrawn, 960, 720, 80, 60, 4, {}},
        Case{"drawn_quarter_full_chroma", Content::kDrawn, 1003, 717, 80, 59, 4, {.quality = 95, .subsample = false}},
        Case{"drawn_eighth", Content::kDrawn, 1920, 1440, 80, 60, 8, {}},
        Case{"drawn_eighth_turned", Content::kDrawn, 1920, 1440, 60, 80, 8, {.orientation = 6}},
        Case{"textured_quarter_progressive", Content::kTextured, 1920, 1440, 160, 120, 4, {.progressive = true}},
        Case{"textured_eighth_progressive", Content::kTextured, 1920, 1440, 80, 60, 8, {.progressive = true}},
        Case{"drawn_quarter_progressive", Content::kDrawn, 1920, 1440, 160, 120, 4, {.progressive = true}},
        Case{"drawn_eighth_progressive", Content::kDrawn, 1920, 1440, 80, 60, 8, {.progressive = true, .mozjpegScans = true}}),
    [](const auto& test) { return std::string(test.param.name); });

// What looks drawn is decoded once more (a progressive file's at 1/2 first, then at full
// scale): those decodes keep the load's rules. A file cut short loads with its warning when
// warnings are let pass, and fails when they are not.
TEST(FastPathDrawnContent, TheDecodesAfterTheFirstKeepTheLoadsWarningRule) {
  const struct {
    const char* name;
    Picture picture;
    JpegRecipe recipe;
    int dw, dh;
  } sources[] = {
      {"drawn", Drawn(960, 720, 7), {}, 160, 120},
      {"textured_progressive", Textured(1920, 1440, 8, 3), {.progressive = true}, 160, 120},
      {"drawn_progressive", Drawn(1920, 1440, 7), {.progressive = true}, 80, 60},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    TempDir dir;
    const std::string path = dir.file("cut.jpg");
    Bytes bytes = MakeJpeg(source.picture, source.recipe);
    bytes.resize(bytes.size() * 9 / 10);
    WriteAll(path, bytes);
    imaging::LoadOptions lenient;
    lenient.failOnWarning = false;
    auto kept = LoadStretched(path, source.dw, source.dh, lenient);
    ASSERT_TRUE(kept.ok()) << kept.failure().Text(picresize::Language::kChinese);
    EXPECT_FALSE(kept.value().warning.none());
    EXPECT_FALSE(LoadStretched(path, source.dw, source.dh).ok());
  }
}

// The census that sends drawn content to the full-scale decode, on rows made to be one
// thing or the other.
struct CensusCase {
  const char* name;
  std::uint8_t (*sample)(int x);  // sample x of every row
  bool drawn;
};

void PrintTo(const CensusCase& c, std::ostream* os) { *os << c.name; }

class SharpContentCensus : public ::testing::TestWithParam<CensusCase> {};

TEST_P(SharpContentCensus, TellsDrawnRowsFromPhotographedOnes) {
  const CensusCase& k = GetParam();
  std::vector<std::uint8_t> row;
  for (int x = 0; x < 1000; ++x) row.push_back(k.sample(x));
  SharpContent census;
  for (int y = 0; y < 50; ++y) census.AddRow(row.data(), row.size());
  EXPECT_EQ(census.LooksDrawn(), k.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SharpContentCensus,
    ::testing::Values(
        // A smooth gradient with fine grain: nothing flat, no strong steps.
        CensusCase{"grainy_gradient", [](int x) { return std::uint8_t(40 + x / 8 + (x * 7 % 5)); }, false},
        // Texture with strong steps on 5 % of the pairs, nothing flat: a detailed photo.
        CensusCase{"detailed_texture", [](int x) { return std::uint8_t(x % 40 == 0 ? 200 : 100 + x % 3); }, false},
        // Black strokes on white, one pair in ten a strong step: text.
        CensusCase{"text_strokes", [](int x) { return std::uint8_t(x % 20 < 2 ? 0 : 255); }, true},
        // White with a thin line every 33 pixels: a sparse diagram, flat between the lines.
        CensusCase{"sparse_lines", [](int x) { return std::uint8_t(x % 33 == 0 ? 60 : 255); }, true},
        // Flat sky with a few edges: flat, but too few steps to ring.
        CensusCase{"flat_sky", [](int x) { return std::uint8_t(x % 400 == 0 ? 120 : 230); }, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Exactly at the line of 8 % strong steps (|Δ| >= 32, either way), in rows long enough for
// the counts to run over many blocks: one step fewer, or one step of 31, and it is a photo.
TEST(SharpContentCensus, CountsEveryPairOfALongRow) {
  for (std::size_t pairs : {std::size_t{1250}, std::size_t{2550}, std::size_t{25000}}) {
    const std::size_t needed = pairs * 8 / 100;
    for (int weakStep : {0, 1}) {
      for (int missing : {0, 1}) {
        const std::size_t steps = needed - static_cast<std::size_t>(missing);
        // Strong steps first where blocks of counting may begin or end (every 2nd, 16th,
        // 32nd, 255th or 256th pair), then spread over the rest, up and down in turn; every
        // other pair a grain of one level, up and down in turn: nothing flat, and the row
        // stays in range.
        std::vector<bool> strong(pairs, false);
        std::size_t placed = 0;
        for (std::size_t every : {std::size_t{256}, std::size_t{255}, std::size_t{32}, std::size_t{16}, std::size_t{2}}) {
          for (std::size_t p = every - 1; p < pairs && placed < steps; p += every) {
            if (strong[p]) continue;
            strong[p] = true;
            ++placed;
          }
        }
        ASSERT_EQ(placed, steps);
        std::vector<std::uint8_t> row{100};
        std::size_t ups = 0, grains = 0;
        for (std::size_t p = 0; p < pairs; ++p) {
          int delta = grains % 2 == 0 ? 1 : -1;
          if (strong[p]) {
            delta = (ups == 0 && weakStep == 1) ? 31 : 32;
            if (ups++ % 2 == 1) delta = -delta;
          } else {
            ++grains;
          }
          row.push_back(static_cast<std::uint8_t>(row.back() + delta));
        }
        SharpContent census;
        census.AddRow(row.data(), row.size());
        EXPECT_EQ(census.LooksDrawn(), weakStep == 0 && missing == 0)
            << pairs << " pairs, weak " << weakStep << ", missing " << missing;
      }
    }
  }
}

TEST(SharpContentCensus, NothingCountedIsNotDrawn) {
  SharpContent census;
  const std::uint8_t one = 0;
  census.AddRow(&one, 1);
  EXPECT_FALSE(census.LooksDrawn());
}

}  // namespace
}  // namespace picresize::testing
