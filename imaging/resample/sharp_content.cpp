#include "imaging/resample/sharp_content.h"

namespace picresize::imaging {

void SharpContent::AddRow(const std::uint8_t* row, std::size_t n) {
  if (n < 2) return;
  // Counted in runs of at most 255 pairs into byte counters: byte lanes, 16 or 32 to a
  // vector, the widest that the compiler can make of it.
  constexpr std::size_t kRun = 255;
  std::size_t steps = 0;
  std::size_t flat = 0;
  for (std::size_t start = 0; start + 1 < n; start += kRun) {
    const std::size_t end = start + kRun < n - 1 ? start + kRun : n - 1;
    std::uint8_t runSteps = 0;
    std::uint8_t runFlat = 0;
    for (std::size_t x = start; x < end; ++x) {
      const std::uint8_t a = row[x], b = row[x + 1];
      const auto d = static_cast<std::uint8_t>(a > b ? a - b : b - a);
      runSteps = static_cast<std::uint8_t>(runSteps + (d >= 32));
      runFlat = static_cast<std::uint8_t>(runFlat + (d == 0));
    }
    steps += runSteps;
    flat += runFlat;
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

bool SharpContent::MostlyFlat() const { return pairs_ != 0 && flat_ * 5 >= pairs_; }

}  // namespace picresize::imaging
