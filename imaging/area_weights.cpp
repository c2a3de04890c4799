#include "imaging/area_weights.h"

#include <algorithm>
#include <cassert>

namespace picresize::imaging {

AxisWeights::AxisWeights(int from, int to) : from_(from), to_(to) {
  assert(from >= 1 && to >= 1);
  const auto n = static_cast<std::size_t>(to);
  first_.resize(n);
  count_.resize(n);
  offset_.resize(n);
  // Every source pixel is touched by at most ceil(to/from)+1 targets: the total is small.
  weights_.reserve(static_cast<std::size_t>(from) + 2 * n);
  const std::int64_t f = from;
  const std::int64_t t = to;
  for (std::int64_t i = 0; i < t; ++i) {
    // In units of 1/to source pixel: target i spans [i·from, (i+1)·from), source j spans
    // [j·to, (j+1)·to).
    const std::int64_t lo = i * f;
    const std::int64_t hi = lo + f;
    const std::int64_t j0 = lo / t;
    const std::int64_t j1 = (hi + t - 1) / t;  // one past the last source pixel touched
    const auto k = static_cast<std::size_t>(i);
    first_[k] = static_cast<int>(j0);
    count_[k] = static_cast<int>(j1 - j0);
    offset_[k] = weights_.size();
    for (std::int64_t j = j0; j < j1; ++j) {
      const std::int64_t overlap = std::min(hi, (j + 1) * t) - std::max(lo, j * t);
      weights_.push_back(static_cast<float>(static_cast<double>(overlap) / static_cast<double>(f)));
    }
  }
}

}  // namespace picresize::imaging
