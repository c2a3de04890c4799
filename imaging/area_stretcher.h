// AreaStretcher: the area-average stretch of a picture that arrives row by row.
//
// Feed the source's rows in order (interleaved, `channels` 8-bit samples per pixel); each
// is averaged horizontally into a row of the target width at once, then added with its
// vertical weights into the target rows it covers. So only the target (as floats) and one
// row are held, never the whole source: the decoder's rows can stream through it. Uniform
// in gives uniform out and the mean survives, because both axes' weights sum to 1.
// One instance per picture and thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/area_weights.h"

namespace picresize::imaging {

class AreaStretcher {
 public:
  // All sizes >= 1; dstWidth·dstHeight·channels must be allocatable.
  AreaStretcher(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels);

  // The next source row: srcWidth·channels samples.
  void AddRow(const std::uint8_t* row);
  int rowsAdded() const { return nextRow_; }

  // The target as unrounded averages, dstWidth·dstHeight·channels, once every row is in.
  const std::vector<float>& result() const { return acc_; }
  // The target rounded to 8 bits.
  void RoundInto(std::uint8_t* out) const;

 private:
  int channels_;
  AxisWeights xs_;
  AxisWeights ys_;
  std::vector<float> row_;   // the current source row averaged horizontally
  std::vector<float> acc_;   // the target
  int nextRow_ = 0;
  int firstOpen_ = 0;        // the first target row that later source rows can still touch
};

// Rounds an average to the nearest 8-bit value.
inline std::uint8_t RoundSample(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 254.5f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

}  // namespace picresize::imaging
