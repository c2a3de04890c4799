// imaging_bench: per-picture times of our load + stretch + JPEG encode against libjpeg-turbo's
// own decode at the same DCT scale (the floor), one core, side by side in one run; and the
// PSNR of the fast path against the exact area average of the full decode.
//
//   imaging_bench [--headroom H] [--rounds N] [--width W] [--height H] [--out DIR]
//                 [--dump DIR] FILE...
//
// Prints one line per file and a summary; the figures are medians over the rounds. --dump
// writes each exact reference as DIR/<file name>.ref.ppm, for comparing the peers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/decode/file_bytes.h"
#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/picture_io.h"

using namespace picresize::imaging;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// libjpeg-turbo reading the file and decoding it at 1/denom to RGB, nothing else.
bool FloorDecode(const std::string& path, int denom, long& checksum) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return false;
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err{};
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, bytes.value().data(), static_cast<unsigned long>(bytes.value().size()));
  jpeg_read_header(&ci, TRUE);
  ci.scale_num = 1;
  ci.scale_denom = static_cast<unsigned>(denom);
  ci.out_color_space = JCS_RGB;
  jpeg_start_decompress(&ci);
  std::vector<unsigned char> rows(static_cast<std::size_t>(ci.output_width) * 3 * 16);
  JSAMPROW ptr[16];
  for (int i = 0; i < 16; ++i) ptr[i] = rows.data() + static_cast<std::size_t>(i) * ci.output_width * 3;
  while (ci.output_scanline < ci.output_height) jpeg_read_scanlines(&ci, ptr, 16);
  checksum += rows[0];
  jpeg_abort_decompress(&ci);
  jpeg_destroy_decompress(&ci);
  return true;
}

double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return -1;
  double se = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    se += d * d;
  }
  const double mse = se / double(a.pixels.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
  double headroom = kDefaultJpegHeadroom;
  int rounds = 5, width = 300, height = 400;
  std::string out = "/tmp";
  std::string dump;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headroom" && i + 1 < argc) headroom = std::atof(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (a == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--dump" && i + 1 < argc) dump = argv[++i];
    else files.push_back(a);
  }
  double sumOurs = 0, sumFloor = 0, sumPsnr = 0, minPsnr = 1e9;
  long checksum = 0;
  std::printf("%-40s %5s %10s %10s %7s %8s\n", "file", "scale", "ours ms", "floor ms", "ratio", "PSNR dB");
  for (const std::string& f : files) {
    auto exact = LoadPicture(f);
    if (!exact) {
      std::printf("%s: %s\n", f.c_str(), exact.failure().Text(picresize::Language::kChinese).c_str());
      return 1;
    }
    const Picture reference = Stretch(exact.value(), width, height);
    if (!dump.empty() && reference.channels == 3) {
      const std::string name = dump + "/" + f.substr(f.rfind('/') + 1) + ".ref.ppm";
      if (std::FILE* ppm = std::fopen(name.c_str(), "wb")) {
        std::fprintf(ppm, "P6\n%d %d\n255\n", reference.width, reference.height);
        std::fwrite(reference.pixels.data(), 1, reference.pixels.size(), ppm);
        std::fclose(ppm);
      }
    }
    const int denom = ChooseJpegScaleDenom(exact.value().width, exact.value().height, width, height, headroom);
    std::vector<double> ours, floor;
    double psnr = 0;
    const std::string target = out + "/imaging_bench_out.jpg";
    for (int r = 0; r < rounds; ++r) {
      // Interleaved, so that both see the same machine state.
      auto t0 = Clock::now();
      auto bytes = ReadPictureFile(f);
      auto fast = DecodeJpegStretched(bytes.value().data(), bytes.value().size(), width, height, headroom);
      if (!fast) return 1;
      if (!EncodePicture(fast.value(), target, ".jpg", 80, 24, 6)) return 1;
      auto t1 = Clock::now();
      FloorDecode(f, denom, checksum);
      auto t2 = Clock::now();
      ours.push_back(Ms(t1 - t0));
      floor.push_back(Ms(t2 - t1));
      psnr = Psnr(fast.value(), reference);
    }
    const double o = Median(ours), fl = Median(floor);
    sumOurs += o;
    sumFloor += fl;
    sumPsnr += psnr;
    minPsnr = std::min(minPsnr, psnr);
    std::printf("%-40s  1/%d %10.2f %10.2f %7.3f %8.2f\n", f.c_str(), denom, o, fl, o / fl, psnr);
  }
  const double n = double(files.size());
  std::printf("SUMMARY ours_ms=%.2f floor_ms=%.2f ratio=%.3f psnr_mean=%.2f psnr_min=%.2f (checksum %ld)\n", sumOurs / n,
              sumFloor / n, sumOurs / sumFloor, sumPsnr / n, minPsnr, checksum % 7);
  return 0;
}
