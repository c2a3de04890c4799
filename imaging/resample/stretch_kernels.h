// The stretch's inner loops, over whole numbers: source samples times integer area weights.
//
// Each exists twice: as a plain loop (the reference, and what any CPU runs) and as the
// version that the stretch calls, compiled for AVX2 as well and picked at load time by the
// CPU it runs on (GCC's function multi-versioning). Integer sums do not depend on the order
// of the adds, so both give the same numbers on every CPU. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picresize::imaging {

// acc[k] = w · in[k] (first), or acc[k] += w · in[k] (add), over n samples.
void MultiplyRow(std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n);
void MultiplyAddRow(std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n);
void MultiplyRowPortable(std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n);
void MultiplyAddRowPortable(std::int32_t* acc, const std::uint8_t* in, std::int32_t w, std::size_t n);

// The horizontal pass over one row of `channels`-interleaved sums: for every target x and
// channel ch, out[x·channels + ch] = Σ_t units[x·taps + t] · in[(first[x] + t)·channels + ch],
// then times `scale` (1 / the weights' total). Every target has exactly `taps` weights
// (padded with zeros), so the loop never branches on a target's own width.
void HorizontalRow(const std::int32_t* in, const int* first, const std::int32_t* units, int taps, int targets,
                   int channels, double scale, float* out);
void HorizontalRowPortable(const std::int32_t* in, const int* first, const std::int32_t* units, int taps,
                           int targets, int channels, double scale, float* out);

// The same for one plane (channels 1) with the weights as doubles and `taps` a multiple of
// 4, every target's taps inside the row, with AVX2; only where HorizontalPlaneVectorised().
bool HorizontalPlaneVectorised();
void HorizontalPlane(const std::int32_t* in, const int* first, const double* units, int taps, int targets,
                     double scale, float* out);
// The same again over 32-bit integers, 8 lanes wide, where every target's whole sum is
// below 2^31 and `taps` is 4 or 8; also only where HorizontalPlaneVectorised(). Each sum is
// exact, so the result is the other kernels' (HorizontalRowPortable's) to the bit.
void HorizontalPlaneNarrow(const std::int32_t* in, const int* first, const std::int32_t* units, int taps,
                           int targets, double scale, float* out);

// One row of unrounded Y, Cb, Cr averages to interleaved R, G, B, n pixels: JFIF's YCbCr
// (the JPEG standard's full-range BT.601), each channel then rounded as RoundRow does.
void YCbCrRowToRgb(const float* y, const float* cb, const float* cr, std::size_t n, std::uint8_t* rgb);
void YCbCrRowToRgbPortable(const float* y, const float* cb, const float* cr, std::size_t n, std::uint8_t* rgb);

// out[k] = in[k] rounded to the nearest 8-bit value (as RoundSample).
void RoundRow(const float* in, std::uint8_t* out, std::size_t n);
void RoundRowPortable(const float* in, std::uint8_t* out, std::size_t n);

}  // namespace picresize::imaging
