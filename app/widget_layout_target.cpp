/*
 * Maps each layout item to its widget and converts between twips and whole pixels, using the
 * horizontal or the vertical scale as the property demands. Controls are read and written through
 * their geometry within their parent. The window takes a separate path, because its outer size
 * includes a frame that Qt's resize leaves out. Nothing is cached, so a read after a write sees
 * what the widget really took.
 */
#include "app/widget_layout_target.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "app/twips.h"

namespace picresize::app {
namespace {

bool IsHorizontal(LayoutProperty property) {
  return property == LayoutProperty::Left || property == LayoutProperty::Width;
}

int Pick(const QRect& r, LayoutProperty property) {
  switch (property) {
    case LayoutProperty::Left: return r.x();
    case LayoutProperty::Top: return r.y();
    case LayoutProperty::Width: return r.width();
    case LayoutProperty::Height: return r.height();
  }
  return 0;
}

}  // namespace

// Read and Write use the result without a null check, so a new LayoutItem needs its case here.
QWidget* WidgetLayoutTarget::Control(LayoutItem item) const {
  switch (item) {
    case LayoutItem::Form: return &window_;
    case LayoutItem::Frame1: return controls_.Frame1;
    case LayoutItem::lstPictureList: return controls_.lstPictureList;
    case LayoutItem::lblStatusMsg: return controls_.lblStatusMsg;
    case LayoutItem::txbDest: return controls_.txbDest;
    case LayoutItem::txbSource: return controls_.txbSource;
    case LayoutItem::cmdSetDestFolder: return controls_.cmdSetDestFolder;
    case LayoutItem::cmdSetSourceFolder: return controls_.cmdSetSourceFolder;
    case LayoutItem::chkSelectSubFolder: return controls_.chkSelectSubFolder;
  }
  return nullptr;
}

double WidgetLayoutTarget::TwipsPerPixel(LayoutProperty property) const {
  return IsHorizontal(property) ? metrics_.TwipsPerPixelX() : metrics_.TwipsPerPixelY();
}

float WidgetLayoutTarget::Read(LayoutItem item, LayoutProperty property) const {
  const QWidget* widget = Control(item);
  // The window counts by its outer size; its own position is never asked for.
  const QRect rect = item == LayoutItem::Form ? widget->frameGeometry() : widget->geometry();
  // At 15 twips per pixel, 6767 twips are written as 451 pixels and read back as 6765.
  return static_cast<float>(PixelsToTwips(Pick(rect, property), TwipsPerPixel(property)));
}

bool WidgetLayoutTarget::Write(LayoutItem item, LayoutProperty property, float twips) {
  const int pixels = TwipsToPixels(twips, TwipsPerPixel(property));
  const bool isSize = property == LayoutProperty::Width || property == LayoutProperty::Height;
  // Tested after rounding: at 15 twips per pixel, -7 twips becomes 0 and passes, -8 becomes -1 and
  // is refused.
  if (isSize && pixels < 0) return false;
  if (item == LayoutItem::Form) return isSize && WriteOuterSize(property, pixels);

  QWidget* widget = Control(item);
  QRect rect = widget->geometry();
  switch (property) {
    // The move calls keep the size; setLeft or setTop would shift one edge and stretch the
    // control.
    case LayoutProperty::Left: rect.moveLeft(pixels); break;
    case LayoutProperty::Top: rect.moveTop(pixels); break;
    case LayoutProperty::Width: rect.setWidth(pixels); break;
    case LayoutProperty::Height: rect.setHeight(pixels); break;
  }
  widget->setGeometry(rect);
  return true;
}

bool WidgetLayoutTarget::WriteOuterSize(LayoutProperty property, int pixels) {
  constexpr Qt::WindowStates kFixed =
      Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  if (window_.windowState() & kFixed) return false;
  // The client area is what Qt sizes: take off what the frame adds around it.
  const QSize frame = window_.frameGeometry().size() - window_.size();
  QSize client = window_.size();
  if (property == LayoutProperty::Width) {
    // With a frame adding 8 pixels, an outer width of 451 gives a client width of 443.
    client.setWidth(pixels - frame.width());
  } else {
    client.setHeight(pixels - frame.height());
  }
  // An outer size no larger than the frame leaves no client area.
  if (client.width() < 1 || client.height() < 1) return false;
  window_.resize(client);
  return true;
}

}  // namespace picresize::app
