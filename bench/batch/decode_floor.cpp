// decode_floor: how fast libjpeg-turbo alone decodes a set of pictures, over all cores.
//
//   decode_floor [--rgb] WORKERS W H FILE...
//
// Each worker reads a whole file and decodes it at the DCT scale that the batch picks for a
// W × H target, and does nothing else with the pixels. By default it takes the decoder's
// planes as they come out of the inverse DCT (no upsampling, no colour conversion): the
// least work any decode of the file at that scale can do. --rgb asks for RGB rows instead,
// as a plain decoder would deliver them. Prints "pictures=N ... per_second=R scale=1/D", D
// being the first picture's scale denominator.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "imaging/file_bytes.h"
#include "imaging/jpeg_loader.h"

namespace {

struct DecompressGuard {
  jpeg_decompress_struct* ci;
  ~DecompressGuard() { jpeg_destroy_decompress(ci); }
};

// Decodes one file; false when it cannot be read. libjpeg's own error handler ends the
// program on a corrupt file, which is right for a benchmark's known-good inputs.
bool Decode(const std::string& path, int width, int height, bool rgb, unsigned long& sink, unsigned& denom) {
  const auto bytes = picresize::imaging::ReadPictureFile(path);
  if (!bytes) return false;
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err{};
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  const DecompressGuard guard{&ci};
  jpeg_mem_src(&ci, bytes.value().data(), static_cast<unsigned long>(bytes.value().size()));
  jpeg_read_header(&ci, TRUE);
  ci.scale_num = 1;
  ci.scale_denom = static_cast<unsigned>(picresize::imaging::ChooseJpegScaleDenom(
      static_cast<int>(ci.image_width), static_cast<int>(ci.image_height), width, height,
      picresize::imaging::kDefaultJpegHeadroom));
  denom = ci.scale_denom;
  if (rgb) {
    ci.out_color_space = JCS_RGB;
    jpeg_start_decompress(&ci);
    std::vector<unsigned char> row(static_cast<std::size_t>(ci.output_width) * 3);
    JSAMPROW rows[1] = {row.data()};
    while (ci.output_scanline < ci.output_height) jpeg_read_scanlines(&ci, rows, 1);
    sink += row[0];
  } else {
    ci.raw_data_out = TRUE;
    ci.out_color_space = ci.jpeg_color_space;
    jpeg_start_decompress(&ci);
    const int components = ci.num_components;
    std::vector<std::vector<unsigned char>> planes(static_cast<std::size_t>(components));
    std::vector<std::vector<JSAMPROW>> rowPtrs(static_cast<std::size_t>(components));
    std::vector<JSAMPARRAY> arrays(static_cast<std::size_t>(components));
    for (int c = 0; c < components; ++c) {
      const jpeg_component_info& comp = ci.comp_info[c];
      const std::size_t w = static_cast<std::size_t>(comp.width_in_blocks) * static_cast<std::size_t>(comp.DCT_scaled_size);
      const std::size_t h = static_cast<std::size_t>(comp.v_samp_factor) * static_cast<std::size_t>(comp.DCT_scaled_size);
      auto& plane = planes[static_cast<std::size_t>(c)];
      auto& ptrs = rowPtrs[static_cast<std::size_t>(c)];
      plane.resize(w * h);
      for (std::size_t y = 0; y < h; ++y) ptrs.push_back(plane.data() + y * w);
      arrays[static_cast<std::size_t>(c)] = ptrs.data();
    }
    const auto lines = static_cast<JDIMENSION>(ci.max_v_samp_factor * ci.min_DCT_scaled_size);
    while (ci.output_scanline < ci.output_height) jpeg_read_raw_data(&ci, arrays.data(), lines);
    sink += planes[0][0];
  }
  jpeg_abort_decompress(&ci);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool rgb = false;
  if (arg < argc && std::strcmp(argv[arg], "--rgb") == 0) {
    rgb = true;
    ++arg;
  }
  if (argc - arg < 4) {
    std::fprintf(stderr, "usage: decode_floor [--rgb] WORKERS W H FILE...\n");
    return 2;
  }
  const unsigned workers = static_cast<unsigned>(std::max(1, std::atoi(argv[arg])));
  const int width = std::atoi(argv[arg + 1]);
  const int height = std::atoi(argv[arg + 2]);
  const std::vector<std::string> files(argv + arg + 3, argv + argc);

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  std::atomic<unsigned long> checksum{0};
  std::atomic<unsigned> firstDenom{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      unsigned long sink = 0;
      for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
        unsigned denom = 0;
        if (!Decode(files[i], width, height, rgb, sink, denom)) failed.fetch_add(1);
        if (i == 0) firstDenom.store(denom);
      }
      checksum.fetch_add(sink);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("pictures=%zu failed=%zu seconds=%.3f per_second=%.1f scale=1/%u (checksum %lu)\n", files.size(),
              failed.load(), seconds, static_cast<double>(files.size()) / seconds, firstDenom.load(), checksum.load() % 7);
  return failed.load() == 0 ? 0 : 1;
}
