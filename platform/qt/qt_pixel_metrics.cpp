/*
 * Divides 1440 twips by the logical DPI of a screen that is looked up afresh on each call, so the
 * result follows a window moved to another screen.
 */
#include "platform/qt/qt_pixel_metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace picresize {
namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kFallbackDpi = 96;

double TwipsPerPixel(const QWidget* window, bool horizontal) {
  // A window already destroyed arrives as null, because the QPointer clears itself.
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  double dpi = kFallbackDpi;
  if (screen) dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  // A screen that reports no sensible DPI would make every size infinite.
  if (!(dpi > 0)) dpi = kFallbackDpi;
  return kTwipsPerInch / dpi;
}

}  // namespace

double QtPixelMetrics::TwipsPerPixelX() const { return TwipsPerPixel(window_, true); }
double QtPixelMetrics::TwipsPerPixelY() const { return TwipsPerPixel(window_, false); }

}  // namespace picresize
