#include "imaging/resample/stretch_kernels.h"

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

// JFIF's YCbCr to RGB over a row: the three channels of a chunk are worked out side by side as
// plain float lanes (the same operations in the same order, so the same numbers), rounded
// as Round does, then interleaved.
inline void YCbCrRow(const float* __restrict y, const float* __restrict cb, const float* __restrict cr,
                     std::size_t n, std::uint8_t* __restrict rgb) {
  constexpr std::size_t kChunk = 64;
  alignas(32) float r[kChunk], g[kChunk], b[kChunk];
  alignas(32) std::uint8_t r8[kChunk], g8[kChunk], b8[kChunk];
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = n - start < kChunk ? n - start : kChunk;
    const float* py = y + start;
    const float* pb = cb + start;
    const float* pr = cr + start;
    for (std::size_t k = 0; k < m; ++k) {
      const float bb = pb[k] - 128.0f;
      const float rr = pr[k] - 128.0f;
      r[k] = py[k] + 1.402f * rr;
      g[k] = py[k] - 0.344136286f * bb - 0.714136286f * rr;
      b[k] = py[k] + 1.772f * bb;
    }
    Round(r, r8, m);
    Round(g, g8, m);
    Round(b, b8, m);
    std::uint8_t* o = rgb + 3 * start;
    for (std::size_t k = 0; k < m; ++k) {
      o[3 * k] = r8[k];
      o[3 * k + 1] = g8[k];
      o[3 * k + 2] = b8[k];
    }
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
PICRESIZE_SCALAR void YCbCrRowToRgbPortable(const float* y, const float* cb, const float* cr, std::size_t n,
                                            std::uint8_t* rgb) {
  YCbCrRow(y, cb, cr, n, rgb);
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
// kTaps 0: given at run time; 4 and 8 (most shrinks by up to 7 ×) are fixed, so that the
// compiler unrolls them and keeps the sums in registers.
template <int kTaps>
__attribute__((target("avx2"), always_inline)) inline void HorizontalPlaneTaps(
    const std::int32_t* in, const int* first, const double* units, int givenTaps, int targets, double scale,
    float* out) {
  const int taps = kTaps > 0 ? kTaps : givenTaps;
  const __m256d k = _mm256_set1_pd(scale);
  int x = 0;
  for (; x + 4 <= targets; x += 4) {
    __m256d acc[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const std::int32_t* s = in + first[x + j];
      const double* w = units + static_cast<std::ptrdiff_t>(x + j) * taps;
      __m256d a = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                                _mm256_loadu_pd(w));
      for (int t = 4; t < taps; t += 4) {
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

__attribute__((target("avx2"))) void HorizontalPlaneAvx2(const std::int32_t* in, const int* first,
                                                         const double* units, int taps, int targets, double scale,
                                                         float* out) {
  switch (taps) {
    case 4: return HorizontalPlaneTaps<4>(in, first, units, taps, targets, scale, out);
    case 8: return HorizontalPlaneTaps<8>(in, first, units, taps, targets, scale, out);
    default: return HorizontalPlaneTaps<0>(in, first, units, taps, targets, scale, out);
  }
}

// Two 4-sample pieces of a row in one register: `a` in the low half, `b` in the high.
__attribute__((target("avx2"), always_inline)) inline __m256i LoadPair(const std::int32_t* a, const std::int32_t* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Four whole sums to floats as (float)((double)sum · scale), the portable loop's way.
__attribute__((target("avx2"), always_inline)) inline void StoreScaled(__m128i sums, __m256d scale, float* out) {
  _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(sums), scale)));
}

// Eight targets a step, unrolled so that the products stay in registers. With 4 taps, targets x+j and x+4+j share a register, so that three
// rounds of pairwise adds leave the eight sums in order; with 8 taps, each has its own, and
// the two halves are added last. The products and sums are whole numbers below 2^31.
template <int kTaps>
__attribute__((target("avx2"), always_inline)) inline void HorizontalNarrowTaps(
    const std::int32_t* in, const int* first, const std::int32_t* units, int targets, double scale, float* out) {
  const __m256d k = _mm256_set1_pd(scale);
  int x = 0;
  for (; x + 8 <= targets; x += 8) {
    const int* f = first + x;
    const std::int32_t* w = units + static_cast<std::ptrdiff_t>(x) * kTaps;
    if constexpr (kTaps == 4) {
      __m256i p[4];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        p[j] = _mm256_mullo_epi32(LoadPair(in + f[j], in + f[j + 4]), LoadPair(w + 4 * j, w + 4 * (j + 4)));
      }
      const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(p[0], p[1]), _mm256_hadd_epi32(p[2], p[3]));
      StoreScaled(_mm256_castsi256_si128(s), k, out + x);
      StoreScaled(_mm256_extracti128_si256(s, 1), k, out + x + 4);
    } else {
      __m256i p[8];
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        p[j] = _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + f[j])),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8 * j)));
      }
#pragma GCC unroll 2
      for (int half = 0; half < 2; ++half) {
        const __m256i* q = p + 4 * half;
        const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(q[0], q[1]), _mm256_hadd_epi32(q[2], q[3]));
        StoreScaled(_mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1)), k, out + x + 4 * half);
      }
    }
  }
  for (; x < targets; ++x) {
    const std::int32_t* s = in + first[x];
    const std::int32_t* w = units + static_cast<std::ptrdiff_t>(x) * kTaps;
    std::int32_t sum = 0;
    for (int t = 0; t < kTaps; ++t) sum += w[t] * s[t];
    out[x] = static_cast<float>(static_cast<double>(sum) * scale);
  }
}

__attribute__((target("avx2"))) void HorizontalNarrowAvx2(const std::int32_t* in, const int* first,
                                                          const std::int32_t* units, int taps, int targets,
                                                          double scale, float* out) {
  if (taps == 4) {
    HorizontalNarrowTaps<4>(in, first, units, targets, scale, out);
  } else {
    HorizontalNarrowTaps<8>(in, first, units, targets, scale, out);
  }
}

}  // namespace

void HorizontalPlaneNarrow(const std::int32_t* in, const int* first, const std::int32_t* units, int taps,
                           int targets, double scale, float* out) {
  HorizontalNarrowAvx2(in, first, units, taps, targets, scale, out);
}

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
PICRESIZE_AVX2_CLONES void YCbCrRowToRgb(const float* y, const float* cb, const float* cr, std::size_t n,
                                         std::uint8_t* rgb) {
  YCbCrRow(y, cb, cr, n, rgb);
}

}  // namespace picresize::imaging
