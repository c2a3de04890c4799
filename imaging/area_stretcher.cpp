#include "imaging/area_stretcher.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace picresize::imaging {

namespace {

// out += w · in over n samples. Kept apart, with restrict, so that the compiler vectorises it.
void AddScaled(float* __restrict out, const std::uint8_t* __restrict in, float w, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] += w * static_cast<float>(in[k]);
}
void SetScaled(float* __restrict out, const std::uint8_t* __restrict in, float w, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] = w * static_cast<float>(in[k]);
}
void AddScaledFloats(float* __restrict out, const float* __restrict in, float w, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] += w * in[k];
}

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

}  // namespace

AreaStretcher::AreaStretcher(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels)
    : AreaStretcher(AxisWeights(srcWidth, dstWidth), AxisWeights(srcHeight, dstHeight), channels) {}

AreaStretcher::AreaStretcher(AxisWeights xs, AxisWeights ys, int channels)
    : channels_(channels), xs_(std::move(xs)), ys_(std::move(ys)) {
  const auto c = static_cast<std::size_t>(channels);
  const int srcWidth = xs_.from(), srcHeight = ys_.from(), dstWidth = xs_.to(), dstHeight = ys_.to();
  const double sw = srcWidth, sh = srcHeight, dw = dstWidth, dh = dstHeight;
  // Work of each order, counting a vectorised add as a quarter of a scalar one.
  const double perSourceRow = 1.0 + dh / sh;
  const double verticalFirst = sh * sw * perSourceRow / 4 + dh * (sw + dw);
  const double horizontalFirst = sh * (sw + dw) + sh * dw * perSourceRow / 4;
  verticalFirst_ = verticalFirst <= horizontalFirst;
  acc_.assign(static_cast<std::size_t>(dstWidth) * static_cast<std::size_t>(dstHeight) * c, 0.0f);
  if (verticalFirst_) {
    ringRows_ = MaxOverlap(ys_);
    ring_.assign(static_cast<std::size_t>(ringRows_) * static_cast<std::size_t>(srcWidth) * c, 0.0f);
  } else {
    row_.resize(static_cast<std::size_t>(dstWidth) * c);
  }
}

template <typename T>
void AreaStretcher::Horizontal(const T* src, float* out) const {
  const int dw = xs_.to();
  const int c = channels_;
  if (c == 1) {
    for (int x = 0; x < dw; ++x) {
      const T* s = src + xs_.first(x);
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      float sum = 0.0f;
      for (int k = 0; k < n; ++k) sum += w[k] * static_cast<float>(s[k]);
      out[x] = sum;
    }
  } else if (c == 3) {
    for (int x = 0; x < dw; ++x) {
      const T* s = src + 3 * static_cast<std::ptrdiff_t>(xs_.first(x));
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
      for (int k = 0; k < n; ++k, s += 3) {
        s0 += w[k] * static_cast<float>(s[0]);
        s1 += w[k] * static_cast<float>(s[1]);
        s2 += w[k] * static_cast<float>(s[2]);
      }
      out[3 * x] = s0;
      out[3 * x + 1] = s1;
      out[3 * x + 2] = s2;
    }
  } else {
    for (int x = 0; x < dw; ++x) {
      const T* s = src + c * static_cast<std::ptrdiff_t>(xs_.first(x));
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      for (int ch = 0; ch < c; ++ch) {
        float sum = 0.0f;
        for (int k = 0; k < n; ++k) sum += w[k] * static_cast<float>(s[k * c + ch]);
        out[x * c + ch] = sum;
      }
    }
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
    const float w = ys_.weights(i)[y - ys_.first(i)];
    float* acc = &ring_[static_cast<std::size_t>(i % ringRows_) * width];
    if (y == ys_.first(i)) {
      SetScaled(acc, src, w, width);
    } else {
      AddScaled(acc, src, w, width);
    }
  }
  // Rows whose last source row this was are complete: average them horizontally.
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y + 1) {
    Horizontal(&ring_[static_cast<std::size_t>(firstOpen_ % ringRows_) * width],
               &acc_[static_cast<std::size_t>(firstOpen_) * outWidth]);
    ++firstOpen_;
  }
}

void AreaStretcher::AddRowHorizontalFirst(const std::uint8_t* src, int y) {
  Horizontal(src, row_.data());
  const std::size_t width = row_.size();
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y) ++firstOpen_;
  for (int i = firstOpen_; i < ys_.to() && ys_.first(i) <= y; ++i) {
    const float w = ys_.weights(i)[y - ys_.first(i)];
    AddScaledFloats(&acc_[static_cast<std::size_t>(i) * width], row_.data(), w, width);
  }
}

void AreaStretcher::RoundInto(std::uint8_t* out) const {
  for (std::size_t k = 0; k < acc_.size(); ++k) out[k] = RoundSample(acc_[k]);
}

}  // namespace picresize::imaging
