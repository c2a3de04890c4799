// SharpContent: whether a picture decoded at a reduced DCT scale looks drawn (text, diagrams,
// screenshots) rather than photographed, judged on its luma rows as they stream past.
//
// A scaled inverse DCT spreads a sharp edge over its whole 8 × 8 block and the full decode
// clips the ringing of thin lines on white, so on drawn content the area average of the
// scaled decode misses the exact one by 6–15 dB more than on photographs, whatever the
// headroom. Drawn content shows itself even at 1/8 scale: many strong steps between
// neighbours (|Δ| >= 32 levels), or fewer steps between wide runs of exactly flat samples.
// Measured at 1/2, 1/4 and 1/8 on the accuracy set (bench/accuracy): photographs score at
// most 5.7 % steps, and a product steps · flat of at most 0.7 %² in the bulk (12 MP, 24 MP)
// and 1.2 %² on a small, sharp cut; drawings at least 10.9 % steps, or 6.5 % · 17 % for
// sparse lines on white. A photograph taken for a drawing costs a second decode, never
// accuracy. One instance per picture; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picresize::imaging {

class SharpContent {
 public:
  // One row of `n` luma samples; rows may be skipped evenly.
  void AddRow(const std::uint8_t* row, std::size_t n);
  bool LooksDrawn() const;
  // At least a fifth of the pairs exactly equal: a drawing's flat fills. A fine texture that
  // looks drawn at 1/4 or 1/8 was seen with at most 17 %, drawings of the accuracy set with
  // 11–68 % (most above 20 %). It only chooses what is tried next, never the result.
  bool MostlyFlat() const;

 private:
  std::size_t pairs_ = 0;
  std::size_t steps_ = 0;
  std::size_t flat_ = 0;
};

}  // namespace picresize::imaging
