// The area-average stretch against a plain double-precision evaluation of its definition,
// its sums against the exact whole numbers on every kernel, and the invariants that any area
// average keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "imaging/resample/area_stretcher.h"
#include "imaging/resample/area_weights.h"
#include "imaging/resample/stretch_kernels.h"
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
void PrintTo(const Case& k, std::ostream* os) {
  *os << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh << ", " << k.channels << " channel(s)";
}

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
                      Case{97, 3, 1, 1, 3},     // everything into one pixel
                      // One plane, wide enough for the vectorised row: groups of four
                      // targets plus a tail, taps padded to four, the last taps pulled in
                      // from the row's end.
                      Case{64, 16, 13, 5, 1},
                      Case{1000, 40, 37, 9, 1},
                      Case{9, 8, 7, 3, 1}));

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

// Whichever kernel a stretch takes (integers 8 lanes wide where its sums fit them, doubles
// otherwise, the plain loop for interleaved samples, either order of the passes), it ends
// in the exact whole sum of samples times both axes' units and one division by both totals:
// each target sample is that to the bit, on any CPU, kept whole, in a window of rows or
// rounded as its row closes.
class StretchSums : public ::testing::TestWithParam<Case> {};

TEST_P(StretchSums, EveryTargetSampleIsItsWholeSumOverBothTotals) {
  const Case k = GetParam();
  const Picture src = Random(k.sw, k.sh, k.channels, static_cast<unsigned>(k.sw + 7 * k.dw));
  const imaging::AxisWeights xs(k.sw, k.dw), ys(k.sh, k.dh);
  const std::size_t rowSize = static_cast<std::size_t>(k.dw * k.channels);
  const double scale = 1.0 / (static_cast<double>(xs.total()) * static_cast<double>(ys.total()));
  std::vector<float> expected(rowSize * static_cast<std::size_t>(k.dh));
  for (int j = 0; j < k.dh; ++j) {
    for (int i = 0; i < k.dw; ++i) {
      for (int c = 0; c < k.channels; ++c) {
        std::int64_t sum = 0;
        for (int y = 0; y < ys.count(j); ++y) {
          for (int x = 0; x < xs.count(i); ++x) {
            const auto at = static_cast<std::size_t>(((ys.first(j) + y) * k.sw + xs.first(i) + x) * k.channels + c);
            sum += std::int64_t{ys.units(j)[y]} * xs.units(i)[x] * src.pixels[at];
          }
        }
        expected[static_cast<std::size_t>(j) * rowSize + static_cast<std::size_t>(i * k.channels + c)] =
            static_cast<float>(static_cast<double>(sum) * scale);
      }
    }
  }

  imaging::AreaStretcher whole(xs, ys, k.channels);
  // The fewest rows that hold what one source row closes, read after every row.
  imaging::AreaStretcher windowed(xs, ys, k.channels, ys.MostEndingWithin(1));
  std::vector<std::uint8_t> rounded(expected.size());
  imaging::AreaStretcher roundedAsItCloses(xs, ys, k.channels, rounded.data());
  const auto stride = static_cast<std::size_t>(k.sw * k.channels);
  int checked = 0;
  for (int y = 0; y < k.sh; ++y) {
    const std::uint8_t* row = src.pixels.data() + static_cast<std::size_t>(y) * stride;
    whole.AddRow(row);
    windowed.AddRow(row);
    roundedAsItCloses.AddRow(row);
    for (; checked < windowed.rowsDone(); ++checked) {
      const float* got = windowed.row(checked);
      for (std::size_t n = 0; n < rowSize; ++n) {
        ASSERT_EQ(got[n], expected[static_cast<std::size_t>(checked) * rowSize + n]) << "windowed row " << checked;
      }
    }
  }
  ASSERT_EQ(checked, k.dh);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    ASSERT_EQ(whole.result()[n], expected[n]) << "sample " << n;
    ASSERT_EQ(rounded[n], imaging::RoundSample(expected[n])) << "sample " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, StretchSums,
    ::testing::Values(Case{400, 300, 192, 144, 1},   // 4 taps in integers
                      Case{400, 300, 102, 77, 1},    // 8 taps in integers
                      Case{37, 29, 41, 64, 1},       // enlarging, 4 taps
                      Case{64, 16, 13, 5, 1},        // 8 targets a step and a tail of 5
                      Case{9, 8, 7, 3, 1},           // the tail alone, taps pulled in from the end
                      Case{997, 13, 101, 5, 1},      // 12 taps: doubles
                      Case{4001, 2200, 1999, 1, 1},  // sums past 2^31: doubles, 4 taps
                      Case{13, 7, 5, 3, 3},          // interleaved samples
                      Case{1000, 4, 10, 40, 1},      // horizontal pass first
                      // Enlarging, each target row summed from the kept source rows: one
                      // source row into many target rows (horizontal pass first), slightly
                      // taller (vertical first), interleaved too.
                      Case{64, 1, 70, 1525, 1},
                      Case{3000, 2, 90, 301, 1},
                      Case{7, 5, 11, 23, 3},
                      Case{5, 1, 9, 40, 3},
                      Case{10, 100, 100, 101, 1},    // slightly taller: vertical pass first
                      Case{6, 20, 40, 23, 3}));

// The colour rows and the rounding, as the CPU runs them, against the plain loops.
TEST(ColourRows, TheVectorisedRowsGiveThePlainLoopsNumbers) {
  std::vector<float> y, cb, cr;
  unsigned seed = 5;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  // Whole and half levels, the ends and beyond, then unrounded averages.
  for (float v : {-3.0f, -0.5f, 0.0f, 0.49999f, 0.5f, 1.5f, 127.5f, 128.0f, 254.5f, 255.0f, 255.49f, 300.0f}) {
    for (float u : {0.0f, 128.0f, 255.0f}) {
      y.push_back(v);
      cb.push_back(u);
      cr.push_back(255.0f - u);
    }
  }
  while (y.size() < 1000) {
    y.push_back(256.0f * next());
    cb.push_back(256.0f * next());
    cr.push_back(256.0f * next());
  }
  for (std::size_t n : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, y.size()}) {
    std::vector<std::uint8_t> fast(3 * n), plain(3 * n);
    imaging::YCbCrRowToRgb(y.data(), cb.data(), cr.data(), n, fast.data());
    imaging::YCbCrRowToRgbPortable(y.data(), cb.data(), cr.data(), n, plain.data());
    EXPECT_EQ(fast, plain) << n << " pixels";
  }
  std::vector<std::uint8_t> fast(y.size()), plain(y.size());
  imaging::RoundRow(y.data(), fast.data(), y.size());
  imaging::RoundRowPortable(y.data(), plain.data(), y.size());
  EXPECT_EQ(fast, plain);
  for (std::size_t n = 0; n < y.size(); ++n) ASSERT_EQ(fast[n], imaging::RoundSample(y[n])) << y[n];
  // JFIF's conversion, worked out in doubles: the float rows may round the other way only
  // where a value lies within float's error of a half.
  std::vector<std::uint8_t> rgb(3 * y.size());
  imaging::YCbCrRowToRgb(y.data(), cb.data(), cr.data(), y.size(), rgb.data());
  int off = 0;
  for (std::size_t n = 0; n < y.size(); ++n) {
    const double b = cb[n] - 128.0, r = cr[n] - 128.0;
    const double want[3] = {y[n] + 1.402 * r, y[n] - 0.344136286 * b - 0.714136286 * r, y[n] + 1.772 * b};
    for (int c = 0; c < 3; ++c) {
      const long level = std::lround(std::clamp(want[c], 0.0, 255.0));
      ASSERT_LE(std::labs(rgb[3 * n + static_cast<std::size_t>(c)] - level), 1) << n;
      off += rgb[3 * n + static_cast<std::size_t>(c)] != level;
    }
  }
  EXPECT_LE(off, 2);
}

// Pairs of targets: an even count halves to the axis of half as many targets; an odd
// count's last pair is its last target alone.
TEST(AxisWeights, PairsOfTargetsAreTheAxisOfHalfAsMany) {
  for (auto [from, to] : {std::pair{100, 40}, {7, 6}, {3, 10}, {640, 2}}) {
    const imaging::AxisWeights pairs = imaging::AxisWeights::PairsOf(imaging::AxisWeights(from, to));
    const imaging::AxisWeights half(from, to / 2);
    ASSERT_EQ(pairs.to(), half.to());
    for (int i = 0; i < half.to(); ++i) {
      ASSERT_EQ(pairs.first(i), half.first(i)) << from << "->" << to << " target " << i;
      ASSERT_EQ(pairs.count(i), half.count(i)) << from << "->" << to << " target " << i;
      for (int k = 0; k < half.count(i); ++k) EXPECT_NEAR(pairs.weights(i)[k], half.weights(i)[k], 1e-6);
    }
  }
  const imaging::AxisWeights odd(7, 5);
  const imaging::AxisWeights pairs = imaging::AxisWeights::PairsOf(odd);
  ASSERT_EQ(pairs.to(), 3);
  ASSERT_EQ(pairs.first(2), odd.first(4));
  ASSERT_EQ(pairs.count(2), odd.count(4));
  for (int k = 0; k < odd.count(4); ++k) EXPECT_NEAR(pairs.weights(2)[k], odd.weights(4)[k], 1e-6);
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
