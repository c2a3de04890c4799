// QtPixelMetrics: twips per pixel from the logical DPI of the window's screen.
//
// 1440 / logicalDotsPerInchX (Y): 15 on a screen of 96 DPI. Until a window is set, or when
// it has no screen, the primary screen counts; without any screen, 96 DPI is assumed.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/pixel_metrics.h"

namespace picresize {

class QtPixelMetrics : public PixelMetrics {
 public:
  void SetWindow(QWidget* window) { window_ = window; }
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace picresize
