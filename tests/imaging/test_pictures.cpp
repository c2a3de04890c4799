/*
 * Makes test input from nothing but code: pixel pictures computed in memory, JPEG bytes compressed
 * from them through libjpeg, and files in a temporary folder. A test usually builds a Picture,
 * passes it to MakeJpeg, writes the bytes under a TempDir, then judges what the loaders return
 * with Psnr, MaxDiff or PixelAt. Both JPEG makers drive one Compressor, whose steps must follow
 * libjpeg's order: settings, start, extra markers, rows, finish. Pixels are interleaved 8-bit rows
 * without padding, and each function that indexes them relies on that.
 */
#include "test_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

namespace picresize::testing {

namespace fs = std::filesystem;

Picture PhotoLike(int width, int height, unsigned seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  unsigned state = seed * 2654435761u + 1;
  auto noise = [&state]() {
    // The state wraps in 32 bits and its top byte is used, as the low bits of such a generator
    // repeat quickly. The result lies in -0.5 to 0.5.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 24) / 255.0 - 0.5;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      // Sky-like gradient, a hill with a hard edge, a textured patch, small dots.
      double r = 90 + 120 * v + 20 * std::sin(9 * u);
      double g = 130 + 60 * std::cos(5 * u + 3 * v);
      double b = 200 - 110 * v;
      if (v > 0.55 + 0.15 * std::sin(6 * u)) {
        r = 60 + 40 * u;
        g = 120 + 50 * std::sin(31 * u) * std::sin(23 * v);
        b = 40;
      }
      if (u > 0.6 && u < 0.8 && v > 0.2 && v < 0.4) {
        // Checks of 3 × 3 pixels whatever the picture's size, while the gradients and the hill
        // scale with it.
        const double t = ((x / 3 + y / 3) % 2) ? 50 : -50;
        r += t;
        g += t;
        b += t;
      }
      // One draw per pixel, added alike to R, G and B, shifts brightness by at most 6. Draws
      // follow row order, so the noise at a given point depends on the width too.
      const double n = 12 * noise();
      const double rgb[3] = {r + n, g + n, b + n};
      std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, rgb[c]))));
    }
  }
  return p;
}

Picture Uniform(int width, int height, int channels, std::uint8_t value) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels), value);
  return p;
}

// `colours` needs cols × rows entries, row by row. With cols 3 and block 8, pixel (17, 9) takes
// entry 1 × 3 + 2 = 5.
Picture Blocks(int cols, int rows, int block, const std::vector<std::uint32_t>& colours) {
  Picture p = Uniform(cols * block, rows * block, 3, 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = colours[static_cast<std::size_t>((y / block) * cols + x / block)];
      std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 3];
      o[0] = static_cast<std::uint8_t>(c >> 16);
      o[1] = static_cast<std::uint8_t>(c >> 8);
      o[2] = static_cast<std::uint8_t>(c);
    }
  }
  return p;
}

namespace {

// An APP1 EXIF payload (big-endian TIFF) holding only the orientation tag.
Bytes ExifWithOrientation(int orientation) {
  // Offsets count from the "MM", after the six bytes of "Exif", so 8 is just past the TIFF header.
  // The orientation is a 16-bit value, left-aligned in its four-byte field.
  Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,  // header, IFD0 at 8
             0, 1,                                                    // one entry
             0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,
             0, 0, 0, 0};                                             // no next IFD
  return b;
}

// Owns one libjpeg compression and its output. libjpeg keeps pointers to `err`, `buffer` and
// `size`, so the object must stay where it was constructed. Errors go to libjpeg's standard
// handler, which ends the process.
struct Compressor {
  jpeg_compress_struct ci{};
  jpeg_error_mgr err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  Compressor() {
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    jpeg_mem_dest(&ci, &buffer, &size);
  }
  ~Compressor() {
    jpeg_destroy_compress(&ci);
    // jpeg_mem_dest allocates the buffer with malloc and leaves freeing it to the caller.
    std::free(buffer);
  }
  Bytes Finish() {
    // Must come before the copy: finishing flushes the last bytes and sets `buffer` and `size`,
    // which are not current while rows are being written.
    jpeg_finish_compress(&ci);
    return Bytes(buffer, buffer + size);
  }
};

}  // namespace

Bytes MakeJpeg(const Picture& pict, const JpegRecipe& recipe) {
  Compressor c;
  c.ci.image_width = static_cast<JDIMENSION>(pict.width);
  c.ci.image_height = static_cast<JDIMENSION>(pict.height);
  c.ci.input_components = pict.channels;
  // Any other count of channels is written as components of no known colour space.
  c.ci.in_color_space = pict.channels == 1 ? JCS_GRAYSCALE : pict.channels == 3 ? JCS_RGB : JCS_UNKNOWN;
  // Reads in_color_space to choose the file's colour space and sampling, so it comes after the
  // input fields and before every override below.
  jpeg_set_defaults(&c.ci);
  jpeg_set_quality(&c.ci, recipe.quality, TRUE);
  // The defaults give luma 2 × 2 against chroma's 1 × 1 (4:2:0); luma at 1 × 1 makes it 4:4:4.
  if (pict.channels == 3 && !recipe.subsample) c.ci.comp_info[0].h_samp_factor = c.ci.comp_info[0].v_samp_factor = 1;
  // Overrides `subsample`; both factors must be set, e.g. 2 and 1 for 4:2:2.
  if (pict.channels == 3 && recipe.lumaH > 0) {
    c.ci.comp_info[0].h_samp_factor = recipe.lumaH;
    c.ci.comp_info[0].v_samp_factor = recipe.lumaV;
  }
  if (recipe.progressive) jpeg_simple_progression(&c.ci);
  // Each scan lists its component count and indexes, first and last coefficient, then the previous
  // and current bit shift. {1, 5, 0, 1} sends luma coefficients 1 to 5 without their lowest bit,
  // which {1, 63, 1, 0} adds later.
  static const jpeg_scan_info kMozjpegColour[] = {
      {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 5, 0, 1}, {1, {0}, 6, 63, 0, 1}, {1, {0}, 1, 63, 1, 0},
      {1, {1}, 1, 8, 0, 0},       {1, {1}, 9, 63, 0, 0}, {1, {2}, 1, 8, 0, 0}, {1, {2}, 9, 63, 0, 0}};
  static const jpeg_scan_info kMozjpegGrey[] = {
      {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 5, 0, 1}, {1, {0}, 6, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
  if (recipe.progressive && recipe.mozjpegScans) {
    c.ci.scan_info = pict.channels == 1 ? kMozjpegGrey : kMozjpegColour;
    // Must equal the length of the chosen table.
    c.ci.num_scans = pict.channels == 1 ? 4 : 8;
  }
  c.ci.arith_code = recipe.arithmetic ? TRUE : FALSE;
  c.ci.restart_in_rows = recipe.restartRows;
  jpeg_start_compress(&c.ci, TRUE);
  // Markers are accepted only between jpeg_start_compress and the first row.
  if (recipe.orientation != 0) {
    const Bytes exif = ExifWithOrientation(recipe.orientation);
    jpeg_write_marker(&c.ci, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  if (!recipe.icc.empty()) jpeg_write_icc_profile(&c.ci, recipe.icc.data(), static_cast<unsigned>(recipe.icc.size()));
  const std::size_t stride = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.channels);
  while (c.ci.next_scanline < c.ci.image_height) {
    // libjpeg's row type is not const, but compression only reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(pict.pixels.data() + c.ci.next_scanline * stride);
    jpeg_write_scanlines(&c.ci, &row, 1);
  }
  return c.Finish();
}

Bytes MakeCmykJpeg(int width, int height, const std::uint8_t ink[4], CmykKind kind) {
  Compressor c;
  c.ci.image_width = static_cast<JDIMENSION>(width);
  c.ci.image_height = static_cast<JDIMENSION>(height);
  c.ci.input_components = 4;
  c.ci.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c.ci);
  jpeg_set_quality(&c.ci, 95, TRUE);
  // Also sets write_Adobe_marker for both spaces, so the assignment below has to come after it.
  jpeg_set_colorspace(&c.ci, kind == CmykKind::kYcck ? JCS_YCCK : JCS_CMYK);
  // libjpeg writes Adobe's segment for four-channel files; its readers then take the values
  // as inverted (255 = no ink). A plain file goes without the segment.
  const bool inverted = kind != CmykKind::kPlain;
  c.ci.write_Adobe_marker = inverted ? TRUE : FALSE;
  jpeg_start_compress(&c.ci, TRUE);
  // One row serves for the whole height. Full cyan {255, 0, 0, 0} is stored as 0, 255, 255, 255
  // when inverted.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint8_t v = ink[i % 4];
    row[i] = inverted ? static_cast<std::uint8_t>(255 - v) : v;
  }
  while (c.ci.next_scanline < c.ci.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c.ci, &r, 1);
  }
  return c.Finish();
}

// Decibels over all samples: every sample off by 1 gives about 48.1. Differing shapes give -1,
// below any sensible threshold, and identical pictures 99 in place of a division by zero.
double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return -1;
  double se = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - static_cast<double>(b.pixels[i]);
    se += d * d;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / se);
}

// 256 is more than two bytes can differ by, so unequal sizes fail any tolerance. Byte counts are
// compared, not width and height.
int MaxDiff(const Picture& a, const Picture& b) {
  if (a.pixels.size() != b.pixels.size()) return 256;
  int m = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) m = std::max(m, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
  return m;
}

std::uint32_t PixelAt(const Picture& p, int x, int y) {
  const std::size_t c = static_cast<std::size_t>(p.channels);
  const std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * c];
  // Repeats grey in all three places: 0x80 becomes 0x808080. Otherwise at least three channels are
  // expected, and a fourth is ignored.
  if (c == 1) return std::uint32_t{o[0]} * 0x010101u;
  return std::uint32_t{o[0]} << 16 | std::uint32_t{o[1]} << 8 | o[2];
}

// A file that cannot be opened reads as empty.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held, so a test can reuse one path; empty `bytes` leave an empty file.
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "picresize-imaging-XXXXXX").string();
  // mkdtemp fills in the X's in place, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A folder without write permission cannot be emptied, so the owner's rights are restored first.
  // The error code keeps both calls from throwing out of the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace picresize::testing
