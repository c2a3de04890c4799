#include "imaging/sharp_content.h"

namespace picresize::imaging {

void SharpContent::AddRow(const std::uint8_t* row, std::size_t n) {
  if (n < 2) return;
  // Plain counting loops over unsigned bytes, which the compiler vectorises.
  std::size_t steps = 0;
  std::size_t flat = 0;
  for (std::size_t x = 0; x + 1 < n; ++x) {
    const int d = int{row[x + 1]} - int{row[x]};
    steps += static_cast<std::size_t>(d >= 32 || d <= -32);
    flat += static_cast<std::size_t>(d == 0);
  }
  pairs_ += n - 1;
  steps_ += steps;
  flat_ += flat;
}

bool SharpContent::LooksDrawn() const {
  if (pairs_ == 0) return false;
  // In hundredths of a percent: steps >= 8 %, or steps · flat >= 8 % · 10 %.
  const std::size_t steps = steps_ * 10000 / pairs_;
  const std::size_t flat = flat_ * 10000 / pairs_;
  return steps >= 800 || steps * flat >= 800 * 1000;
}

}  // namespace picresize::imaging
