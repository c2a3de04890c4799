/*
 * Pushes one override cursor on the change to busy and pops it on the change back; busy_ remembers
 * whether one is pushed.
 */
#include "platform/qt_busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace picresize {

QtBusyPointer::~QtBusyPointer() { SetPointer(kPointerDefault); }

void QtBusyPointer::SetPointer(int pointer) {
  const bool busy = pointer == kPointerHourglass;
  if (busy == busy_) return;
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
  busy_ = busy;
}

}  // namespace picresize
