// AxisWeights: the exact area-average coefficients of one axis, computed once per stretch.
//
// Target pixel i of `to` covers the source interval [i·from/to, (i+1)·from/to). Each source
// pixel j it touches gets the weight |[j, j+1) ∩ that interval| / (from/to), so the weights
// of a target pixel sum to 1, a partly covered source pixel counts by the part covered,
// and enlarging follows the same rule. Overlaps are computed in integers (units of 1/to of
// a source pixel), so the weights are exact up to float rounding. Any thread.
//
// A decoder that scales down delivers source pixels that each stand for a fixed run of the
// full picture's pixels, the last one possibly only in part (the picture's size need not be
// a multiple of the scale). The second constructor maps the target onto the part of the
// source that the full picture covers, so the result lines up with a stretch of the full
// picture instead of drifting by up to a source pixel towards the far edge.
#pragma once

#include <cstdint>
#include <vector>

namespace picresize::imaging {

class AxisWeights {
 public:
  // from, to >= 1.
  AxisWeights(int from, int to);
  // `from` source pixels of `length` units each, of which the first `extent` units are the
  // picture: (from - 1)·length < extent <= from·length. The units are any common one (for a
  // scale of 1/d on a picture n pixels long: length d, extent n).
  AxisWeights(int from, int to, std::int64_t length, std::int64_t extent);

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
