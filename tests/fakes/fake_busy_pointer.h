// FakeBusyPointer: remembers the pointer setting and every change made to it.
#pragma once

#include <vector>

#include "platform/busy_pointer.h"

namespace picresize::testing {

class FakeBusyPointer : public BusyPointer {
 public:
  void SetPointer(int pointer) override {
    pointer_ = pointer;
    changes.push_back(pointer);
  }
  int Pointer() const override { return pointer_; }
  std::vector<int> changes;

 private:
  int pointer_ = kPointerDefault;
};

}  // namespace picresize::testing
