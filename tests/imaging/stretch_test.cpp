// The area-average stretch against a plain double-precision evaluation of its definition,
// and the invariants that any area average keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "imaging/area_weights.h"
#include "imaging/picture_io.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::Stretch;

Picture Random(int w, int h, int channels, unsigned seed) {
  Picture p = Uniform(w, h, channels, 0);
  for (auto& v : p.pixels) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(seed >> 23);
  }
  return p;
}

// Each target pixel is the integral of the source over the rectangle it covers, divided by
// that rectangle's area, computed in doubles from the rectangle's real coordinates.
std::vector<double> Reference(const Picture& s, int dw, int dh) {
  std::vector<double> out(static_cast<std::size_t>(dw * dh * s.channels));
  const double fx = static_cast<double>(s.width) / dw, fy = static_cast<double>(s.height) / dh;
  for (int j = 0; j < dh; ++j) {
    for (int i = 0; i < dw; ++i) {
      const double x0 = i * fx, x1 = (i + 1) * fx, y0 = j * fy, y1 = (j + 1) * fy;
      for (int c = 0; c < s.channels; ++c) {
        double sum = 0;
        for (int y = 0; y < s.height; ++y) {
          const double oy = std::fmin(y1, y + 1.0) - std::fmax(y0, static_cast<double>(y));
          if (oy <= 0) continue;
          for (int x = 0; x < s.width; ++x) {
            const double ox = std::fmin(x1, x + 1.0) - std::fmax(x0, static_cast<double>(x));
            if (ox <= 0) continue;
            sum += ox * oy * s.pixels[static_cast<std::size_t>((y * s.width + x) * s.channels + c)];
          }
        }
        out[static_cast<std::size_t>((j * dw + i) * s.channels + c)] = sum / (fx * fy);
      }
    }
  }
  return out;
}

struct Case {
  int sw, sh, dw, dh, channels;
};

class StretchTable : public ::testing::TestWithParam<Case> {};

TEST_P(StretchTable, MatchesDoublePrecisionAreaAverage) {
  const Case k = GetParam();
  const Picture src = Random(k.sw, k.sh, k.channels, static_cast<unsigned>(k.sw * 31 + k.dh));
  const Picture out = Stretch(src, k.dw, k.dh);
  ASSERT_EQ(out.width, k.dw);
  ASSERT_EQ(out.height, k.dh);
  ASSERT_EQ(out.channels, k.channels);
  const std::vector<double> ref = Reference(src, k.dw, k.dh);
  ASSERT_EQ(out.pixels.size(), ref.size());
  for (std::size_t i = 0; i < ref.size(); ++i) {
    // Float sums may land on the other side of a .5 than the double reference, never further.
    ASSERT_LE(std::fabs(out.pixels[i] - ref[i]), 0.5 + 1e-3) << "sample " << i << " expected " << ref[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StretchTable,
    ::testing::Values(Case{8, 8, 4, 4, 3},      // shrink by a whole factor
                      Case{7, 5, 3, 2, 3},      // odd sizes, fractional coverage
                      Case{3, 2, 7, 5, 3},      // enlarge
                      Case{1, 1, 1, 1, 3},      // 1 × 1 stays
                      Case{1, 1, 5, 3, 1},      // 1 × 1 fills everything
                      Case{1, 9, 1, 4, 1},      // 1 × N
                      Case{9, 1, 4, 1, 3},      // N × 1
                      Case{1, 7, 3, 2, 3},      // 1 × N to a wider target
                      Case{10, 6, 4, 9, 3},     // shrink one way, enlarge the other
                      Case{13, 11, 5, 17, 1},   // non-square factors, odd sizes
                      Case{5, 4, 5, 4, 3},      // same size: a copy
                      Case{97, 3, 1, 1, 3}));   // everything into one pixel

TEST(AxisWeights, EveryTargetsWeightsSumToOneAndCoverItsSpan) {
  for (auto [from, to] : {std::pair{7, 3}, {3, 7}, {1, 5}, {600, 300}, {200, 400}, {65535, 1}}) {
    imaging::AxisWeights w(from, to);
    for (int i = 0; i < to; ++i) {
      const float* ws = w.weights(i);
      const double sum = std::accumulate(ws, ws + w.count(i), 0.0);
      EXPECT_NEAR(sum, 1.0, 1e-6) << from << "->" << to << " target " << i;
      EXPECT_GE(w.first(i), 0);
      EXPECT_LE(w.first(i) + w.count(i), from);
      for (int k = 0; k < w.count(i); ++k) EXPECT_GT(ws[k], 0.0f);
    }
  }
}

// A decoder scaled to 1/d delivers pixels that stand for d of the full picture's, the last
// one only in part: each target's weights are its overlap with those runs, cut at the
// picture's end, against a double-precision evaluation on the full picture's axis.
TEST(AxisWeights, ScaledSourceCountsItsPartialLastPixelByItsPart) {
  struct Axis {
    int from;           // source pixels
    std::int64_t length;  // units per source pixel
    std::int64_t extent;  // units the picture covers
    int to;
  };
  for (const Axis a : {Axis{3, 2, 5, 1}, Axis{3, 2, 5, 2}, Axis{125, 8, 997, 37}, Axis{250, 4, 997, 333},
                       Axis{90, 16, 1439, 7}, Axis{4, 2, 8, 4}}) {
    const imaging::AxisWeights w(a.from, a.to, a.length, a.extent);
    const double span = double(a.extent) / a.to;
    for (int i = 0; i < a.to; ++i) {
      const double lo = i * span, hi = lo + span;
      for (int j = 0; j < a.from; ++j) {
        const double overlap = std::fmin(hi, std::fmin((j + 1.0) * double(a.length), double(a.extent))) -
                               std::fmax(lo, double(j) * double(a.length));
        const bool inside = j >= w.first(i) && j < w.first(i) + w.count(i);
        const double got = inside ? w.weights(i)[j - w.first(i)] : 0.0;
        EXPECT_NEAR(got, std::fmax(overlap, 0.0) / span, 1e-6) << a.from << "x" << a.length << " ->" << a.to << " target " << i << " source " << j;
      }
    }
  }
}

TEST(StretchInvariants, UniformInGivesUniformOut) {
  for (auto [dw, dh] : {std::pair{3, 7}, {300, 400}, {1, 1}, {41, 2}}) {
    for (int value : {0, 1, 128, 254, 255}) {
      const auto v = static_cast<std::uint8_t>(value);
      const Picture out = Stretch(Uniform(37, 23, 3, v), dw, dh);
      for (std::uint8_t s : out.pixels) ASSERT_EQ(s, v) << dw << "x" << dh << " value " << int{v};
    }
  }
}

TEST(StretchInvariants, MeanSurvivesAShrink) {
  const Picture src = Random(211, 157, 3, 7);
  for (auto [dw, dh] : {std::pair{30, 40}, {7, 3}, {1, 1}, {100, 77}}) {
    const Picture out = Stretch(src, dw, dh);
    const double in = std::accumulate(src.pixels.begin(), src.pixels.end(), 0.0) / static_cast<double>(src.pixels.size());
    const double got = std::accumulate(out.pixels.begin(), out.pixels.end(), 0.0) / static_cast<double>(out.pixels.size());
    // Only the final rounding of each pixel, at most 0.5, separates the two means.
    EXPECT_NEAR(got, in, 0.5) << dw << "x" << dh;
  }
}

TEST(StretchInvariants, ProportionsAreNotKept) {
  // 600 × 200 to 300 × 400: half the width, twice the height, no strip left over.
  Picture src = Uniform(600, 200, 3, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 600; ++x) src.pixels[static_cast<std::size_t>((y * 600 + x) * 3)] = x < 300 ? 255 : 0;
  const Picture out = Stretch(src, 300, 400);
  ASSERT_EQ(out.width, 300);
  ASSERT_EQ(out.height, 400);
  // The source's left half (red) fills exactly the target's left half.
  EXPECT_EQ(PixelAt(out, 149, 399), 0xFF0000u);
  EXPECT_EQ(PixelAt(out, 150, 0), 0x000000u);
}

TEST(StretchInvariants, NoTargetGivesNoPixels) {
  EXPECT_TRUE(Stretch(Uniform(4, 4, 3, 9), 0, 10).empty());
  EXPECT_TRUE(Stretch(Uniform(4, 4, 3, 9), 10, 0).pixels.empty());
}

}  // namespace
}  // namespace picresize::testing
