#include "imaging/round_half_even.h"

#include <cmath>

namespace picresize::imaging {

double RoundHalfEven(double x) {
  // round, trunc and the halving are exact and ignore the rounding mode (nearbyint and rint
  // follow it).
  const double r = std::round(x);  // ties away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

}  // namespace picresize::imaging
