#include "imaging/stretch_kernels.h"


namespace picresize::imaging {

namespace {

// The loops themselves, inlined into each version below; restrict lets them vectorise.
inline void Multiply(std::int32_t* __restrict acc, const std::uint8_t* __restrict in, std::int32_t w, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) acc[k] = w * static_cast<std::int32_t>(in[k]);
}
inline void MultiplyAdd(std::int32_t* __restrict acc, const std::uint8_t* __restrict in, std::int32_t w,
                        std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) acc[k] += w * static_cast<std::int32_t>(in[k]);
}

// Sums of at most 2^31 · 2^31 · taps fit in 64 bits for the sizes the stretch takes; the one
// division happens in double, whose 53 bits hold any such sum exactly.
// kChannels and kTaps 0: given at run time; otherwise fixed, so that the compiler unrolls.
template <int kChannels, int kTaps>
inline void Horizontal(const std::int32_t* __restrict in, const int* __restrict first,
                       const std::int32_t* __restrict units, int givenTaps, int targets, int channels, double scale,
                       float* __restrict out) {
  const int c = kChannels > 0 ? kChannels : channels;
  const int taps = kTaps > 0 ? kTaps : givenTaps;
  for (int x = 0; x < targets; ++x) {
    const std::int32_t* s = in + static_cast<std::ptrdiff_t>(first[x]) * c;
    const std::int32_t* w = units + static_cast<std::ptrdiff_t>(x) * taps;
    for (int ch = 0; ch < c; ++ch) {
      std::int64_t sum = 0;
      for (int t = 0; t < taps; ++t) sum += std::int64_t{w[t]} * s[t * c + ch];
      out[x * c + ch] = static_cast<float>(static_cast<double>(sum) * scale);
    }
  }
}

template <int kChannels>
inline void HorizontalTaps(const std::int32_t* in, const int* first, const std::int32_t* units, int taps,
                           int targets, int channels, double scale, float* out) {
  switch (taps) {
    case 1: return Horizontal<kChannels, 1>(in, first, units, taps, targets, channels, scale, out);
    case 2: return Horizontal<kChannels, 2>(in, first, units, taps, targets, channels, scale, out);
    case 3: return Horizontal<kChannels, 3>(in, first, units, taps, targets, channels, scale, out);
    case 4: return Horizontal<kChannels, 4>(in, first, units, taps, targets, channels, scale, out);
    case 5: return Horizontal<kChannels, 5>(in, first, units, taps, targets, channels, scale, out);
    case 6: return Horizontal<kChannels, 6>(in, first, units, taps, targets, channels, scale, out);
    default: return Horizontal<kChannels, 0>(in, first, units, taps, targets, channels, scale, out);
  }
}

inline void HorizontalAny(const std::int32_t* in, const int* first, const std::int32_t* units, int taps, int targets,
                          int channels, double scale, float* out) {
  if (channels == 1) {
    HorizontalTaps<1>(in, first, units, taps, targets, 1, scale, out);
  } else if (channels == 3) {
    HorizontalTaps<3>(in, first, units, taps, targets, 3, scale, out);
  } else {
    Horizontal<0, 0>(in, first, units, taps, targets, channels, scale, out);
  }
}

// The nearest 8-bit value; NaN and below 0 give 0. Branch-free, so that it vectorises.
inline void Round(const float* __restrict in, std::uint8_t* __restrict out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    // Clamped in integers after the truncation; the float clamp first keeps the conversion
    // in range (cvttps gives INT_MIN for NaN and out-of-range values, which ends at 0).
    const float v = in[k] + 0.5f;
    const float c = v > 256.0f ? 256.0f : v;
    int i = static_cast<int>(c);
    i = i < 0 ? 0 : i;
    i = i > 255 ? 255 : i;
    out[k] = static_cast<std::uint8_t>(i);
  }
}

}  // namespace

// The reference versions: no vectorising at all.
__attribute__((optimize("no-tree-vectorize"), flatten)) void MultiplyRowPortable(std::int32_t* acc, const std::uint8_t* in,
                                                                        std::int32_t w, std::size_t n) {
  Multiply(acc, in, w, n);
}
__attribute__((optimize("no-tree-vectorize"), flatten)) void MultiplyAddRowPortable(std::int32_t* acc, const std::uint8_t* in,
                                                                           std::int32_t w, std::size_t n) {
  MultiplyAdd(acc, in, w, n);
}
__attribute__((optimize("no-tree-vectorize"), flatten)) void HorizontalRowPortable(const std::int32_t* in, const int* first,
                                                                          const std::int32_t* units, int taps,
                                                                          int targets, int channels, double scale,
                                                                          float* out) {
  HorizontalAny(in, first, units, taps, targets, channels, scale, out);
}

__attribute__((optimize("no-tree-vectorize"), flatten)) void RoundRowPortable(const float* in, std::uint8_t* out,
                                                                             std::size_t n) {
  Round(in, out, n);
}

// The versions the stretch calls. "default" is the baseline x86-64 build (SSE2).
__attribute__((target_clones("avx2", "default"), flatten)) void MultiplyRow(std::int32_t* acc, const std::uint8_t* in,
                                                                  std::int32_t w, std::size_t n) {
  Multiply(acc, in, w, n);
}
__attribute__((target_clones("avx2", "default"), flatten)) void MultiplyAddRow(std::int32_t* acc, const std::uint8_t* in,
                                                                     std::int32_t w, std::size_t n) {
  MultiplyAdd(acc, in, w, n);
}
__attribute__((optimize("no-tree-vectorize"), flatten)) void HorizontalRow(const std::int32_t* in, const int* first,
                                                                    const std::int32_t* units, int taps, int targets,
                                                                    int channels, double scale, float* out) {
  HorizontalAny(in, first, units, taps, targets, channels, scale, out);
}

}  // namespace picresize::imaging

namespace picresize::imaging {

__attribute__((target_clones("avx2", "default"), flatten)) void RoundRow(const float* in, std::uint8_t* out,
                                                                        std::size_t n) {
  Round(in, out, n);
}

}  // namespace picresize::imaging
