#include "imaging/format/jpeg/scan_choice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picresize::imaging::jpeg {

namespace {

// Boxes longer than this gain less from every frequency than one of this length does: they
// are weighed as this long, which reads a scan more often, never less.
constexpr double kLongestBox = 64;

// The first scan of a band sends whole coefficients, of unknown size, not one bit: it is
// weighed as if its coefficients were this many of its own steps (2^Al quantisation steps).
constexpr double kFirstScanSteps = 16;

// Row and column of each zigzag position.
struct ZigZag {
  std::array<std::uint8_t, 64> row{}, column{};
  constexpr ZigZag() {
    int r = 0, c = 0;
    for (int k = 0; k < 64; ++k) {
      row[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(r);
      column[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c);
      if ((r + c) % 2 == 0) {  // going up and right
        if (c == 7) {
          ++r;
        } else if (r == 0) {
          ++c;
        } else {
          --r;
          ++c;
        }
      } else {  // going down and left
        if (r == 7) {
          ++c;
        } else if (c == 0) {
          ++r;
        } else {
          ++r;
          --c;
        }
      }
    }
  }
};
constexpr ZigZag kZigZag;

double Basis(int u, int x) {
  const double scale = u == 0 ? std::numbers::sqrt2 / 4 : 0.5;
  return scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
}

struct AxisGains {
  std::array<double, 8> g{};
};

AxisGains GainsFor(double samples) {
  AxisGains a;
  for (int u = 0; u < 8; ++u) a.g[static_cast<std::size_t>(u)] = BoxGain(u, samples);
  return a;
}

bool Overlap(const JpegScan& a, const JpegScan& b) {
  if (a.se < b.ss || b.se < a.ss) return false;
  for (int i = 0; i < a.componentCount; ++i) {
    for (int j = 0; j < b.componentCount; ++j) {
      if (a.components[static_cast<std::size_t>(i)] == b.components[static_cast<std::size_t>(j)]) return true;
    }
  }
  return false;
}

}  // namespace

bool IdctReads(int idctSize, int row, int column) {
  const auto reads = [idctSize](int k) {
    switch (idctSize) {
      case 4:
        return k != 4;
      case 2:
        return k % 2 == 1 || k == 0;
      case 1:
        return k == 0;
      default:
        return true;
    }
  };
  return reads(row) && reads(column);
}

double BoxGain(int u, double samples) {
  const double length = std::clamp(samples, 1.0, kLongestBox);
  constexpr int kPositions = 16;
  double sum = 0;
  for (int p = 0; p < kPositions; ++p) {
    const double start = p * 8.0 / kPositions;
    const double end = start + length;
    for (int block = 0; block * 8 < end; ++block) {
      double a = 0;
      for (int x = 0; x < 8; ++x) {
        const double from = std::max<double>(block * 8 + x, start);
        const double to = std::min<double>(block * 8 + x + 1, end);
        if (to > from) a += (to - from) * Basis(u, x);
      }
      a /= length;
      sum += a * a;
    }
  }
  return std::sqrt(sum / kPositions);
}

std::vector<bool> ChooseScans(const ScanFrame& frame, const std::vector<JpegScan>& scans, double tolerance) {
  std::vector<bool> read(scans.size(), true);
  // Each component's plane: its samples per output pixel, and the gains along each axis.
  struct Plane {
    const ScanComponent* component;
    AxisGains x, y;
  };
  std::vector<Plane> planes;
  for (const ScanComponent& c : frame.components) {
    const double sx = frame.footprintX * c.hSamp / frame.maxHSamp;
    const double sy = frame.footprintY * c.vSamp / frame.maxVSamp;
    planes.push_back({&c, GainsFor(sx), GainsFor(sy)});
  }
  const auto planeOf = [&](int id) -> const Plane* {
    for (const Plane& p : planes) {
      if (p.component->id == id) return &p;
    }
    return nullptr;
  };
  for (std::size_t s = 0; s < scans.size(); ++s) {
    const JpegScan& scan = scans[s];
    if (scan.ss == 0) continue;  // DC: always read
    double worst = 0;
    for (int i = 0; i < scan.componentCount; ++i) {
      const Plane* plane = planeOf(scan.components[static_cast<std::size_t>(i)]);
      if (plane == nullptr) return std::vector<bool>(scans.size(), true);
      for (int k = scan.ss; k <= scan.se; ++k) {
        const int r = kZigZag.row[static_cast<std::size_t>(k)];
        const int c = kZigZag.column[static_cast<std::size_t>(k)];
        if (!IdctReads(plane->component->idctSize, r, c)) continue;
        const double step = plane->component->quant[static_cast<std::size_t>(r * 8 + c)];
        const double error = step * std::ldexp(1.0, scan.al) * (scan.ah == 0 ? kFirstScanSteps : 1.0) *
                             plane->x.g[static_cast<std::size_t>(c)] * plane->y.g[static_cast<std::size_t>(r)];
        worst = std::max(worst, error);
      }
    }
    read[s] = worst > tolerance;
  }
  // A scan that is read needs every earlier scan of the same coefficients.
  for (std::size_t s = scans.size(); s-- > 0;) {
    if (!read[s]) continue;
    for (std::size_t t = 0; t < s; ++t) {
      if (Overlap(scans[t], scans[s])) read[t] = true;
    }
  }
  return read;
}

}  // namespace picresize::imaging::jpeg
