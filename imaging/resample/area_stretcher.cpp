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

// How many of the latest source rows a gathering stretch keeps so that every target row it
// may still be asked for has all of its source rows: with `window` closed rows readable, row
// i can be asked for until row i + window closes, by which time at most the source rows up
// to that row's last but one are in.
int SourceRowsFor(const AxisWeights& ys, int window) {
  int most = ys.maxCount();
  for (int i = 0; i < ys.to(); ++i) {
    const int later = i + window;
    const int newest = later < ys.to() ? ys.first(later) + ys.count(later) - 1 : ys.from();
    most = std::max(most, newest - ys.first(i));
  }
  return std::min(std::max(most, 1), ys.from());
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
    : AreaStretcher(std::move(xs), std::move(ys), channels, 1, rounded) {}

AreaStretcher::AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, int window)
    : AreaStretcher(std::move(xs), std::move(ys), channels, window, nullptr) {}

AreaStretcher::AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, int window, std::uint8_t* rounded)
    : channels_(channels), xs_(std::move(xs)), ys_(std::move(ys)), rounded_(rounded) {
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
  // Enlarging, one source row reaches many target rows (all 1525 of 65500 x 1 stretched to
  // 65500 x 1525): their open sums, or the closed rows of a window, would hold the whole
  // target several times over. There the last few source rows are kept instead, and each
  // target row is summed from them when it closes or is asked for. A stretch that keeps its
  // whole target has nothing to save by it.
  gather_ = dstHeight > srcHeight && (rounded != nullptr || window > 0);
  if (gather_) {
    askWindow_ = rounded != nullptr ? 1 : window_;
    sourceRows_ = SourceRowsFor(ys_, askWindow_);
    window_ = 1;
  } else {
    ringRows_ = MaxOverlap(ys_);
  }
  out_ = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(dstWidth) *
                                                 static_cast<std::size_t>(window_) * c);
  const std::size_t rows = static_cast<std::size_t>(gather_ ? sourceRows_ : ringRows_);
  if (verticalFirst_) {
    if (gather_) {
      sourceRing_.resize(rows * static_cast<std::size_t>(srcWidth) * c);
      acc_.resize(static_cast<std::size_t>(srcWidth) * c);
    } else {
      ring_.assign(rows * static_cast<std::size_t>(srcWidth) * c, 0);
    }
  } else {
    rowSums_.resize(static_cast<std::size_t>(dstWidth) * c);
    sums_.assign(rows * rowSums_.size(), 0.0);
  }
}

void AreaStretcher::AddRow(const std::uint8_t* row) {
  assert(nextRow_ < ys_.from());
  const int y = nextRow_++;
  if (gather_) {
    KeepSourceRow(row, y);
  } else if (verticalFirst_) {
    AddRowVerticalFirst(row, y);
  } else {
    AddRowHorizontalFirst(row, y);
  }
}

void AreaStretcher::KeepSourceRow(const std::uint8_t* src, int y) {
  const std::size_t slot = static_cast<std::size_t>(y % sourceRows_);
  if (verticalFirst_) {
    const std::size_t width = static_cast<std::size_t>(xs_.from()) * static_cast<std::size_t>(channels_);
    std::copy(src, src + width, sourceRing_.begin() + static_cast<std::ptrdiff_t>(slot * width));
  } else {
    SumHorizontally(src, &sums_[slot * rowSums_.size()]);
  }
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y + 1) {
    if (rounded_ != nullptr) {
      const std::size_t outWidth = static_cast<std::size_t>(xs_.to()) * static_cast<std::size_t>(channels_);
      RoundRow(GatherRow(firstOpen_), rounded_ + static_cast<std::size_t>(firstOpen_) * outWidth, outWidth);
    }
    ++firstOpen_;
  }
}

const float* AreaStretcher::GatherRow(int i) const {
  if (cachedRow_ == i) return out_.get();
  const int first = ys_.first(i);
  const std::int32_t* w = ys_.units(i);
  float* out = out_.get();
  if (verticalFirst_) {
    const std::size_t width = static_cast<std::size_t>(xs_.from()) * static_cast<std::size_t>(channels_);
    const auto source = [&](int k) {
      return &sourceRing_[static_cast<std::size_t>((first + k) % sourceRows_) * width];
    };
    MultiplyRow(acc_.data(), source(0), w[0], width);
    for (int k = 1; k < ys_.count(i); ++k) MultiplyAddRow(acc_.data(), source(k), w[k], width);
    Horizontal(acc_.data(), out);
  } else {
    // The same sums in the same order as the open rows' would be: whole numbers below 2^53.
    const std::size_t width = rowSums_.size();
    const double* r0 = &sums_[static_cast<std::size_t>(first % sourceRows_) * width];
    std::copy(r0, r0 + width, rowSums_.begin());
    for (std::size_t n = 0; n < width; ++n) rowSums_[n] *= w[0];
    for (int k = 1; k < ys_.count(i); ++k) {
      const double* r = &sums_[static_cast<std::size_t>((first + k) % sourceRows_) * width];
      for (std::size_t n = 0; n < width; ++n) rowSums_[n] += w[k] * r[n];
    }
    for (std::size_t n = 0; n < width; ++n) out[n] = static_cast<float>(rowSums_[n] * scale_);
  }
  cachedRow_ = i;
  return out;
}

void AreaStretcher::Horizontal(const std::int32_t* sums, float* out) const {
  if (narrowKernel_) {
    HorizontalPlaneNarrow(sums, planeFirst_.data(), narrowUnits_.data(), planeTaps_, xs_.to(), scale_, out);
  } else if (planeKernel_) {
    HorizontalPlane(sums, planeFirst_.data(), planeUnits_.data(), planeTaps_, xs_.to(), scale_, out);
  } else {
    HorizontalRow(sums, tapFirst_.data(), tapUnits_.data(), taps_, xs_.to(), channels_, scale_, out);
  }
}

void AreaStretcher::SumHorizontally(const std::uint8_t* src, double* sums) const {
  const int c = channels_;
  for (int x = 0; x < xs_.to(); ++x) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(xs_.first(x)) * c;
    const std::int32_t* w = xs_.units(x);
    for (int ch = 0; ch < c; ++ch) {
      std::int64_t sum = 0;
      for (int k = 0; k < xs_.count(x); ++k) sum += std::int64_t{w[k]} * s[k * c + ch];
      sums[x * c + ch] = static_cast<double>(sum);
    }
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
    Horizontal(sums, out);
    if (rounded_ != nullptr) RoundRow(out, rounded_ + static_cast<std::size_t>(firstOpen_) * outWidth, outWidth);
    ++firstOpen_;
  }
}

void AreaStretcher::AddRowHorizontalFirst(const std::uint8_t* src, int y) {
  // Whole numbers below 2^53 all the way, so doubles hold them exactly.
  SumHorizontally(src, rowSums_.data());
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
  if (gather_) {
    assert(i < firstOpen_ && i >= firstOpen_ - askWindow_);
    return GatherRow(i);
  }
  assert(i < firstOpen_ && i >= firstOpen_ - window_);
  return &out_[static_cast<std::size_t>(i % window_) * static_cast<std::size_t>(xs_.to()) *
               static_cast<std::size_t>(channels_)];
}

}  // namespace picresize::imaging
