// The highest quality whose encoded file fits a number of bytes, found with few encodes.
//
// Each encoder's file grows with the quality along much the same curve from one picture to
// the next, only shifted and stretched: a QualityCurve, the mean logarithm of the size at
// qualities 0, 10, ... 80 against the size at 80 (measured on 30 photographs at 300 × 400
// by bench/imaging/quality_curves.sh). The first guess puts the one size known on that
// curve; once sizes on both sides of the limit are known, the curve is stretched between
// them. The guesses are
// rounded down, so the search mostly ends with the quality that fits and the one above it.
// After four encodes, where a picture's curve is plainly not of that shape, it halves.
// On the corpus's photographs at 300 × 400 under 10K and 20K, a picture that needs a search
// takes 3.2 to 4.8 encodes (halving takes 7); one that fits at the highest quality asked for
// takes one. Plain functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/result.h"

namespace picresize::imaging {

// ln(size(q) / size(80)) at q = 0, 10, ..., 80; above 80 the last step's slope goes on.
using QualityCurve = std::array<double, 9>;
extern const QualityCurve kJpegCurve;
extern const QualityCurve kWebpCurve;
extern const QualityCurve kAvifCurve;

struct FittedBytes {
  std::vector<std::uint8_t> bytes;  // the file at `quality`
  int quality = 0;
  int encodes = 0;
};

// `encode(q)` gives the file at quality q. Searches qualities `lowest` to `highest`; fails
// with kDoesNotFit (the limit its detail) when even `lowest` gives more than `maxBytes`, and
// with encode's failure when an encode fails. The answer is right wherever the size grows
// with the quality; the curve only saves encodes.
Result<FittedBytes> FitBytes(const std::function<Result<std::vector<std::uint8_t>>(int quality)>& encode,
                             std::uint64_t maxBytes, int lowest, int highest, const QualityCurve& curve);

}  // namespace picresize::imaging
