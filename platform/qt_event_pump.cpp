/*
 * Handles the events already queued, without waiting for new ones.
 */
#include "platform/qt_event_pump.h"

#include <QCoreApplication>

namespace picresize {

void QtEventPump::ProcessPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace picresize
