// AreaStretcher: the area-average stretch of a picture that arrives row by row.
//
// Feed the source's rows in order (interleaved, `channels` 8-bit samples per pixel), so a
// decoder's rows can stream through it and the whole source is never held. The sums are
// whole numbers: samples times the axes' integer area weights (AxisWeights::units), added
// in integers and divided once per target sample, so the result is the exact area average
// up to that one division (no rounding on the way, in any order of adds). Two orders of the
// same separable sums, picked by their cost for the sizes at hand:
//  - vertical first (the usual case of a shrink): each source row is added, with its
//    vertical weight, into the few target rows that cover it, kept at source width; a
//    target row is averaged horizontally as soon as its last source row is in. The adds
//    run over contiguous samples (vectorised, AVX2 where the CPU has it), the horizontal
//    pass only over target rows, with the same number of weights for every target.
//  - horizontal first (a source much wider than tall going the other way): each source
//    row is averaged horizontally at once, then added into the target rows that cover it.
// Uniform in gives uniform out and the mean survives, because both axes' weights sum to
// their total. The target is kept whole, or only its last few closed rows, for a caller
// that takes each row as it closes (the target then never sits in memory as floats).
// Enlarging (more target rows than source rows), a window or a rounded target keeps the last
// few source rows instead of the open target rows, and sums each target row from them when
// it closes or is asked for: one source row can reach thousands of target rows, whose sums
// would otherwise all be open at once. The sums are the same whole numbers either way.
// One instance per picture and thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/resample/area_weights.h"

namespace picresize::imaging {

class AreaStretcher {
 public:
  // Over the two axes' weights (see AxisWeights: a scaled decoder's partial last pixels;
  // every size >= 1), keeping only the last `window` closed target rows when
  // 0 < window < the target's height.
  AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, int window = 0);
  // The same, rounding each target row to 8 bits into `rounded` (the whole target,
  // dstWidth·dstHeight·channels) as soon as it closes; no average is kept.
  AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, std::uint8_t* rounded);

  // The next source row: srcWidth·channels samples.
  void AddRow(const std::uint8_t* row);
  int rowsAdded() const { return nextRow_; }

  // Target rows whose every source row is in, in order from the top.
  int rowsDone() const { return firstOpen_; }
  // Closed target row i as unrounded averages, dstWidth·channels of them; with a window,
  // only rows rowsDone() - window <= i < rowsDone() are still there. Enlarging, the row is
  // summed when asked for, into a buffer that the next call of row() or AddRow() reuses.
  const float* row(int i) const;

  // Without a window, once every row is in: the whole target, dstWidth·dstHeight·channels,
  // as unrounded averages.
  const float* result() const { return out_.get(); }

 private:
  AreaStretcher(AxisWeights xs, AxisWeights ys, int channels, int window, std::uint8_t* rounded);
  void AddRowVerticalFirst(const std::uint8_t* row, int y);
  void AddRowHorizontalFirst(const std::uint8_t* row, int y);
  // Gathering: keeps source row y, then closes (and rounds) the target rows it completes.
  void KeepSourceRow(const std::uint8_t* row, int y);
  // Gathering: target row i from the kept source rows, in out_.
  const float* GatherRow(int i) const;
  // One row of vertical sums at source width averaged horizontally into `out`.
  void Horizontal(const std::int32_t* sums, float* out) const;
  // One source row summed horizontally: dstWidth·channels whole numbers.
  void SumHorizontally(const std::uint8_t* row, double* sums) const;

  int channels_;
  AxisWeights xs_;
  AxisWeights ys_;
  bool verticalFirst_;
  // The horizontal weights padded to the same count for every target, first moved back
  // where a target near the end would otherwise read past the row.
  int taps_ = 0;
  std::vector<int> tapFirst_;
  std::vector<std::int32_t> tapUnits_;
  // One plane on a CPU with AVX2: the taps padded to a multiple of 4, as 32-bit integers
  // where every sum fits them (narrow), else as doubles.
  bool planeKernel_ = false;
  bool narrowKernel_ = false;
  int planeTaps_ = 0;
  std::vector<int> planeFirst_;
  std::vector<double> planeUnits_;
  std::vector<std::int32_t> narrowUnits_;
  double scale_ = 1.0;  // 1 / (both axes' totals)
  std::vector<std::int32_t> ring_;  // vertical first: the open target rows' sums at source width
  int ringRows_ = 0;
  // Horizontal first: the current source row summed horizontally (gathering: the target
  // row's sums being made).
  mutable std::vector<double> rowSums_;
  // Horizontal first: the open target rows' sums (whole numbers); gathering, the kept source
  // rows summed horizontally (source row y in slot y % sourceRows_).
  std::vector<double> sums_;
  // The kept target rows (row i in slot i % window_); gathering, the one row last asked for.
  std::unique_ptr<float[]> out_;
  int window_ = 0;
  std::uint8_t* rounded_ = nullptr;
  bool gather_ = false;
  int askWindow_ = 0;   // gathering: how many closed rows may still be asked for
  int sourceRows_ = 0;  // gathering: source rows kept
  std::vector<std::uint8_t> sourceRing_;  // gathering, vertical first: the kept source rows
  mutable std::vector<std::int32_t> acc_;  // gathering, vertical first: a target row's sums
  mutable int cachedRow_ = -1;              // gathering: the target row in out_, if any
  int nextRow_ = 0;
  int firstOpen_ = 0;  // the first target row that later source rows can still touch
};

// Rounds an average to the nearest 8-bit value.
inline std::uint8_t RoundSample(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 254.5f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

}  // namespace picresize::imaging
