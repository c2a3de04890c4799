#include <limits>

#include "imaging/picture_io.h"
#include "imaging/round_half_even.h"

namespace picresize::imaging {

int CanvasWidth(double W) {
  const double rounded = RoundHalfEven(W);
  // Converting a NaN or a value outside int's range is undefined; such a width has no
  // canvas, and 0 is what the stretch refuses as a target.
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(rounded);
}

}  // namespace picresize::imaging
