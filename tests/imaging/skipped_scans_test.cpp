// The fast path reads only the scans of a progressive JPEG that its output needs: the result
// stays within the quality bound of the exact area average of the full decode, under
// libjpeg's scan script and mozjpeg's, and a file damaged in a scan that would be skipped
// fails or warns exactly as the full decode does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <jpeglib.h>

#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/format/jpeg/jpeg_scans.h"
#include "imaging/format/jpeg/scan_choice.h"
#include "imaging/picture_io.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::DecodeJpeg;
using imaging::DecodeJpegStretched;
using imaging::kDefaultJpegHeadroom;

constexpr double kBound = 45;

// The fast path against the exact area average of the full decode, and whether skipping
// changed anything against reading every scan.
struct Outcome {
  double psnr = 0;
  bool differs = false;
};

Outcome Against(const Bytes& jpeg, int width, int height) {
  auto fast = DecodeJpegStretched(jpeg.data(), jpeg.size(), width, height);
  auto every = DecodeJpegStretched(jpeg.data(), jpeg.size(), width, height, kDefaultJpegHeadroom, {}, 0);
  auto full = DecodeJpeg(jpeg.data(), jpeg.size());
  EXPECT_TRUE(fast.ok() && every.ok() && full.ok());
  if (!fast.ok() || !every.ok() || !full.ok()) return {};
  const Picture exact = imaging::Stretch(full.value(), width, height);
  return {Psnr(fast.value(), exact), fast.value().pixels != every.value().pixels};
}

TEST(SkippedScans, KeepEveryOutputWithinTheBoundUnderBothScripts) {
  const Picture photo = PhotoLike(1600, 1200, 3);
  Picture grey = Uniform(1600, 1200, 1, 0);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = photo.pixels[3 * i + 1];
  const struct {
    const char* name;
    const Picture& picture;
    JpegRecipe recipe;
  } sources[] = {
      {"libjpeg", photo, {.progressive = true}},
      {"mozjpeg", photo, {.progressive = true, .mozjpegScans = true}},
      {"libjpeg_444_q75", photo, {.quality = 75, .progressive = true, .subsample = false}},
      {"mozjpeg_grey", grey, {.progressive = true, .mozjpegScans = true}},
  };
  for (const auto& source : sources) {
    const Bytes jpeg = MakeJpeg(source.picture, source.recipe);
    int skipping = 0;
    for (const auto& [w, h] : {std::pair{300, 400}, {300, 225}, {160, 120}, {40, 30}, {1024, 768}}) {
      SCOPED_TRACE(std::string(source.name) + " to " + std::to_string(w) + "x" + std::to_string(h));
      const Outcome o = Against(jpeg, w, h);
      EXPECT_GE(o.psnr, kBound);
      skipping += o.differs ? 1 : 0;
    }
    // Scans are left out at all, not only where they could not change the output.
    EXPECT_GE(skipping, 1) << source.name;
  }
}

// Real photographs made progressive by jpegtran, as they come from cameras.
TEST(SkippedScans, KeepCameraPhotosWithinTheBound) {
  const char* root = std::getenv("PICRESIZE_CORPUS");
  const std::filesystem::path cameras =
      std::filesystem::path(root != nullptr ? root : PICRESIZE_CORPUS_DIR) / "jpeg" / "cameras";
  if (!std::filesystem::is_directory(cameras)) GTEST_SKIP() << "no corpus at " << cameras << " (PICRESIZE_CORPUS)";
  if (std::system("jpegtran -version </dev/null >/dev/null 2>&1") != 0) GTEST_SKIP() << "no jpegtran";
  TempDir dir;
  int tried = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cameras)) {
    if (entry.path().extension() != ".jpg" || tried == 12) continue;
    const std::string made = dir.file("p.jpg");
    const std::string command = "jpegtran -progressive '" + entry.path().string() + "' >'" + made + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) continue;
    const Bytes jpeg = ReadAll(made);
    auto full = DecodeJpeg(jpeg.data(), jpeg.size());
    if (!full.ok() || full.value().width < 640) continue;
    ++tried;
    for (const auto& [w, h] : {std::pair{300, 400}, {160, 120}}) {
      SCOPED_TRACE(entry.path().filename().string() + " to " + std::to_string(w) + "x" + std::to_string(h));
      EXPECT_GE(Against(jpeg, w, h).psnr, kBound);
    }
  }
  EXPECT_GE(tried, 6);
}

// A libjpeg decompressor on `jpeg`, its header read and its scale set to 1/denom.
void OpenScaled(jpeg_decompress_struct& d, jpeg_error_mgr& err, const Bytes& jpeg, int denom) {
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.scale_num = 1;
  d.scale_denom = static_cast<unsigned>(denom);
}

// libjpeg's own decode at 1/denom, as interleaved samples.
std::vector<std::uint8_t> DecodeScaled(const Bytes& jpeg, int denom) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  OpenScaled(d, err, jpeg, denom);
  jpeg_start_decompress(&d);
  const std::size_t stride = std::size_t{d.output_width} * static_cast<std::size_t>(d.output_components);
  std::vector<std::uint8_t> out(stride * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = out.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

// The same file, progressive, with every coefficient that IdctReads says the inverse DCT at
// 1/denom leaves unread (each component at its own scaled size) set to noise, and how many
// were changed.
Bytes WithUnreadCoefficientsChanged(const Bytes& jpeg, int denom, long& changed) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr derr{};
  OpenScaled(d, derr, jpeg, denom);
  jpeg_calc_output_dimensions(&d);
  std::vector<int> sizes;
  for (int c = 0; c < d.num_components; ++c) sizes.push_back(d.comp_info[c].DCT_scaled_size);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
  std::mt19937 noise(7);
  changed = 0;
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& comp = d.comp_info[c];
    for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
      JBLOCKARRAY row = d.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&d), coefficients[c], y, 1, TRUE);
      for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x) {
        for (int k = 0; k < 64; ++k) {
          if (imaging::jpeg::IdctReads(sizes[static_cast<std::size_t>(c)], k / 8, k % 8)) continue;
          row[0][x][k] = static_cast<JCOEF>(static_cast<int>(noise() % 401) - 200);
          ++changed;
        }
      }
    }
  }
  jpeg_compress_struct o{};
  jpeg_error_mgr oerr{};
  o.err = jpeg_std_error(&oerr);
  jpeg_create_compress(&o);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&o, &buffer, &length);
  jpeg_copy_critical_parameters(&d, &o);
  jpeg_simple_progression(&o);
  jpeg_write_coefficients(&o, coefficients);
  jpeg_finish_compress(&o);
  Bytes out(buffer, buffer + length);
  jpeg_destroy_compress(&o);
  std::free(buffer);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

// What lets the scan choice leave out every scan that only the unread coefficients are in.
TEST(SkippedScans, CoefficientsThatTheScaledInverseDctDoesNotReadCannotChangeItsOutput) {
  const Picture photo = PhotoLike(320, 240, 5);
  for (const bool subsample : {true, false}) {
    const Bytes jpeg = MakeJpeg(photo, {.subsample = subsample});
    for (const int denom : {2, 4, 8}) {
      SCOPED_TRACE((subsample ? "4:2:0 at 1/" : "4:4:4 at 1/") + std::to_string(denom));
      long changed = 0;
      const Bytes noisy = WithUnreadCoefficientsChanged(jpeg, denom, changed);
      EXPECT_GT(changed, 0);
      EXPECT_TRUE(DecodeScaled(noisy, denom) == DecodeScaled(jpeg, denom));
    }
  }
}

TEST(SkippedScans, AtOneEighthTheLumaIsReadFromItsDcScansAloneAndComesOutAsWithEveryScan) {
  const Picture photo = PhotoLike(1600, 1200, 3);
  Picture grey = Uniform(1600, 1200, 1, 0);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = photo.pixels[3 * i + 1];
  const struct {
    const char* name;
    const Picture& picture;
    JpegRecipe recipe;
    bool alone;  // every component's inverse DCT at 1/8 reads the DC alone
  } sources[] = {
      {"grey_libjpeg", grey, {.progressive = true}, true},
      {"grey_mozjpeg", grey, {.progressive = true, .mozjpegScans = true}, true},
      {"444_libjpeg", photo, {.progressive = true, .subsample = false}, true},
      {"420_libjpeg", photo, {.progressive = true}, false},
      {"420_mozjpeg", photo, {.progressive = true, .mozjpegScans = true}, false},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const Bytes jpeg = MakeJpeg(source.picture, source.recipe);
    // 1600 × 1200 to 40 × 30 is decoded at 1/8.
    ASSERT_EQ(imaging::ChooseJpegScaleDenom(1600, 1200, 40, 30, kDefaultJpegHeadroom), 8);
    const auto script = imaging::jpeg::WalkJpegScans(jpeg, 1000);
    const std::vector<bool> read = imaging::JpegScansRead(jpeg.data(), jpeg.size(), 40, 30);
    ASSERT_EQ(read.size(), script.scans.size());
    for (std::size_t s = 0; s < read.size(); ++s) {
      const imaging::jpeg::JpegScan& scan = script.scans[s];
      if (scan.ss == 0) {
        EXPECT_TRUE(read[s]) << "DC scan " << s;
      } else if (source.alone || scan.components[0] == 1) {
        EXPECT_FALSE(read[s]) << "AC scan " << s;
      }
    }
    if (source.alone) {
      auto fast = DecodeJpegStretched(jpeg.data(), jpeg.size(), 40, 30);
      auto every = DecodeJpegStretched(jpeg.data(), jpeg.size(), 40, 30, kDefaultJpegHeadroom, {}, 0);
      ASSERT_TRUE(fast.ok() && every.ok());
      EXPECT_TRUE(fast.value().pixels == every.value().pixels);
    }
  }
}

// The offset of the last scan's SOS marker and of the end of its data (the EOI).
std::pair<std::size_t, std::size_t> LastScan(const Bytes& jpeg) {
  const auto script = imaging::jpeg::WalkJpegScans(jpeg, 1000);
  EXPECT_TRUE(script.regular);
  if (script.scans.empty()) return {0, 0};
  return {static_cast<std::size_t>(script.scans.back().at), static_cast<std::size_t>(script.scans.back().end)};
}

Bytes Cut(Bytes b, std::size_t at) {
  b.resize(at);
  return b;
}

// The file less its n-th restart marker after `from` (with n = -1, the last).
Bytes WithoutRestart(Bytes b, std::size_t from, int n) {
  std::vector<std::size_t> found;
  for (std::size_t i = from; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) found.push_back(i);
  }
  if (found.size() < 2 || n >= static_cast<int>(found.size())) {
    ADD_FAILURE() << "no such restart marker";
    return b;
  }
  const std::size_t at = found[n < 0 ? found.size() - 1 : static_cast<std::size_t>(n)];
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  return b;
}

TEST(SkippedScans, DamageInAScanThatWouldBeSkippedIsToldAsTheFullDecodeTellsIt) {
  // At 100 × 75 the luma's last refinement is never needed: it would be skipped.
  const Bytes clean = MakeJpeg(PhotoLike(1600, 1200), {.progressive = true});
  const Bytes restarts = MakeJpeg(PhotoLike(1600, 1200), {.progressive = true, .restartRows = 1});
  const auto [last, end] = LastScan(clean);
  const std::size_t lastR = LastScan(restarts).first;
  for (const Bytes* b : {&clean, &restarts}) {
    const std::vector<bool> read = imaging::JpegScansRead(b->data(), b->size(), 100, 75);
    ASSERT_FALSE(read.empty());
    ASSERT_FALSE(read.back());
  }
  Bytes badHeader = clean;
  badHeader[last + 4 + 1 + 2 * 1 + 1] = 0;  // the last scan's Se below its Ss of 1
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"cut_in_last_scan", Cut(clean, (last + end) / 2)},
      {"cut_before_last_scan", Cut(clean, last)},
      {"cut_in_last_scan_header", Cut(clean, last + 6)},
      {"only_end_marker_missing", Cut(clean, end)},
      {"last_scan_lacks_a_restart_marker", WithoutRestart(restarts, lastR, 3)},
      {"last_scan_lacks_its_last_restart_marker", WithoutRestart(restarts, lastR, -1)},
      {"last_scan_header_damaged", badHeader},
  };
  TempDir dir;
  imaging::LoadOptions lenient;
  lenient.failOnWarning = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".jpg");
    WriteAll(path, c.bytes);
    const auto full = imaging::LoadPicture(path);
    const auto fast = imaging::LoadStretched(path, 100, 75);
    ASSERT_EQ(fast.ok(), full.ok()) << (full.ok() ? fast.failure().Text(picresize::Language::kChinese) : full.failure().Text(picresize::Language::kChinese));
    if (!full.ok()) {
      EXPECT_EQ(fast.failure().Text(picresize::Language::kChinese), full.failure().Text(picresize::Language::kChinese));
    }
    const auto fullKept = DecodeJpeg(c.bytes.data(), c.bytes.size(), lenient);
    const auto fastKept = imaging::LoadStretched(path, 100, 75, lenient);
    ASSERT_EQ(fastKept.ok(), fullKept.ok());
    if (fullKept.ok()) {
      EXPECT_EQ(fastKept.value().warning.Text(picresize::Language::kChinese), fullKept.value().warning.Text(picresize::Language::kChinese));
    }
  }
  // The damage above matters: the undamaged files load with no warning.
  for (const Bytes* b : {&clean, &restarts}) {
    const std::string path = dir.file("clean.jpg");
    WriteAll(path, *b);
    const auto kept = imaging::LoadStretched(path, 100, 75, lenient);
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(kept.value().warning.Text(picresize::Language::kChinese).empty());
  }
}

}  // namespace
}  // namespace picresize::testing
