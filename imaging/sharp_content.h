// SharpContent: whether a picture decoded at a reduced DCT scale looks drawn (text, diagrams,
// screenshots) rather than photographed, judged on its luma rows as they stream past.
//
// A scaled inverse DCT spreads a sharp edge over its whole 8 × 8 block and the full decode
// clips the ringing of thin lines on white, so on drawn content the area average of the
// scaled decode misses the exact one by 6–15 dB more than on photographs, whatever the
// headroom. Drawn content shows itself even at 1/8 scale: many strong steps between
// neighbours (|Δ| >= 32 levels) and, among them, wide runs of exactly flat samples. On the
// accuracy set (bench/accuracy) photographs score at most 9.4 % steps, or 5.2 % with 23.5 %
// flat; drawings at least 10.9 % steps. One instance per picture; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picresize::imaging {

class SharpContent {
 public:
  // One row of `n` luma samples; rows may be skipped evenly.
  void AddRow(const std::uint8_t* row, std::size_t n);
  bool LooksDrawn() const;

 private:
  std::size_t pairs_ = 0;
  std::size_t steps_ = 0;
  std::size_t flat_ = 0;
};

}  // namespace picresize::imaging
