#include "imaging/resample/area_stretcher.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "imaging/resample/stretch_kernels.h"

namespace picresize::imaging {

namespace {

// The most target rows that one source row touches: each is open at the same time.
int MaxOverlap(const AxisWeights& ys) {
  int most = 1;
  int lo = 0;
  for (int i = 0; i < ys.to(); ++i) {
    // Rows lo..i all touch source row first(i) when their spans reach it.
    while (ys.first(lo) + ys.count(lo) <= ys.first(i)) ++lo;
    most = std::max(most, i - lo + 1);
  }
  return most;
}

// The horizontal weights padded to `taps` for every target, in `units` (taps a target),
// each target's first tap in `first`: moved back where a target near the end would
// otherwise read past the row, its own weights placed after the zeros that this adds.
template <typename Unit>
void PadTaps(const AxisWeights& xs, int taps, std::vector<int>& first, std::vector<Unit>& units) {
  const auto n = static_cast<std::size_t>(taps);
  first.resize(static_cast<std::size_t>(xs.to()));
  units.assign(static_cast<std::size_t>(xs.to()) * n, Unit{0});
  for (int x = 0; x < xs.to(); ++x) {
    const int start = std::min(xs.first(x), xs.from() - taps);
    first[static_cast<std::size_t>(x)] = start;
    Unit* row = &units[static_cast<std::size_t>(x) * n + static_cast<std::size_t>(xs.first(x) - start)];
    for (int k = 0; k < xs.count(x); ++k) row[k] = static_cast<Unit>(xs.units(x)[k]);
  }
}

}  // namespace

AreaStretcher::AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, std::uint8_t* rounded)
    : AreaStretcher(std::move(xs), std::move(ys), channels, 1) {
  rounded_ = rounded;
}

AreaStretcher::AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, int window)
    : channels_(channels), xs_(std::move(xs)), ys_(std::move(ys)) {
  const auto c = static_cast<std::size_t>(channels);
  const int srcWidth = xs_.from(), srcHeight = ys_.from(), dstWidth = xs_.to(), dstHeight = ys_.to();
  const double sw = srcWidth, sh = srcHeight, dw = dstWidth, dh = dstHeight;
  // Work of each order, counting a vectorised add as a quarter of a scalar one.
  const double perSourceRow = 1.0 + dh / sh;
  const double verticalFirst = sh * sw * perSourceRow / 4 + dh * (sw + dw);
  const double horizontalFirst = sh * (sw + dw) + sh * dw * perSourceRow / 4;
  verticalFirst_ = verticalFirst <= horizontalFirst;
  scale_ = 1.0 / (static_cast<double>(xs_.total()) * static_cast<double>(ys_.total()));
  // Left unset: every target row is written once, when it closes. Clearing gigabytes of a
  // huge target first would hold up a stop for seconds.
  window_ = window > 0 && window < dstHeight ? window : dstHeight;
  out_ = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(dstWidth) *
                                                 static_cast<std::size_t>(window_) * c);

  taps_ = std::min(xs_.maxCount(), srcWidth);
  PadTaps(xs_, taps_, tapFirst_, tapUnits_);
  planeTaps_ = (xs_.maxCount() + 3) / 4 * 4;
  planeKernel_ = channels == 1 && planeTaps_ <= srcWidth && HorizontalPlaneVectorised();
  // A row's sums are at most 255 · the vertical total, each target's at most that times the
  // horizontal total.
  const double largestSum = 255.0 * static_cast<double>(xs_.total()) * static_cast<double>(ys_.total());
  narrowKernel_ = planeKernel_ && (planeTaps_ == 4 || planeTaps_ == 8) && largestSum < 2147483648.0;
  if (narrowKernel_) {
    PadTaps(xs_, planeTaps_, planeFirst_, narrowUnits_);
  } else if (planeKernel_) {
    PadTaps(xs_, planeTaps_, planeFirst_, planeUnits_);
  }
  ringRows_ = MaxOverlap(ys_);
  if (verticalFirst_) {
    ring_.assign(static_cast<std::size_t>(ringRows_) * static_cast<std::size_t>(srcWidth) * c, 0);
  } else {
    rowSums_.resize(static_cast<std::size_t>(dstWidth) * c);
    sums_.assign(static_cast<std::size_t>(ringRows_) * rowSums_.size(), 0.0);
  }
}

void AreaStretcher::AddRow(const std::uint8_t* row) {
  assert(nextRow_ < ys_.from());
  const int y = nextRow_++;
  if (verticalFirst_) {
    AddRowVerticalFirst(row, y);
  } else {
    AddRowHorizontalFirst(row, y);
  }
}

void AreaStretcher::AddRowVerticalFirst(const std::uint8_t* src, int y) {
  const std::size_t width = static_cast<std::size_t>(xs_.from()) * static_cast<std::size_t>(channels_);
  const std::size_t outWidth = static_cast<std::size_t>(xs_.to()) * static_cast<std::size_t>(channels_);
  // Target row i lives in ring slot i % ringRows_ while it is open; no two open rows share
  // a slot, since at most ringRows_ are open at once.
  for (int i = firstOpen_; i < ys_.to() && ys_.first(i) <= y; ++i) {
    const std::int32_t w = ys_.units(i)[y - ys_.first(i)];
    std::int32_t* acc = &ring_[static_cast<std::size_t>(i % ringRows_) * width];
    if (y == ys_.first(i)) {
      MultiplyRow(acc, src, w, width);
    } else {
      MultiplyAddRow(acc, src, w, width);
    }
  }
  // Rows whose last source row this was are complete: average them horizontally.
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y + 1) {
    const std::int32_t* sums = &ring_[static_cast<std::size_t>(firstOpen_ % ringRows_) * width];
    float* out = &out_[static_cast<std::size_t>(firstOpen_ % window_) * outWidth];
    if (narrowKernel_) {
      HorizontalPlaneNarrow(sums, planeFirst_.data(), narrowUnits_.data(), planeTaps_, xs_.to(), scale_, out);
    } else if (planeKernel_) {
      HorizontalPlane(sums, planeFirst_.data(), planeUnits_.data(), planeTaps_, xs_.to(), scale_, out);
    } else {
      HorizontalRow(sums, tapFirst_.data(), tapUnits_.data(), taps_, xs_.to(), channels_, scale_, out);
    }
    if (rounded_ != nullptr) RoundRow(out, rounded_ + static_cast<std::size_t>(firstOpen_) * outWidth, outWidth);
    ++firstOpen_;
  }
}

void AreaStretcher::AddRowHorizontalFirst(const std::uint8_t* src, int y) {
  // Whole numbers below 2^53 all the way, so doubles hold them exactly.
  const int c = channels_;
  for (int x = 0; x < xs_.to(); ++x) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(xs_.first(x)) * c;
    const std::int32_t* w = xs_.units(x);
    for (int ch = 0; ch < c; ++ch) {
      std::int64_t sum = 0;
      for (int k = 0; k < xs_.count(x); ++k) sum += std::int64_t{w[k]} * s[k * c + ch];
      rowSums_[static_cast<std::size_t>(x * c + ch)] = static_cast<double>(sum);
    }
  }
  const std::size_t width = rowSums_.size();
  // Target row i lives in slot i % ringRows_ while it is open, as in the other order.
  for (int i = firstOpen_; i < ys_.to() && ys_.first(i) <= y; ++i) {
    const double w = ys_.units(i)[y - ys_.first(i)];
    double* acc = &sums_[static_cast<std::size_t>(i % ringRows_) * width];
    if (y == ys_.first(i)) {
      for (std::size_t k = 0; k < width; ++k) acc[k] = w * rowSums_[k];
    } else {
      for (std::size_t k = 0; k < width; ++k) acc[k] += w * rowSums_[k];
    }
  }
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y + 1) {
    const double* acc = &sums_[static_cast<std::size_t>(firstOpen_ % ringRows_) * width];
    float* out = &out_[static_cast<std::size_t>(firstOpen_ % window_) * width];
    for (std::size_t k = 0; k < width; ++k) out[k] = static_cast<float>(acc[k] * scale_);
    if (rounded_ != nullptr) RoundRow(out, rounded_ + static_cast<std::size_t>(firstOpen_) * width, width);
    ++firstOpen_;
  }
}

const float* AreaStretcher::row(int i) const {
  assert(i < firstOpen_ && i >= firstOpen_ - window_);
  return &out_[static_cast<std::size_t>(i % window_) * static_cast<std::size_t>(xs_.to()) *
               static_cast<std::size_t>(channels_)];
}

}  // namespace picresize::imaging
