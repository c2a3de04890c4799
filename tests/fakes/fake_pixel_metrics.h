// FakePixelMetrics: a screen of fixed twips per pixel (15 = 96 DPI by default).
#pragma once

#include "platform/pixel_metrics.h"

namespace picresize::testing {

class FakePixelMetrics : public PixelMetrics {
 public:
  explicit FakePixelMetrics(double x = 15, double y = 15) : x_(x), y_(y) {}
  double TwipsPerPixelX() const override { return x_; }
  double TwipsPerPixelY() const override { return y_; }

 private:
  double x_;
  double y_;
};

}  // namespace picresize::testing
