// stretch_bench: the area-average stretch alone, in nanoseconds per source sample.
//
//   stretch_bench [--rounds N] [--dump FILE] PLANE.pgm WxH[,WxH...]
//
// Loads one 8-bit plane (binary PGM), then for each target size times AreaStretcher over
// the plane, row by row as the decoder feeds it, each target row rounded to 8 bits as it
// closes; prints the median over the rounds. --dump writes the last result of the first size as PGM, for
// checking a peer's output against ours. One thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/resample/area_stretcher.h"

using picresize::imaging::AreaStretcher;
using picresize::imaging::AxisWeights;
using Clock = std::chrono::steady_clock;

namespace {

bool ReadPgm(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  if (magic != "P5" || maxval != 255 || w < 1 || h < 1) return false;
  in.get();
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  std::string dump;
  int arg = 1;
  for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
    if (std::strcmp(argv[arg], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[arg + 1]));
    if (std::strcmp(argv[arg], "--dump") == 0) dump = argv[arg + 1];
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: stretch_bench [--rounds N] [--dump FILE] PLANE.pgm WxH[,WxH...]\n");
    return 2;
  }
  int w = 0, h = 0;
  std::vector<std::uint8_t> plane;
  if (!ReadPgm(argv[arg], w, h, plane)) {
    std::fprintf(stderr, "cannot read %s\n", argv[arg]);
    return 1;
  }
  bool first = true;
  for (const char* p = argv[arg + 1]; *p;) {
    char* end = nullptr;
    const int tw = static_cast<int>(std::strtol(p, &end, 10));
    const int th = static_cast<int>(std::strtol(end + 1, &end, 10));
    p = *end == ',' ? end + 1 : end;
    std::vector<double> ns;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th));
    for (int r = 0; r < rounds; ++r) {
      const auto t0 = Clock::now();
      // Each row rounded into the result as it closes, as the picture loads do.
      AreaStretcher s(AxisWeights(w, tw), AxisWeights(h, th), 1, out.data());
      for (int y = 0; y < h; ++y) s.AddRow(plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
      ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / (double(w) * h));
    }
    std::sort(ns.begin(), ns.end());
    std::printf("ours %dx%d -> %dx%d: %.3f ns per source sample (median of %d)\n", w, h, tw, th, ns[ns.size() / 2], rounds);
    if (first && !dump.empty()) {
      std::ofstream o(dump, std::ios::binary);
      o << "P5\n" << tw << " " << th << "\n255\n";
      o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    first = false;
  }
  return 0;
}
