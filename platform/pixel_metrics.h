// PixelMetrics: the screen's twips (1/1440 inch) per pixel, horizontally and vertically;
// 15 on a screen of 96 dots per inch. GUI thread only.
#pragma once

namespace picresize {

class PixelMetrics {
 public:
  virtual ~PixelMetrics() = default;
  virtual double TwipsPerPixelX() const = 0;
  virtual double TwipsPerPixelY() const = 0;
};

}  // namespace picresize
