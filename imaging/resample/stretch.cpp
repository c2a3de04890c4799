/*
 * Resizes a whole in-memory picture by feeding its rows, top to bottom, to an AreaStretcher that
 * is handed the output's buffer.
 */
#include <cstring>

#include "imaging/resample/area_stretcher.h"
#include "imaging/picture_io.h"

namespace picresize::imaging {

Picture Stretch(const Picture& source, int width, int height) {
  Picture out;
  out.channels = source.channels;
  out.iccProfile = source.iccProfile;
  // Must precede the casts below, which would turn a negative side into a huge size.
  if (width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  // Widened before multiplying: 40000 × 30000 × 3 is 3.6 billion, past int's range.
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(out.channels);
  if (source.empty()) {
    // Nothing to draw: the canvas keeps its white background.
    out.pixels.assign(size, 255);
    return out;
  }
  // Sized before the stretcher gets the raw pointer; a later reallocation would leave it dangling.
  out.pixels.resize(size);
  AreaStretcher stretcher(AxisWeights(source.width, width), AxisWeights(source.height, height), source.channels,
                          out.pixels.data());
  // Rows are packed without padding: 100 pixels of 3 channels step 300 samples.
  const std::size_t stride = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.channels);
  for (int y = 0; y < source.height; ++y) stretcher.AddRow(source.pixels.data() + static_cast<std::size_t>(y) * stride);
  return out;
}

}  // namespace picresize::imaging
