#include "imaging/target_size.h"

#include <algorithm>
#include <cstdint>

namespace picresize::imaging {
namespace {

// numerator / denominator rounded half to even, for positive operands; exact, so a picture
// of 3 × 2 in a box 300 wide is 200 high, not 199.
std::int64_t DivideHalfEven(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t q = numerator / denominator;
  const std::int64_t twice = 2 * (numerator % denominator);
  if (twice > denominator || (twice == denominator && q % 2 != 0)) return q + 1;
  return q;
}

int Clamp(std::int64_t side, int most) { return static_cast<int>(std::clamp<std::int64_t>(side, 1, most)); }

}  // namespace

PixelSize FitTarget(PixelSize box, PixelSize source, TargetPolicy policy) {
  if (policy.Exact() || source.width < 1 || source.height < 1 || box.width < 1 || box.height < 1) return box;
  const std::int64_t sw = source.width, sh = source.height;
  const std::int64_t bw = box.width, bh = box.height;
  if (!policy.keepAspect) return {std::min(source.width, box.width), std::min(source.height, box.height)};
  if (policy.shrinkOnly && sw <= bw && sh <= bh) return source;
  // The side that the box holds tighter is the box's; the other follows the proportions.
  if (bw * sh <= bh * sw) return {box.width, Clamp(DivideHalfEven(sh * bw, sw), box.height)};
  return {Clamp(DivideHalfEven(sw * bh, sh), box.width), box.height};
}

bool CouldBeTarget(PixelSize size, PixelSize box, TargetPolicy policy) {
  if (policy.Exact()) return size == box;
  return size.width >= 1 && size.height >= 1 && size.width <= box.width && size.height <= box.height;
}

}  // namespace picresize::imaging
