// decode_floor: how fast libjpeg-turbo alone decodes a set of pictures, over all cores.
//
//   decode_floor [--rgb] [--encode] [--optimize] WORKERS W H FILE...
//
// Each worker reads a whole file and decodes it at the DCT scale that the batch picks for a
// W × H target, and does nothing else with the pixels. By default it takes the decoder's
// planes as they come out of the inverse DCT (no upsampling, no colour conversion): the
// least work any decode of the file at that scale can do. --rgb asks for RGB rows instead,
// as a plain decoder would deliver them. --encode adds the other end of the job: the planes'
// samples nearest to a W × H grid (so the picture has a shrunk picture's detail, at no cost
// worth counting) are encoded as YCbCr 4:2:0 planes at quality 80, straight from planes (no
// colour conversion, no downsampling), into memory; --optimize encodes with optimised
// Huffman tables. Prints "pictures=N ... per_second=R scale=1/D bytes=B", D being the first
// picture's scale denominator and B the encoded bytes of all pictures.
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

#include "imaging/decode/file_bytes.h"
#include "imaging/format/jpeg/jpeg_loader.h"

namespace {

struct DecompressGuard {
  jpeg_decompress_struct* ci;
  ~DecompressGuard() { jpeg_destroy_decompress(ci); }
};

// A W × H picture as planes, padded to whole MCUs as raw encoding needs: the luma at
// full resolution, a chroma pair at half in each direction (or the luma alone).
struct TargetPlanes {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<int> planeWidth, planeHeight, stride;
  std::vector<std::vector<unsigned char>> samples;
  // For each plane: the source plane's row and column that each target sample takes.
  std::vector<std::vector<int>> fromRow, fromColumn;
  std::vector<std::size_t> nextRow;
};

TargetPlanes MakeTarget(const jpeg_decompress_struct& ci, int width, int height) {
  TargetPlanes t;
  t.width = width;
  t.height = height;
  t.components = ci.num_components >= 3 ? 3 : 1;
  for (int c = 0; c < t.components; ++c) {
    const int w = c == 0 || t.components == 1 ? width : (width + 1) / 2;
    const int h = c == 0 || t.components == 1 ? height : (height + 1) / 2;
    const int block = c == 0 && t.components == 3 ? 16 : 8;
    const int pw = (w + block - 1) / block * block;
    const int ph = (h + block - 1) / block * block;
    t.planeWidth.push_back(pw);
    t.planeHeight.push_back(ph);
    t.stride.push_back(pw);
    t.samples.emplace_back(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), 128);
    const jpeg_component_info& comp = ci.comp_info[c];
    std::vector<int> rows(static_cast<std::size_t>(ph)), cols(static_cast<std::size_t>(pw));
    for (int y = 0; y < ph; ++y) {
      rows[static_cast<std::size_t>(y)] =
          static_cast<int>(std::min<long long>(comp.downsampled_height - 1, (2LL * std::min(y, h - 1) + 1) * comp.downsampled_height / (2LL * h)));
    }
    for (int x = 0; x < pw; ++x) {
      cols[static_cast<std::size_t>(x)] =
          static_cast<int>(std::min<long long>(comp.downsampled_width - 1, (2LL * std::min(x, w - 1) + 1) * comp.downsampled_width / (2LL * w)));
    }
    t.fromRow.push_back(std::move(rows));
    t.fromColumn.push_back(std::move(cols));
    t.nextRow.push_back(0);
  }
  return t;
}

// Takes the target samples that source rows [first, first + n) of plane c hold.
void Pick(TargetPlanes& t, int c, const JSAMPARRAY rows, int first, int n) {
  const auto k = static_cast<std::size_t>(c);
  std::size_t& y = t.nextRow[k];
  const auto& fromRow = t.fromRow[k];
  const auto& fromColumn = t.fromColumn[k];
  while (y < fromRow.size() && fromRow[y] < first + n) {
    const unsigned char* src = rows[fromRow[y] - first];
    unsigned char* dst = t.samples[k].data() + y * static_cast<std::size_t>(t.stride[k]);
    for (std::size_t x = 0; x < fromColumn.size(); ++x) dst[x] = src[fromColumn[x]];
    ++y;
  }
}

// Encodes the picked planes at quality 80 into memory; returns the encoded size.
unsigned long Encode(TargetPlanes& t, bool optimize) {
  jpeg_compress_struct cc{};
  jpeg_error_mgr err{};
  cc.err = jpeg_std_error(&err);
  jpeg_create_compress(&cc);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cc, &buffer, &size);
  cc.image_width = static_cast<JDIMENSION>(t.width);
  cc.image_height = static_cast<JDIMENSION>(t.height);
  cc.input_components = t.components;
  cc.in_color_space = t.components == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
  jpeg_set_defaults(&cc);
  jpeg_set_quality(&cc, 80, TRUE);
  cc.optimize_coding = optimize ? TRUE : FALSE;
  if (t.components == 3) {
    cc.comp_info[0].h_samp_factor = cc.comp_info[0].v_samp_factor = 2;
    for (int k = 1; k < 3; ++k) cc.comp_info[k].h_samp_factor = cc.comp_info[k].v_samp_factor = 1;
  }
  cc.raw_data_in = TRUE;
  jpeg_start_compress(&cc, TRUE);
  const int lumaRows = t.components == 3 ? 16 : 8;
  std::vector<std::vector<JSAMPROW>> ptrs(static_cast<std::size_t>(t.components));
  std::vector<JSAMPARRAY> arrays(static_cast<std::size_t>(t.components));
  while (cc.next_scanline < cc.image_height) {
    for (int c = 0; c < t.components; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const int n = c == 0 ? lumaRows : 8;
      const int first = static_cast<int>(cc.next_scanline) / lumaRows * n;
      ptrs[k].resize(static_cast<std::size_t>(n));
      for (int r = 0; r < n; ++r) {
        ptrs[k][static_cast<std::size_t>(r)] =
            t.samples[k].data() + static_cast<std::size_t>(first + r) * static_cast<std::size_t>(t.stride[k]);
      }
      arrays[k] = ptrs[k].data();
    }
    jpeg_write_raw_data(&cc, arrays.data(), static_cast<JDIMENSION>(lumaRows));
  }
  jpeg_finish_compress(&cc);
  jpeg_destroy_compress(&cc);
  std::free(buffer);
  return size;
}

// Decodes one file; false when it cannot be read. libjpeg's own error handler ends the
// program on a corrupt file, which is right for a benchmark's known-good inputs.
bool Decode(const std::string& path, int width, int height, bool rgb, bool encode, bool optimize, unsigned long& sink,
            unsigned long& encoded, unsigned& denom) {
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
    TargetPlanes target;
    if (encode) target = MakeTarget(ci, width, height);
    for (int iMcu = 0; ci.output_scanline < ci.output_height; ++iMcu) {
      jpeg_read_raw_data(&ci, arrays.data(), lines);
      if (!encode) continue;
      for (int c = 0; c < target.components; ++c) {
        const int n = ci.comp_info[c].v_samp_factor * ci.comp_info[c].DCT_scaled_size;
        Pick(target, c, arrays[static_cast<std::size_t>(c)], iMcu * n, n);
      }
    }
    sink += planes[0][0];
    if (encode) encoded += Encode(target, optimize);
  }
  jpeg_abort_decompress(&ci);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool rgb = false;
  bool encode = false;
  bool optimize = false;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--rgb") == 0) {
      rgb = true;
    } else if (std::strcmp(argv[arg], "--encode") == 0) {
      encode = true;
    } else if (std::strcmp(argv[arg], "--optimize") == 0) {
      optimize = true;
    } else {
      break;
    }
  }
  if (argc - arg < 4 || (encode && rgb)) {
    std::fprintf(stderr, "usage: decode_floor [--rgb] [--encode] [--optimize] WORKERS W H FILE...\n");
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
  std::atomic<unsigned long> encoded{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      unsigned long sink = 0;
      unsigned long bytes = 0;
      for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
        unsigned denom = 0;
        if (!Decode(files[i], width, height, rgb, encode, optimize, sink, bytes, denom)) failed.fetch_add(1);
        if (i == 0) firstDenom.store(denom);
      }
      checksum.fetch_add(sink);
      encoded.fetch_add(bytes);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("pictures=%zu failed=%zu seconds=%.3f per_second=%.1f scale=1/%u bytes=%lu (checksum %lu)\n",
              files.size(), failed.load(), seconds, static_cast<double>(files.size()) / seconds, firstDenom.load(),
              encoded.load(), checksum.load() % 7);
  return failed.load() == 0 ? 0 : 1;
}
