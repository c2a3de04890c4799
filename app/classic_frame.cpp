#include "app/classic_frame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace picresize::app {

QRect ClassicFrame::CaptionRect() const {
  const QFontMetrics metrics(font());
  // The caption starts a blank's width in from the left border and keeps half a blank of
  // room on each side of its text, where the border is broken.
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  const int width = metrics.horizontalAdvance(title()) + blank;
  return {blank, 0, width, metrics.height()};
}

int ClassicFrame::TopBorderY() const { return CaptionRect().center().y(); }

void ClassicFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect caption = CaptionRect();
  // Drawn here, not by the style: Qt's styles put a group box's border a caption's height
  // below its top, whatever rectangle they are given.
  painter.save();
  painter.setClipRegion(QRegion(rect()) - QRegion(caption));
  qDrawShadeRect(&painter, rect().adjusted(0, TopBorderY(), 0, 0), palette(), /*sunken=*/true,
                 /*lineWidth=*/1, /*midLineWidth=*/0);
  painter.restore();
  style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                        isEnabled(), title(), QPalette::WindowText);
}

}  // namespace picresize::app
