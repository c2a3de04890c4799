#include "imaging/encode/fit_bytes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace picresize::imaging {

// Measured with bench/imaging/quality_curves.sh (libjpeg-turbo's cjpeg, cwebp -m 4 and
// heif-enc at speed 8, the encoders and settings of our own saves).
const QualityCurve kJpegCurve = {-2.69, -1.56, -1.13, -0.87, -0.70, -0.56, -0.42, -0.24, 0.0};
const QualityCurve kWebpCurve = {-1.98, -1.21, -0.97, -0.78, -0.62, -0.49, -0.38, -0.26, 0.0};
const QualityCurve kAvifCurve = {-2.64, -2.14, -1.76, -1.43, -1.11, -0.81, -0.47, -0.25, 0.0};

namespace {

// Encodes guided by the curve before the search falls back to halving.
constexpr int kGuidedEncodes = 4;

double On(const QualityCurve& curve, double q) {
  if (q <= 0) return curve[0];
  const int step = std::min(7, static_cast<int>(q / 10));
  const double t = (q - 10.0 * step) / 10.0;
  return curve[step] + (curve[step + 1] - curve[step]) * t;  // t > 1 above 80: the last slope on
}

// The quality at which the curve reads `value`; the curve rises, so by halving.
double Inverse(const QualityCurve& curve, double value, double highest) {
  double lo = 0, hi = std::max(highest, 80.0);
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (On(curve, mid) < value ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

Result<FittedBytes> FitBytes(const std::function<Result<std::vector<std::uint8_t>>(int quality)>& encode,
                             std::uint64_t maxBytes, int lowest, int highest, const QualityCurve& curve) {
  FittedBytes best;
  int encodes = 0;
  // The highest quality known to fit (with its file) and the lowest known not to, with the
  // logarithms of their sizes.
  int fits = lowest - 1;
  int over = highest + 1;
  double fitsLog = 0;
  double overLog = 0;
  const double limitLog = std::log(static_cast<double>(std::max<std::uint64_t>(maxBytes, 1)));
  int guess = highest;

  while (over - fits > 1) {
    Result<std::vector<std::uint8_t>> file = encode(guess);
    ++encodes;
    if (!file) return file.failure();
    const std::uint64_t size = file.value().size();
    const double sizeLog = std::log(static_cast<double>(std::max<std::uint64_t>(size, 1)));
    if (size <= maxBytes) {
      fits = guess;
      fitsLog = sizeLog;
      best.bytes = std::move(file.value());
      best.quality = guess;
    } else {
      over = guess;
      overLog = sizeLog;
    }
    if (over - fits <= 1) break;
    // This picture's curve: the measured one shifted through the size just seen, and
    // stretched to pass through both ends once there are two.
    double stretch = 1;
    double shift = sizeLog - On(curve, guess);
    if (fits >= lowest && over <= highest) {
      const double span = On(curve, over) - On(curve, fits);
      if (span > 0 && overLog > fitsLog) stretch = (overLog - fitsLog) / span;
      shift = fitsLog - stretch * On(curve, fits);
    }
    guess = static_cast<int>(std::floor(Inverse(curve, (limitLog - shift) / stretch, highest)));
    // A guess beyond what is known goes next to it (the curve was nearly right: the answer
    // lies at that end). After the first few guesses, where this picture's curve is plainly
    // not of the measured shape, the search halves: it stays within a few encodes of halving.
    guess = encodes >= kGuidedEncodes ? fits + (over - fits) / 2 : std::clamp(guess, fits + 1, over - 1);
  }
  if (fits < lowest) return Failure(FailureKind::kDoesNotFit, std::to_string(maxBytes));
  best.encodes = encodes;
  return best;
}

}  // namespace picresize::imaging
