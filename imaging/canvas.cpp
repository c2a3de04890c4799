#include <cmath>

#include "imaging/picture_io.h"

namespace picresize::imaging {

int CanvasWidth(double W) {
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(W));
}

}  // namespace picresize::imaging
