#include "app/frm_process.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>

#include "app/control_table.h"
#include "app/twips.h"
#include "app/widget_layout_target.h"
#include "app/window_texts.h"
#include "job/batch_engine.h"

namespace picresize::app {

FrmProcess::FrmProcess(const Services& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  setWindowTitle(kCaption);
  CreateControls();
  layout_ = std::make_unique<WidgetLayoutTarget>(*this, controls_, services_.pixelMetrics);
  ConnectHandlers();
  Form_Load();
  CentreOnScreen();
  controls_.txbWidth->setFocus();
}

FrmProcess::~FrmProcess() {
  // The engine's workers end before the list and the job state go.
  if (engine_) engine_->Stop();
}

void FrmProcess::Form_Load() {
  // The two picture boxes are no widgets here: the batch keeps the source picture and the
  // canvas as images of its own, so they need no preparing.
  state_.blnStopProcess = false;
  ApplyStartSize();
  for (const QString& line : kHelpLines) pictureList_.AddItem(line);
}

void FrmProcess::ApplyStartSize() {
  // Height first, then width; neither can fail on a window that is not maximized.
  static_cast<void>(layout_->Write(LayoutItem::Form, LayoutProperty::Height, kStartOuterHeight));
  static_cast<void>(layout_->Write(LayoutItem::Form, LayoutProperty::Width, kStartOuterWidth));
}

void FrmProcess::CentreOnScreen() {
  const QScreen* onScreen = screen();
  if (!onScreen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(onScreen->availableGeometry().center());
  move(frame.topLeft());  // a window's position is that of its frame
}

// A window manager frames the window only once it is shown, so its outer size is known only
// then. The first time a frame appears, the start size and the centring are done again for
// the outer size; and the least size Qt allows follows the frame, so that a drag stops at
// the minimum instead of being answered by a resize.
void FrmProcess::AdoptFrame() {
  const QSize extra = frameGeometry().size() - size();
  if (extra == frameExtra_) return;
  frameExtra_ = extra;
  const double tppX = services_.pixelMetrics.TwipsPerPixelX();
  const double tppY = services_.pixelMetrics.TwipsPerPixelY();
  setMinimumSize(std::max(1, TwipsToPixels(kStartOuterWidth, tppX) - extra.width()),
                 std::max(1, TwipsToPixels(kStartOuterHeight, tppY) - extra.height()));
  if (!startSizeFramed_ && !extra.isNull() && windowState() == Qt::WindowNoState) {
    startSizeFramed_ = true;
    ApplyStartSize();
    CentreOnScreen();
  }
}

void FrmProcess::Form_Resize() { RunResizeLayout(*layout_); }

void FrmProcess::Form_Unload() {
  // A running batch hands out no further entry and commits nothing more; the pictures in
  // flight end before Stop returns, without a partial file. The close goes on.
  state_.blnStopProcess = true;
  if (engine_) engine_->Stop();
}

void FrmProcess::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdoptFrame();
  Form_Resize();
}

void FrmProcess::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  AdoptFrame();
}

void FrmProcess::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

}  // namespace picresize::app
