// AxisWeights: the exact area-average coefficients of one axis, computed once per stretch.
//
// Target pixel i of `to` covers the source interval [i·from/to, (i+1)·from/to). Each source
// pixel j it touches gets the weight |[j, j+1) ∩ that interval| / (from/to), so the weights
// of a target pixel sum to 1, a partly covered source pixel counts by the part covered,
// and enlarging follows the same rule. The overlaps are whole numbers (in units of 1/to of
// a source pixel), divided by their greatest common divisor, and are kept as such: units(i)
// sum to total() for every target, so a stretch can add them up in integers and divide
// once, without rounding on the way. Any thread.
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
  // picture: (from - 1)·length < extent <= from·length, extent·to < 2^31. The units are any
  // common one (for a scale of 1/d on a picture n pixels long: length d, extent n).
  AxisWeights(int from, int to, std::int64_t length, std::int64_t extent);

  // The axis of a plane stored at half the full picture's resolution (`from` samples for
  // `full.from()` pixels) that the full decode brings to full resolution with the triangle
  // filter (each pixel 3/4 of its own sample and 1/4 of the next sample towards it, the
  // ends repeated), followed by `full`: averaging the plane through these weights equals
  // upsampling it and averaging through `full`, up to the upsampler's own rounding.
  static AxisWeights ThroughTriangleUpsampling(const AxisWeights& full, int from);

  // The axis of `full`'s targets taken two at a time (ceil(full.to() / 2) targets): each is
  // the average of its pair, the last one of an odd count its single target alone, as a
  // 2 × 2 downsampler that repeats the edge takes them.
  static AxisWeights PairsOf(const AxisWeights& full);

  int from() const { return from_; }
  int to() const { return to_; }
  // First source pixel of target pixel i, and how many follow it.
  int first(int i) const { return first_[static_cast<std::size_t>(i)]; }
  int count(int i) const { return count_[static_cast<std::size_t>(i)]; }
  // count(i) weights of target pixel i, as fractions and as whole units out of total().
  const float* weights(int i) const { return &weights_[offset_[static_cast<std::size_t>(i)]]; }
  const std::int32_t* units(int i) const { return &units_[offset_[static_cast<std::size_t>(i)]]; }
  std::int64_t total() const { return total_; }
  int maxCount() const { return maxCount_; }
  // The most targets whose last source pixel lies within any `span` consecutive source
  // pixels: how many targets that many more source pixels can complete at once.
  int MostEndingWithin(int span) const;

 private:
  AxisWeights() = default;
  void Append(int first, const std::vector<std::int64_t>& units);
  void Reduce();

  int from_ = 0;
  int to_ = 0;
  std::int64_t total_ = 1;
  int maxCount_ = 0;
  std::vector<int> first_;
  std::vector<int> count_;
  std::vector<std::size_t> offset_;
  std::vector<float> weights_;
  std::vector<std::int32_t> units_;
};

}  // namespace picresize::imaging
