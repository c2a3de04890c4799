// The estimate of a load's peak memory, told from the header: its parts on pictures whose
// cost is known, the header found wherever it ends, and the estimate against what a load
// really takes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "imaging/encode/encoders.h"
#include "imaging/memory_estimate.h"
#include "imaging/decode/picture_file.h"
#include "imaging/picture_io.h"
#include "test_pictures.h"

namespace picresize::imaging {
namespace {

using testing::Bytes;
using testing::JpegRecipe;
using testing::MakeJpeg;
using testing::PhotoLike;

Bytes Png(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  image.fill(Qt::transparent);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return Bytes(out.begin(), out.end());
}

MemoryEstimate Estimate(const Bytes& file, int width, int height) {
  const std::optional<MemoryEstimate> e = EstimateMemory(file.data(), file.size(), file.size(), width, height);
  EXPECT_TRUE(e.has_value());
  return e.value_or(MemoryEstimate{});
}

constexpr std::uint64_t kMiB = 1 << 20;

// Coefficients of a whole picture: 64 of 2 bytes each 8 × 8 block of each component.
std::uint64_t CoefficientBytes(int width, int height, int components) {
  return std::uint64_t{128} * static_cast<std::uint64_t>((width + 7) / 8) * static_cast<std::uint64_t>((height + 7) / 8) *
         static_cast<std::uint64_t>(components);
}

TEST(MemoryEstimate, AProgressiveJpegCountsItsWholeCoefficientBufferAndABaselineOneDoesNot) {
  const testing::Picture photo = PhotoLike(1600, 1200);
  const std::uint64_t all = CoefficientBytes(1600, 1200, 3);  // 4:4:4: three full planes
  const MemoryEstimate progressive = Estimate(MakeJpeg(photo, {.progressive = true, .subsample = false}), 300, 400);
  const MemoryEstimate baseline = Estimate(MakeJpeg(photo, {.progressive = false, .subsample = false}), 300, 400);
  // The same picture in one scan holds a few rows at a time: the difference is the buffer.
  EXPECT_GE(progressive.decodeBytes, baseline.decodeBytes + all - all / 50);
  EXPECT_LT(progressive.decodeBytes, baseline.decodeBytes + all + all / 20);
  EXPECT_TRUE(progressive.decodeDuringStretch);
  EXPECT_GE(progressive.PeakBytes(), progressive.fileBytes + progressive.decodeBytes + progressive.stretchBytes);
}

// Rows: what the stretch and the save must hold at the least for a target size.
struct TargetRow {
  int width, height;
};
void PrintTo(const TargetRow& row, std::ostream* os) { *os << row.width << " x " << row.height; }
class TargetSize : public ::testing::TestWithParam<TargetRow> {};
INSTANTIATE_TEST_SUITE_P(Rows, TargetSize,
                         ::testing::Values(TargetRow{300, 400}, TargetRow{2000, 1500}, TargetRow{10000, 10000},
                                           TargetRow{65535, 1525}, TargetRow{1, 60000}));

TEST_P(TargetSize, TheStretchAndTheSaveCountTheirSumsTheResultAndTheEncoder) {
  const auto [w, h] = GetParam();
  const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  for (const Bytes& file : {MakeJpeg(PhotoLike(640, 480)), Png(640, 480, QImage::Format_ARGB32)}) {
    const MemoryEstimate e = Estimate(file, w, h);
    // The 8-bit result (the averages are kept for a few rows only).
    EXPECT_GE(e.stretchBytes, pixels * 3);
    // The result and the encoder's buffers: about 15 bytes a pixel, measured.
    EXPECT_GE(e.encodeBytes, pixels * 15);
    EXPECT_GE(e.fileBytes, file.size());
    EXPECT_GE(e.PeakBytes(), e.encodeBytes);
  }
}

// IHDR's interlace method, the header alone being read by the estimate.
Bytes Interlaced(Bytes png) {
  png[28] = 1;
  return png;
}

TEST(MemoryEstimate, APngCountsItsPictureAndAnInterlacedOneItsRowsWhole) {
  const std::uint64_t n = std::uint64_t{2048} * 1024;
  // Rows one at a time: the picture of 3 bytes a pixel is what it holds.
  const MemoryEstimate rgba = Estimate(Png(2048, 1024, QImage::Format_ARGB32), 300, 400);
  EXPECT_GE(rgba.decodeBytes, n * 3);
  EXPECT_LT(rgba.decodeBytes, n * 3 + 5 * kMiB);
  EXPECT_FALSE(rgba.decodeDuringStretch);
  // Seven passes put together whole before they are converted: 4 bytes a pixel, 8 with
  // 16-bit samples, beside ours.
  const MemoryEstimate interlaced = Estimate(Interlaced(Png(2048, 1024, QImage::Format_ARGB32)), 300, 400);
  EXPECT_GE(interlaced.decodeBytes, n * 7);
  const MemoryEstimate deep = Estimate(Interlaced(Png(2048, 1024, QImage::Format_RGBA64)), 300, 400);
  EXPECT_GE(deep.decodeBytes, n * 11);
  // A PNG over the pixel limit is refused before anything is allocated: holding its file is
  // all it costs.
  Bytes huge = Png(64, 64, QImage::Format_ARGB32);
  huge[16] = 0, huge[17] = 0, huge[18] = 0x40, huge[19] = 0;  // IHDR width 16384
  huge[20] = 0, huge[21] = 0, huge[22] = 0x40, huge[23] = 0;  // and height 16384
  const MemoryEstimate refused = Estimate(huge, 300, 400);
  EXPECT_LT(refused.PeakBytes(), 8 * kMiB);
}

// A JPEG whose header goes on past the first read: large comment segments before the frame.
Bytes WithLongHeader(const Bytes& jpeg, std::size_t segments) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (std::size_t s = 0; s < segments; ++s) {
    const std::size_t length = 65533;
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.insert(out.end(), length - 2, static_cast<std::uint8_t>('c'));
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(MemoryEstimate, AHeaderCutShortAsksForMoreAndTheFileIsReadOnUntilItEnds) {
  const Bytes jpeg = WithLongHeader(MakeJpeg(PhotoLike(2400, 1800), {.progressive = true}), 5);
  ASSERT_GT(jpeg.size(), std::size_t{1} << 20);
  const std::uint64_t coefficients = CoefficientBytes(2400, 1800, 1);
  // A head that ends inside the comments, or inside the frame header, tells nothing yet.
  for (const std::size_t cut : {std::size_t{10}, std::size_t{70'000}, std::size_t{5 * 65535 + 10}}) {
    EXPECT_FALSE(EstimateMemory(jpeg.data(), cut, jpeg.size(), 300, 400).has_value()) << cut;
  }
  const testing::TempDir dir;
  testing::WriteAll(dir.file("long.jpg"), jpeg);
  Result<PictureFile> file = PictureFile::Open(dir.file("long.jpg"));
  ASSERT_TRUE(file.ok());
  const Result<MemoryEstimate> e = EstimateFileMemory(file.value(), 300, 400);
  ASSERT_TRUE(e.ok());
  EXPECT_GE(e.value().decodeBytes, coefficients);
  // The header is in, the rest is not read yet (the scans are after it).
  EXPECT_LT(file.value().head().size(), jpeg.size());
  EXPECT_FALSE(file.value().whole());
  // And what is read goes on to the whole file.
  const Result<Bytes> all = file.value().ReadAll();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.value(), jpeg);
}

TEST(MemoryEstimate, AFileThatIsNoPictureCostsItsBytesAlone) {
  const Bytes text(100'000, 'x');
  const MemoryEstimate e = Estimate(text, 10000, 10000);
  EXPECT_GE(e.PeakBytes(), text.size());
  EXPECT_LT(e.PeakBytes(), 8 * kMiB);  // nothing is decoded, stretched or saved
  const Bytes cut = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};  // a JPEG that ends in its first segment
  EXPECT_LT(Estimate(cut, 10000, 10000).PeakBytes(), 8 * kMiB);
}

// What a load and its save really take, against the estimate. The resident peak is reset
// before the load (Linux's clear_refs), so it shows the load's own growth. Sanitizers keep
// their own memory beside ours, so it is measured in the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PICRESIZE_NO_RSS_MEASURE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PICRESIZE_NO_RSS_MEASURE 1
#endif
#endif

#ifndef PICRESIZE_NO_RSS_MEASURE
std::uint64_t StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) {
      std::istringstream in(line.substr(std::string(field).size()));
      std::uint64_t kib = 0;
      in >> kib;
      return kib;
    }
  }
  return 0;
}
#endif

struct MeasuredRow {
  const char* name;
  Bytes (*make)();
  int width, height;
};
void PrintTo(const MeasuredRow& row, std::ostream* os) { *os << row.name; }
class MeasuredLoad : public ::testing::TestWithParam<MeasuredRow> {};
INSTANTIATE_TEST_SUITE_P(
    Rows, MeasuredLoad,
    ::testing::Values(
        MeasuredRow{"transparent_png", [] { return Png(4096, 4096, QImage::Format_ARGB32); }, 300, 400},
        MeasuredRow{"progressive_444_jpeg",
                    [] { return MakeJpeg(PhotoLike(4096, 4096), {.progressive = true, .subsample = false}); }, 300, 400},
        MeasuredRow{"baseline_jpeg_large_target", [] { return MakeJpeg(PhotoLike(1600, 1200)); }, 4000, 3000},
        MeasuredRow{"png_large_target", [] { return Png(1024, 1024, QImage::Format_RGB32); }, 4000, 3000},
        MeasuredRow{"gif", [] { return imaging::EncodeGif(PhotoLike(3000, 2000)).value(); }, 300, 400},
        MeasuredRow{"bmp", [] { return imaging::EncodeBmp(PhotoLike(3000, 2000)).value(); }, 300, 400}),
    [](const auto& p) { return std::string(p.param.name); });

#ifndef PICRESIZE_NO_RSS_MEASURE
// How much the resident memory grows while `bytes` are loaded onto w × h and saved as
// `saveType`, and the estimate that the load reserved. Skips the test where the peak
// cannot be reset.
std::uint64_t MeasureLoad(const Bytes& bytes, int w, int h, const std::string& saveType, std::uint64_t& estimate) {
  const testing::TempDir dir;
  const std::string path = dir.file("p.jpg");
  const std::string out = dir.file("out" + saveType);
  testing::WriteAll(path, bytes);
  LoadOptions options;
  options.saveType = saveType;
  options.reserveMemory = [&](std::uint64_t reserved) {
    estimate = reserved;
    return true;
  };
  // Once before, so that the code and the libraries' first allocations are in already.
  const auto loadAndSave = [&] {
    Result<Picture> pict = LoadStretched(path, w, h, options);
    EXPECT_TRUE(pict.ok()) << pict.failure().Text(picresize::Language::kChinese);
    if (pict) {
      EXPECT_TRUE(EncodePicture(pict.value(), out, saveType, 80, 24, 6).ok());
    }
  };
  loadAndSave();
  malloc_trim(0);
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear.flush()) return 0;
  }
  const std::uint64_t before = StatusKiB("VmRSS:");
  loadAndSave();
  const std::uint64_t peak = StatusKiB("VmHWM:");
  EXPECT_GT(peak, 0u);
  return (peak > before ? peak - before : 0) * 1024;
}
#endif

TEST_P(MeasuredLoad, TheEstimateCoversWhatTheLoadAndTheSaveTake) {
#ifdef PICRESIZE_NO_RSS_MEASURE
  GTEST_SKIP() << "resident memory is not ours alone under a sanitizer";
#else
  const auto [name, make, w, h] = GetParam();
  std::uint64_t estimate = 0;
  const std::uint64_t grown = MeasureLoad(make(), w, h, ".jpg", estimate);
  if (grown == 0) GTEST_SKIP() << "cannot reset the resident peak here";
  EXPECT_GE(estimate, grown) << "grew by " << grown / kMiB << " MiB, estimated " << estimate / kMiB << " MiB";
  // Not so high that a budget would be wasted on it.
  EXPECT_LE(estimate, 2 * grown + 16 * kMiB) << "grew by " << grown / kMiB << " MiB, estimated " << estimate / kMiB << " MiB";
#endif
}

// Enlarging a picture of one row to many: a source row reaches every target row, and the
// stretch once held all of their sums open at once (65500 x 1 to 65500 x 1525 peaked at
// 2.6 GB). Now the load takes little beyond its result, by way of planes (the JPEG save)
// and of R, G, B (the PNG save), and the estimate says so.
TEST(MeasuredLoad, EnlargingOneRowToManyTakesLittleBeyondTheResult) {
#ifdef PICRESIZE_NO_RSS_MEASURE
  GTEST_SKIP() << "resident memory is not ours alone under a sanitizer";
#else
  constexpr int kW = 16000, kH = 1200;
  const Bytes thin = MakeJpeg(PhotoLike(kW, 1), {.subsample = false});
  const Bytes thin420 = MakeJpeg(PhotoLike(kW, 1));
  for (const auto& [bytes, saveType] : {std::pair{&thin, ".jpg"}, std::pair{&thin420, ".jpg"}, std::pair{&thin, ".png"}}) {
    std::uint64_t estimate = 0;
    const std::uint64_t grown = MeasureLoad(*bytes, kW, kH, saveType, estimate);
    if (grown == 0) GTEST_SKIP() << "cannot reset the resident peak here";
    // The result as R, G, B (the encoders' planes are half that), its encoder, a little more.
    const std::uint64_t result = std::uint64_t{kW} * kH * 3;
    const std::uint64_t encoder = std::string(saveType) == ".png" ? std::uint64_t{kW} * kH * 12 : std::uint64_t{kW} * kH;
    EXPECT_LE(grown, result + encoder + 24 * kMiB) << saveType << ": grew by " << grown / kMiB << " MiB";
    EXPECT_GE(estimate, grown) << saveType << ": grew by " << grown / kMiB << " MiB, estimated " << estimate / kMiB;
    EXPECT_LE(estimate, result + encoder + 32 * kMiB) << saveType << ": estimated " << estimate / kMiB << " MiB";
  }
#endif
}

}  // namespace
}  // namespace picresize::imaging
