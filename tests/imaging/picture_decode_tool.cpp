// picture_decode_tool FILE: our reading of FILE by its content (any format) on standard
// output as a binary PPM, or the failure's code and words on standard error and exit status
// 1. For the comparisons with the formats' own decoders (modern_against_references.py).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/decode/picture_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto got = picresize::imaging::DecodePicture(bytes.data(), bytes.size());
  if (!got.ok()) {
    std::fprintf(stderr, "%s %s\n", std::string(got.failure().code()).c_str(), got.failure().Text(picresize::Language::kChinese).c_str());
    return 1;
  }
  const auto& p = got.value();
  if (p.channels != 3) return 3;
  std::printf("P6\n%d %d\n255\n", p.width, p.height);
  std::fwrite(p.pixels.data(), 1, p.pixels.size(), stdout);
  return 0;
}
