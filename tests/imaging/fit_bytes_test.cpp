// The --max-bytes search: the highest quality that fits whatever the size curve, few encodes
// where the curve is like the measured one, and the failures it must pass on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imaging/encode/fit_bytes.h"

namespace picresize::testing {
namespace {

using imaging::FitBytes;
using Bytes = std::vector<std::uint8_t>;

struct Curve {
  const char* what;
  std::function<std::uint64_t(int q)> size;
};

// Every limit between the smallest and the largest file of each curve: the answer is the one
// an encode of every quality would give, and it comes in few encodes.
TEST(FitBytes, FindsTheHighestQualityThatFitsOnEveryCurve) {
  const std::vector<Curve> curves = {
      {"exponential, as JPEG's middle", [](int q) { return static_cast<std::uint64_t>(2000 * std::exp(q / 23.0)); }},
      {"linear, as WebP's", [](int q) { return static_cast<std::uint64_t>(3000 + 450 * q); }},
      {"flat then steep", [](int q) { return static_cast<std::uint64_t>(q < 60 ? 5000 + q : 5000 + 900 * (q - 59)); }},
      {"steps of five", [](int q) { return static_cast<std::uint64_t>(1000 + 700 * (q / 5)); }},
  };
  for (const Curve& curve : curves) {
    for (std::uint64_t limit = curve.size(0); limit <= curve.size(80); limit += 37) {
      int encodes = 0;
      const auto encode = [&](int q) -> Result<Bytes> {
        ++encodes;
        return Bytes(curve.size(q));
      };
      const Result<imaging::FittedBytes> got = FitBytes(encode, limit, 0, 80, imaging::kJpegCurve);
      int want = 0;
      while (want < 80 && curve.size(want + 1) <= limit) ++want;
      ASSERT_TRUE(got.ok()) << curve.what << " at " << limit;
      EXPECT_EQ(got.value().quality, want) << curve.what << " at " << limit;
      EXPECT_EQ(got.value().bytes.size(), curve.size(want));
      EXPECT_EQ(got.value().encodes, encodes);
      // Halving 81 qualities takes 7; after the curve's four guesses the search halves.
      EXPECT_LE(encodes, 11) << curve.what << " at " << limit;
    }
  }
}

TEST(FitBytes, AFileThatFitsAtTheHighestQualityTakesOneEncode) {
  int encodes = 0;
  const auto encode = [&](int) -> Result<Bytes> {
    ++encodes;
    return Bytes(100);
  };
  const Result<imaging::FittedBytes> got = FitBytes(encode, 100, 0, 80, imaging::kWebpCurve);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().quality, 80);
  EXPECT_EQ(encodes, 1);
}

TEST(FitBytes, NoQualityThatFitsAndAFailedEncodeAreFailures) {
  const auto big = [](int q) -> Result<Bytes> { return Bytes(1000 + static_cast<std::size_t>(q)); };
  const Result<imaging::FittedBytes> none = FitBytes(big, 999, 0, 80, imaging::kAvifCurve);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().kind, FailureKind::kDoesNotFit);
  EXPECT_EQ(none.failure().detail, "999");

  const auto failing = [](int q) -> Result<Bytes> {
    if (q < 80) return Failure(FailureKind::kStoppedSaving);
    return Bytes(5000);
  };
  const Result<imaging::FittedBytes> stopped = FitBytes(failing, 1000, 0, 80, imaging::kJpegCurve);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.failure().kind, FailureKind::kStoppedSaving);
}

}  // namespace
}  // namespace picresize::testing
