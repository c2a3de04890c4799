// Twips (1/1440 inch) to pixels and back, for the window's positions and sizes.
//
// A position or size in twips lands on the nearest whole pixel; a pixel count reads back
// as its exact twips. Pure functions; any thread.
#pragma once

#include <cmath>

namespace picresize::app {

inline int TwipsToPixels(double twips, double twipsPerPixel) {
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

inline double PixelsToTwips(int pixels, double twipsPerPixel) { return pixels * twipsPerPixel; }

}  // namespace picresize::app
