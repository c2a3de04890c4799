#include "imaging/area_weights.h"

#include <algorithm>
#include <cassert>

namespace picresize::imaging {

AxisWeights::AxisWeights(int from, int to) : AxisWeights(from, to, 1, from) {}

AxisWeights::AxisWeights(int from, int to, std::int64_t length, std::int64_t extent) : from_(from), to_(to) {
  assert(from >= 1 && to >= 1 && length >= 1);
  assert((from - 1) * length < extent && extent <= from * length);
  const auto n = static_cast<std::size_t>(to);
  first_.resize(n);
  count_.resize(n);
  offset_.resize(n);
  // Every source pixel is touched by at most ceil(to/from)+1 targets: the total is small.
  weights_.reserve(static_cast<std::size_t>(from) + 2 * n);
  const std::int64_t e = extent;
  const std::int64_t t = to;
  const std::int64_t u = length * t;  // a source pixel, in units of 1/to
  for (std::int64_t i = 0; i < t; ++i) {
    // In units of 1/to: target i spans [i·extent, (i+1)·extent), source j spans
    // [j·u, (j+1)·u), the last one cut at to·extent.
    const std::int64_t lo = i * e;
    const std::int64_t hi = lo + e;
    const std::int64_t j0 = lo / u;
    const std::int64_t j1 = (hi + u - 1) / u;  // one past the last source pixel touched
    const auto k = static_cast<std::size_t>(i);
    first_[k] = static_cast<int>(j0);
    count_[k] = static_cast<int>(j1 - j0);
    offset_[k] = weights_.size();
    for (std::int64_t j = j0; j < j1; ++j) {
      const std::int64_t overlap = std::min(hi, (j + 1) * u) - std::max(lo, j * u);
      weights_.push_back(static_cast<float>(static_cast<double>(overlap) / static_cast<double>(e)));
    }
  }
}

}  // namespace picresize::imaging
