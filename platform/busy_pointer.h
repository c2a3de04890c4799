// BusyPointer: the mouse pointer setting. 11 shows the hourglass, 0 restores the default.
// GUI thread only: workers never touch it.
#pragma once

namespace picresize {

inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

class BusyPointer {
 public:
  virtual ~BusyPointer() = default;
  virtual void SetPointer(int pointer) = 0;
  virtual int Pointer() const = 0;
};

}  // namespace picresize
