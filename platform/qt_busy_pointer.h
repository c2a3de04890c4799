// QtBusyPointer: the screen-wide pointer as Qt's application override cursor.
//
// 11 shows Qt::WaitCursor, 0 restores the default. Setting the same pointer twice does not
// stack overrides, so one 0 always restores. Any value other than 11 counts as 0. The
// destructor restores the pointer it set. GUI thread only.
#pragma once

#include "platform/busy_pointer.h"

namespace picresize {

class QtBusyPointer : public BusyPointer {
 public:
  QtBusyPointer() = default;
  QtBusyPointer(const QtBusyPointer&) = delete;
  QtBusyPointer& operator=(const QtBusyPointer&) = delete;
  ~QtBusyPointer() override;

  void SetPointer(int pointer) override;
  int Pointer() const override { return busy_ ? kPointerHourglass : kPointerDefault; }

 private:
  bool busy_ = false;
};

}  // namespace picresize
