// EventPump: runs every pending window event to completion, then returns. GUI thread only.
#pragma once

namespace picresize {

class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessPendingEvents() = 0;
};

}  // namespace picresize
