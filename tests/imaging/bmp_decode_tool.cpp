// bmp_decode_tool FILE: our BMP reader's picture on standard output as a binary PPM, or the
// failure on standard error and exit status 1. For the comparison with Pillow
// (bmp_against_pillow.py).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/format/bmp/bmp_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto got = picresize::imaging::DecodeBmp(bytes.data(), bytes.size());
  if (!got.ok()) {
    std::fprintf(stderr, "%d %s\n", got.failure().number, got.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }
  const auto& p = got.value();
  std::printf("P6\n%d %d\n255\n", p.width, p.height);
  std::fwrite(p.pixels.data(), 1, p.pixels.size(), stdout);
  return 0;
}
