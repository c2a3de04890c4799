#include "imaging/area_stretcher.h"

#include <cassert>

namespace picresize::imaging {

AreaStretcher::AreaStretcher(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                             int channels)
    : channels_(channels), xs_(srcWidth, dstWidth), ys_(srcHeight, dstHeight) {
  row_.resize(static_cast<std::size_t>(dstWidth) * static_cast<std::size_t>(channels));
  acc_.assign(row_.size() * static_cast<std::size_t>(dstHeight), 0.0f);
}

void AreaStretcher::AddRow(const std::uint8_t* src) {
  assert(nextRow_ < ys_.from());
  const int dw = xs_.to();
  const int c = channels_;
  // Horizontal pass: one weighted sum per target pixel and channel.
  if (c == 1) {
    for (int x = 0; x < dw; ++x) {
      const std::uint8_t* s = src + xs_.first(x);
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      float sum = 0.0f;
      for (int k = 0; k < n; ++k) sum += w[k] * static_cast<float>(s[k]);
      row_[static_cast<std::size_t>(x)] = sum;
    }
  } else if (c == 3) {
    for (int x = 0; x < dw; ++x) {
      const std::uint8_t* s = src + 3 * static_cast<std::ptrdiff_t>(xs_.first(x));
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
      for (int k = 0; k < n; ++k, s += 3) {
        s0 += w[k] * static_cast<float>(s[0]);
        s1 += w[k] * static_cast<float>(s[1]);
        s2 += w[k] * static_cast<float>(s[2]);
      }
      float* r = &row_[3 * static_cast<std::size_t>(x)];
      r[0] = s0;
      r[1] = s1;
      r[2] = s2;
    }
  } else {
    for (int x = 0; x < dw; ++x) {
      const std::uint8_t* s = src + c * static_cast<std::ptrdiff_t>(xs_.first(x));
      const float* w = xs_.weights(x);
      const int n = xs_.count(x);
      for (int ch = 0; ch < c; ++ch) {
        float sum = 0.0f;
        for (int k = 0; k < n; ++k) sum += w[k] * static_cast<float>(s[k * c + ch]);
        row_[static_cast<std::size_t>(x * c + ch)] = sum;
      }
    }
  }

  // Vertical pass: this source row goes into every target row that covers it, with that
  // row's weight for it. Target rows' spans only move forward, so a cursor finds them.
  const int y = nextRow_++;
  const std::size_t width = row_.size();
  while (firstOpen_ < ys_.to() && ys_.first(firstOpen_) + ys_.count(firstOpen_) <= y) ++firstOpen_;
  for (int i = firstOpen_; i < ys_.to() && ys_.first(i) <= y; ++i) {
    const float w = ys_.weights(i)[y - ys_.first(i)];
    float* out = &acc_[static_cast<std::size_t>(i) * width];
    for (std::size_t k = 0; k < width; ++k) out[k] += w * row_[k];
  }
}

void AreaStretcher::RoundInto(std::uint8_t* out) const {
  for (std::size_t k = 0; k < acc_.size(); ++k) out[k] = RoundSample(acc_[k]);
}

}  // namespace picresize::imaging
