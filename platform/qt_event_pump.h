// QtEventPump: runs the pending window events through QCoreApplication::processEvents.
// GUI thread only.
#pragma once

#include "platform/event_pump.h"

namespace picresize {

class QtEventPump : public EventPump {
 public:
  void ProcessPendingEvents() override;
};

}  // namespace picresize
