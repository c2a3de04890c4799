#include "imaging/resample/area_weights.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace picresize::imaging {

AxisWeights::AxisWeights(int from, int to) : AxisWeights(from, to, 1, from) {}

AxisWeights::AxisWeights(int from, int to, std::int64_t length, std::int64_t extent) : from_(from), to_(to) {
  assert(from >= 1 && to >= 1 && length >= 1);
  assert((from - 1) * length < extent && extent <= from * length);
  total_ = extent;
  const auto n = static_cast<std::size_t>(to);
  first_.reserve(n);
  count_.reserve(n);
  offset_.reserve(n);
  // Every source pixel is touched by at most ceil(to/from)+1 targets: the total is small.
  weights_.reserve(static_cast<std::size_t>(from) + 2 * n);
  units_.reserve(static_cast<std::size_t>(from) + 2 * n);
  const std::int64_t e = extent;
  const std::int64_t t = to;
  const std::int64_t u = length * t;  // a source pixel, in units of 1/to
  std::vector<std::int64_t> overlaps;
  for (std::int64_t i = 0; i < t; ++i) {
    // In units of 1/to: target i spans [i·extent, (i+1)·extent), source j spans
    // [j·u, (j+1)·u), the last one cut at to·extent.
    const std::int64_t lo = i * e;
    const std::int64_t hi = lo + e;
    const std::int64_t j0 = lo / u;
    const std::int64_t j1 = (hi + u - 1) / u;  // one past the last source pixel touched
    overlaps.clear();
    for (std::int64_t j = j0; j < j1; ++j) overlaps.push_back(std::min(hi, (j + 1) * u) - std::max(lo, j * u));
    Append(static_cast<int>(j0), overlaps);
  }
  Reduce();
}

void AxisWeights::Reduce() {
  // The overlaps share the factor gcd(extent, length·to) and often more: counted in that
  // larger unit, the sums of a stretch stay small enough for narrower integers.
  std::int64_t g = total_;
  for (const std::int32_t u : units_) g = std::gcd(g, std::int64_t{u});
  if (g <= 1) return;
  total_ /= g;
  for (std::int32_t& u : units_) u = static_cast<std::int32_t>(u / g);
}

void AxisWeights::Append(int first, const std::vector<std::int64_t>& units) {
  first_.push_back(first);
  count_.push_back(static_cast<int>(units.size()));
  offset_.push_back(units_.size());
  maxCount_ = std::max(maxCount_, static_cast<int>(units.size()));
  for (const std::int64_t v : units) {
    units_.push_back(static_cast<std::int32_t>(v));
    weights_.push_back(static_cast<float>(static_cast<double>(v) / static_cast<double>(total_)));
  }
}

AxisWeights AxisWeights::ThroughTriangleUpsampling(const AxisWeights& full, int from) {
  AxisWeights w;
  w.from_ = from;
  w.to_ = full.to_;
  w.total_ = 4 * full.total_;
  std::vector<std::int64_t> units;
  for (int i = 0; i < full.to_; ++i) {
    // Full pixel p comes from sample p/2 (3/4) and its neighbour towards p (1/4).
    const int p0 = full.first(i);
    const int p1 = p0 + full.count(i);
    const int j0 = std::max(0, p0 / 2 - 1);
    const int j1 = std::min(from, (p1 - 1) / 2 + 2);
    units.assign(static_cast<std::size_t>(j1 - j0), 0);
    for (int p = p0; p < p1; ++p) {
      const std::int64_t box = full.units(i)[p - p0];
      const int near = std::min(p / 2, from - 1);
      const int far = std::clamp(p % 2 == 0 ? p / 2 - 1 : p / 2 + 1, 0, from - 1);
      units[static_cast<std::size_t>(near - j0)] += 3 * box;
      units[static_cast<std::size_t>(far - j0)] += box;
    }
    // Trim samples that got nothing (only at the ends).
    std::size_t a = 0, b = units.size();
    while (a < b && units[a] == 0) ++a;
    while (b > a && units[b - 1] == 0) --b;
    w.Append(j0 + static_cast<int>(a), std::vector<std::int64_t>(units.begin() + static_cast<std::ptrdiff_t>(a),
                                                                 units.begin() + static_cast<std::ptrdiff_t>(b)));
  }
  w.Reduce();
  return w;
}

AxisWeights AxisWeights::PairsOf(const AxisWeights& full) {
  AxisWeights w;
  w.from_ = full.from_;
  w.to_ = (full.to_ + 1) / 2;
  w.total_ = 2 * full.total_;
  std::vector<std::int64_t> units;
  for (int j = 0; j < w.to_; ++j) {
    const int a = 2 * j;
    const int b = std::min(a + 1, full.to_ - 1);  // a lone last target counts twice
    const int first = std::min(full.first(a), full.first(b));
    const int end = std::max(full.first(a) + full.count(a), full.first(b) + full.count(b));
    units.assign(static_cast<std::size_t>(end - first), 0);
    for (const int t : {a, b}) {
      for (int k = 0; k < full.count(t); ++k) {
        units[static_cast<std::size_t>(full.first(t) - first + k)] += full.units(t)[k];
      }
    }
    w.Append(first, units);
  }
  w.Reduce();
  return w;
}

int AxisWeights::MostEndingWithin(int span) const {
  // A target counts as complete once it and every target before it are (a stretch closes
  // them in order), so the running maximum of the last source pixels, which never
  // decreases: slide a window over it.
  std::vector<int> last(static_cast<std::size_t>(to_));
  int reach = 0;
  for (int i = 0; i < to_; ++i) last[static_cast<std::size_t>(i)] = reach = std::max(reach, first(i) + count(i) - 1);
  int most = 0;
  std::size_t lo = 0;
  for (std::size_t i = 0; i < last.size(); ++i) {
    while (last[lo] <= last[i] - span) ++lo;
    most = std::max(most, static_cast<int>(i - lo + 1));
  }
  return most;
}

}  // namespace picresize::imaging
