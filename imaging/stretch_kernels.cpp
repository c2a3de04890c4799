#include "imaging/stretch_kernels.h"

#include <immintrin.h>


// The AVX2 and portable versions, picked once when the program loads. Under
// ThreadSanitizer the choosing function (an ifunc resolver) is instrumented but runs before
// the sanitizer's runtime is up, and the program dies at start: there, the portable one.
// Clang takes neither flatten beside target_clones nor GCC's optimize attribute, which
// keeps the portable loops scalar (the reference the vector code is held to).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PICRESIZE_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(PICRESIZE_UNDER_TSAN)
#define PICRESIZE_AVX2_CLONES __attribute__((flatten))
#elif defined(__clang__)
#define PICRESIZE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PICRESIZE_AVX2_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#endif
#if defined(__clang__)
#define PICRESIZE_SCALAR __attribute__((flatten))
#else
#define PICRESIZE_SCALAR __attribute__((optimize("no-tree-vectorize"), flatten))
#endif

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
PICRESIZE_SCALAR void MultiplyRowPortable(
    std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n) {
  Multiply(acc, in, w, n);
}
PICRESIZE_SCALAR void MultiplyAddRowPortable(
    std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n) {
  MultiplyAdd(acc, in, w, n);
}
PICRESIZE_SCALAR void HorizontalRowPortable(
    const std::int32_t* in, const int* first, const std::int32_t* units, int taps, int targets, int channels,
    double scale, float* out) {
  HorizontalAny(in, first, units, taps, targets, channels, scale, out);
}

PICRESIZE_SCALAR void RoundRowPortable(const float* in, std::uint8_t* out, std::size_t n) {
  Round(in, out, n);
}

// The versions the stretch calls. "default" is the baseline x86-64 build (SSE2).
PICRESIZE_AVX2_CLONES void MultiplyRow(
    std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n) {
  Multiply(acc, in, w, n);
}
PICRESIZE_AVX2_CLONES void MultiplyAddRow(
    std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n) {
  MultiplyAdd(acc, in, w, n);
}
namespace {

// One plane, four targets at a time, four taps per step: each target's taps are contiguous
// sums, loaded four at once and turned into doubles, which hold every product and sum of the
// stretch exactly, so the result is the portable loop's to the bit. `taps` is a multiple of
// 4 here and no target's taps reach past the row (the stretch pads and places them so).
__attribute__((target("avx2"))) void HorizontalPlaneAvx2(const std::int32_t* in, const int* first,
                                                         const double* units, int taps, int targets, double scale,
                                                         float* out) {
  const __m256d k = _mm256_set1_pd(scale);
  int x = 0;
  for (; x + 4 <= targets; x += 4) {
    __m256d acc[4];
    for (int j = 0; j < 4; ++j) {
      const std::int32_t* s = in + first[x + j];
      const double* w = units + static_cast<std::ptrdiff_t>(x + j) * taps;
      __m256d a = _mm256_setzero_pd();
      for (int t = 0; t < taps; t += 4) {
        const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + t)));
        a = _mm256_add_pd(a, _mm256_mul_pd(v, _mm256_loadu_pd(w + t)));
      }
      acc[j] = a;
    }
    // Lane sums of the four: (a0+a1, b0+b1, a2+a3, b2+b3) pairs, then across the halves.
    const __m256d ab = _mm256_hadd_pd(acc[0], acc[1]);
    const __m256d cd = _mm256_hadd_pd(acc[2], acc[3]);
    const __m256d lo = _mm256_permute2f128_pd(ab, cd, 0x20);
    const __m256d hi = _mm256_permute2f128_pd(ab, cd, 0x31);
    const __m256d sums = _mm256_mul_pd(_mm256_add_pd(lo, hi), k);
    _mm_storeu_ps(out + x, _mm256_cvtpd_ps(sums));
  }
  for (; x < targets; ++x) {
    const std::int32_t* s = in + first[x];
    const double* w = units + static_cast<std::ptrdiff_t>(x) * taps;
    double sum = 0;
    for (int t = 0; t < taps; ++t) sum += w[t] * s[t];
    out[x] = static_cast<float>(sum * scale);
  }
}

}  // namespace

PICRESIZE_SCALAR void HorizontalRow(
    const std::int32_t* in, const int* first, const std::int32_t* units, int taps, int targets, int channels,
    double scale, float* out) {
  HorizontalAny(in, first, units, taps, targets, channels, scale, out);
}

bool HorizontalPlaneVectorised() { return __builtin_cpu_supports("avx2"); }

void HorizontalPlane(const std::int32_t* in, const int* first, const double* units, int taps, int targets,
                     double scale, float* out) {
  HorizontalPlaneAvx2(in, first, units, taps, targets, scale, out);
}

}  // namespace picresize::imaging

namespace picresize::imaging {

PICRESIZE_AVX2_CLONES void RoundRow(const float* in, std::uint8_t* out, std::size_t n) {
  Round(in, out, n);
}

}  // namespace picresize::imaging
