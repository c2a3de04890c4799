// FakeEventPump: counts the yields and runs a hook at each, e.g. to close the window.
#pragma once

#include <functional>

#include "platform/event_pump.h"

namespace picresize::testing {

class FakeEventPump : public EventPump {
 public:
  void ProcessPendingEvents() override {
    ++calls;
    if (onPump) onPump();
  }
  int calls = 0;
  std::function<void()> onPump;
};

}  // namespace picresize::testing
