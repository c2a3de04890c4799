// WidgetLayoutTarget: the layout's positions and sizes over the real window and widgets.
//
// Reads and writes twips through the pixel metrics: a write lands on the nearest pixel and
// a read gives back that pixel's twips. The window's width and height are its outer (frame)
// size; without a window manager's frame that is its client size. Refused writes: a
// negative width or height, and the window's size while it is maximized, minimized or full
// screen. GUI thread only.
#pragma once

#include <QWidget>

#include "app/frm_process_controls.h"
#include "app/resize_layout.h"
#include "platform/pixel_metrics.h"

namespace picresize::app {

class WidgetLayoutTarget : public LayoutTarget {
 public:
  WidgetLayoutTarget(QWidget& window, const FrmProcessControls& controls,
                     const PixelMetrics& metrics)
      : window_(window), controls_(controls), metrics_(metrics) {}

  float Read(LayoutItem item, LayoutProperty property) const override;
  bool Write(LayoutItem item, LayoutProperty property, float twips) override;

 private:
  QWidget* Control(LayoutItem item) const;
  double TwipsPerPixel(LayoutProperty property) const;
  bool WriteOuterSize(LayoutProperty property, int pixels);

  QWidget& window_;
  const FrmProcessControls& controls_;
  const PixelMetrics& metrics_;
};

}  // namespace picresize::app
