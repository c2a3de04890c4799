// load_bench: the load and stretch of PNG, GIF and BMP content (or any picture) onto a
// target, one core, as the batch does it (LoadStretched, with the memory estimate asked
// first), the median over rounds.
//
//   load_bench [--rounds N] [--width W] [--height H] FILE...
//
// Prints per file: the median milliseconds per load and the estimate the batch reserves.
// One round of one file, run under /usr/bin/time -f %M, gives that load's peak memory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_io.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  int rounds = 5, width = 300, height = 400;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      width = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc) {
      height = std::atoi(argv[++i]);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  int failed = 0;
  for (const std::string& file : files) {
    std::vector<double> ms;
    std::uint64_t estimate = 0;
    for (int r = 0; r < rounds; ++r) {
      picresize::imaging::LoadOptions options;
      options.saveType = ".jpg";
      options.reserveMemory = [&estimate](std::uint64_t bytes) {
        estimate = bytes;
        return true;
      };
      const auto start = Clock::now();
      const auto got = picresize::imaging::LoadStretched(file, width, height, options);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!got.ok()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), got.failure().Text(picresize::Language::kChinese).c_str());
        ++failed;
        break;
      }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s\t%.1f ms\testimate %.0f MiB\n", file.c_str(), ms[ms.size() / 2], static_cast<double>(estimate) / (1 << 20));
  }
  return failed == 0 ? 0 : 1;
}
