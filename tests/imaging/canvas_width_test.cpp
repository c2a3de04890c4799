// The canvas width: W rounded half to even in any rounding mode, and no undefined
// conversion for a W that is no int.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "imaging/picture_io.h"
#include "imaging/round_half_even.h"

namespace picresize::testing {
namespace {

using imaging::CanvasWidth;
using imaging::RoundHalfEven;

// One entry of the table that both tests of all rounding modes loop over. The mode goes to
// ScopedRounding and the name into the failure message, so a failing number also shows the mode it
// failed in.
struct RoundingMode {
  int mode;
  const char* name;
};
const RoundingMode kModes[] = {{FE_TONEAREST, "to nearest"},
                               {FE_UPWARD, "upward"},
                               {FE_DOWNWARD, "downward"},
                               {FE_TOWARDZERO, "toward zero"}};

// Sets a rounding mode for one scope; the tests after it find the default again.
class ScopedRounding {
 public:
  // saved_ is initialised before the body runs, so it holds the caller's mode and not the new one.
  explicit ScopedRounding(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
  ~ScopedRounding() { std::fesetround(saved_); }
  // A copy would set the mode back a second time, at the end of its own scope.
  ScopedRounding(const ScopedRounding&) = delete;
  ScopedRounding& operator=(const ScopedRounding&) = delete;

 private:
  int saved_;
};

TEST(RoundHalfEven, TiesGoToTheEvenNeighbourInEveryRoundingMode) {
  // 4503599627370495.5 is 2^52 - 0.5, the largest double with a fraction; its even neighbour is
  // 2^52. 1e300 is already whole and must come back unchanged.
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},   {-0.5, 0},        {-1.5, -2},
      {-2.5, -2}, {0.49, 0},  {0.51, 1},   {2.6, 3},   {-2.6, -3},       {65535.5, 65536},
      {1e300, 1e300},         {2147483646.5, 2147483646}, {4503599627370495.5, 4503599627370496}};
  for (const RoundingMode& m : kModes) {
    ScopedRounding rounding(m.mode);
    for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfEven(x), expected) << x << ", " << m.name;
  }
}

TEST(CanvasWidth, IsWRoundedHalfToEvenInEveryRoundingMode) {
  const std::vector<std::pair<double, int>> cases = {
      {300, 300}, {300.5, 300}, {301.5, 302}, {2.5, 2},     {0.5, 0},
      {0.3, 0},   {1.5, 2},     {299.7, 300}, {300.2, 300}, {65535.5, 65536}};
  for (const RoundingMode& m : kModes) {
    ScopedRounding rounding(m.mode);
    for (const auto& [W, expected] : cases) EXPECT_EQ(CanvasWidth(W), expected) << W << ", " << m.name;
  }
}

TEST(CanvasWidth, IsZeroForAWidthThatIsNoInt) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The range applies to the rounded value, not to W: -2147483648.4 lies below the smallest int
  // but rounds to it and is kept, while -2147483648.6 rounds to -2147483649 and gives 0. The
  // smallest int is written as a difference because 2147483648 is no int literal.
  const std::vector<std::pair<double, int>> cases = {
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {kInf, 0},
      {-kInf, 0},
      {1e300, 0},
      {-1e300, 0},
      {2147483647.5, 0},  // rounds to 2^31
      {2147483647.4, 2147483647},
      {-2147483648.4, -2147483647 - 1},
      {-2147483648.6, 0},
  };
  for (const auto& [W, expected] : cases) EXPECT_EQ(CanvasWidth(W), expected) << W;
}

}  // namespace
}  // namespace picresize::testing
