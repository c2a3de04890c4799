// accuracy_tool: how far the fast path (the decoder's DCT scaling, then the area average of
// its planes) strays from the exact area average of the full decode, before any encode.
//
//   accuracy_tool [--headroom H] [--scan-tolerance T] [--time] WxH[,WxH...] FILE...
//
// For every file and every target size (as shown, i.e. after the file's orientation) prints
// one tab-separated line: file, target, the scale denominator the fast path chose, PSNR in
// dB over all samples, the largest difference in levels, the scans read of a progressive
// file (1 a scan read, 0 one skipped; "all" when every scan is), and with --time the milliseconds
// of the fast path and of the full decode + stretch (one core, best of three). The exact
// reference is LoadPicture + Stretch. --scan-tolerance sets how much a progressive file's
// skipped scans may cost (kDefaultJpegScanTolerance; 0 reads every scan).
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

struct Size {
  int width;
  int height;
};

std::vector<Size> ParseSizes(const char* text) {
  std::vector<Size> sizes;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long w = std::strtol(p, &end, 10);
    if (*end != 'x') return {};
    const long h = std::strtol(end + 1, &end, 10);
    sizes.push_back({static_cast<int>(w), static_cast<int>(h)});
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

struct Difference {
  double psnr;
  int largest;
};

Difference Compare(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return {-1, 255};
  double se = 0;
  int largest = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int d = int(a.pixels[i]) - int(b.pixels[i]);
    se += double(d) * d;
    largest = std::max(largest, std::abs(d));
  }
  const double mse = se / double(a.pixels.size());
  return {mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), largest};
}

// The stored size and whether the orientation swaps the sides, read from the header only.
bool StoredSize(const std::vector<std::uint8_t>& bytes, int& w, int& h) {
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err{};
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, bytes.data(), static_cast<unsigned long>(bytes.size()));
  const bool ok = jpeg_read_header(&ci, TRUE) == JPEG_HEADER_OK;
  w = static_cast<int>(ci.image_width);
  h = static_cast<int>(ci.image_height);
  jpeg_destroy_decompress(&ci);
  return ok;
}

template <typename F>
double BestMs(F&& f) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  double headroom = kDefaultJpegHeadroom;
  double tolerance = kDefaultJpegScanTolerance;
  bool time = false;
  int arg = 1;
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
    if (std::strcmp(argv[arg], "--headroom") == 0 && arg + 1 < argc) {
      headroom = std::atof(argv[++arg]);
    } else if (std::strcmp(argv[arg], "--scan-tolerance") == 0 && arg + 1 < argc) {
      tolerance = std::atof(argv[++arg]);
    } else if (std::strcmp(argv[arg], "--time") == 0) {
      time = true;
    } else {
      break;
    }
  }
  if (argc - arg < 2) {
    std::fprintf(stderr, "usage: accuracy_tool [--headroom H] [--scan-tolerance T] [--time] WxH[,WxH...] FILE...\n");
    return 2;
  }
  const std::vector<Size> sizes = ParseSizes(argv[arg]);
  if (sizes.empty()) {
    std::fprintf(stderr, "bad sizes: %s\n", argv[arg]);
    return 2;
  }
  int failures = 0;
  for (int i = arg + 1; i < argc; ++i) {
    const std::string path = argv[i];
    auto bytes = ReadPictureFile(path);
    auto full = LoadPicture(path);
    int sw = 0, sh = 0;
    if (!bytes || !full || !StoredSize(bytes.value(), sw, sh)) {
      std::fprintf(stderr, "%s: cannot load\n", path.c_str());
      ++failures;
      continue;
    }
    const bool swap = full.value().width != sw;
    for (const Size& s : sizes) {
      if (s.width > full.value().width || s.height > full.value().height) continue;
      const std::vector<std::uint8_t>& b = bytes.value();
      auto fast = DecodeJpegStretched(b.data(), b.size(), s.width, s.height, headroom, {}, tolerance);
      if (!fast) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), fast.failure().Text(picresize::Language::kChinese).c_str());
        ++failures;
        continue;
      }
      const Picture exact = Stretch(full.value(), s.width, s.height);
      const Difference d = Compare(fast.value(), exact);
      const int denom = swap ? ChooseJpegScaleDenom(sw, sh, s.height, s.width, headroom)
                             : ChooseJpegScaleDenom(sw, sh, s.width, s.height, headroom);
      std::string scans;
      for (const bool r : JpegScansRead(b.data(), b.size(), s.width, s.height, headroom, {}, tolerance)) scans += r ? '1' : '0';
      std::printf("%s\t%dx%d\t1/%d\t%.2f\t%d\t%s", path.c_str(), s.width, s.height, denom, d.psnr, d.largest,
                  scans.empty() ? "all" : scans.c_str());
      if (time) {
        const double fastMs = BestMs([&] { (void)DecodeJpegStretched(b.data(), b.size(), s.width, s.height, headroom, {}, tolerance); });
        const double fullMs = BestMs([&] { (void)Stretch(DecodeJpeg(b.data(), b.size()).value(), s.width, s.height); });
        std::printf("\t%.1f\t%.1f", fastMs, fullMs);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return failures == 0 ? 0 : 1;
}
