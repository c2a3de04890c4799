// RoundHalfEven: the rounding that the canvas and the settings check share.
//
// Pure function; any thread.
#pragma once

namespace picresize::imaging {

// Rounds to the nearest integer, ties to the even one (0.5 -> 0, 1.5 -> 2, 2.5 -> 2,
// -2.5 -> -2), whatever the floating-point environment's rounding mode. Infinities and
// NaN come back as they are.
double RoundHalfEven(double x);

}  // namespace picresize::imaging
