// AxisWeights: the exact area-average coefficients of one axis, computed once per stretch.
//
// Target pixel i of `to` covers the source interval [i·from/to, (i+1)·from/to). Each source
// pixel j it touches gets the weight |[j, j+1) ∩ that interval| / (from/to), so the weights
// of a target pixel sum to 1, a partly covered source pixel counts by the part covered,
// and enlarging follows the same rule. Overlaps are computed in integers (units of 1/to of
// a source pixel), so the weights are exact up to float rounding. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace picresize::imaging {

class AxisWeights {
 public:
  // from, to >= 1.
  AxisWeights(int from, int to);

  int from() const { return from_; }
  int to() const { return to_; }
  // First source pixel of target pixel i, and how many follow it.
  int first(int i) const { return first_[static_cast<std::size_t>(i)]; }
  int count(int i) const { return count_[static_cast<std::size_t>(i)]; }
  // count(i) weights of target pixel i.
  const float* weights(int i) const { return &weights_[offset_[static_cast<std::size_t>(i)]]; }

 private:
  int from_;
  int to_;
  std::vector<int> first_;
  std::vector<int> count_;
  std::vector<std::size_t> offset_;
  std::vector<float> weights_;
};

}  // namespace picresize::imaging
