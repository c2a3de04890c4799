// A load or save given up at a stop, wherever it is, and the bound on the work that the scans
// of one progressive JPEG may cost.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "imaging/limits.h"
#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::EncodePicture;
using imaging::LoadOptions;
using imaging::LoadStretched;
namespace fn = failure_number;

// Writes `name` into `dir` and returns its path.
using MakeFile = std::function<std::string(const TempDir& dir)>;

std::string JpegFile(const TempDir& dir, const JpegRecipe& recipe) {
  const std::string path = dir.file("p.jpg");
  WriteAll(path, MakeJpeg(PhotoLike(480, 360, 4), recipe));
  return path;
}

// A PNG, GIF or BMP written by our own encoder, under a ".jpg" name as the batch meets them.
std::string OtherFile(const TempDir& dir, const char* type) {
  const std::string written = dir.file(std::string("w") + type);
  EXPECT_TRUE(EncodePicture(PhotoLike(480, 360, 4), written, type, 80, 24, 6).ok());
  const std::string path = dir.file("p.jpg");
  WriteAll(path, ReadAll(written));
  return path;
}

struct StopCase {
  const char* name;
  MakeFile make;
  int width, height;  // the target
};

// Counts the load's stop checks; the one numbered `stopAt` (from 1) finds the flag set.
struct StopAt {
  std::atomic<bool> flag{false};
  int checks = 0;
  int checksAfterStop = 0;
  LoadOptions Options(int stopAt) {
    LoadOptions options;
    options.abandon = &flag;
    options.progress = [this, stopAt] {
      if (flag.load()) ++checksAfterStop;
      if (++checks == stopAt) flag.store(true);
    };
    return options;
  }
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopDuringLoad : public ::testing::TestWithParam<StopCase> {};

// Stopped at every check in turn, from the first to the last: the load gives up there, as
// a stop, and looks no further; never stopped, it loads the picture.
TEST_P(StopDuringLoad, GivesUpAtTheCheckThatSeesTheStop) {
  const StopCase& k = GetParam();
  TempDir dir;
  const std::string path = k.make(dir);
  StopAt whole;
  auto loaded = LoadStretched(path, k.width, k.height, whole.Options(0));
  ASSERT_TRUE(loaded.ok()) << loaded.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(loaded.value().width, k.width);
  // Checks all along the load, not only at its start and end.
  ASSERT_GE(whole.checks, 4);
  const int step = std::max(1, whole.checks / 12);
  for (int stopAt = 1; stopAt <= whole.checks; stopAt += step) {
    StopAt stopped;
    auto got = LoadStretched(path, k.width, k.height, stopped.Options(stopAt));
    ASSERT_FALSE(got.ok()) << "stopped at check " << stopAt << " of " << whole.checks;
    EXPECT_EQ(got.failure().number, fn::kUserInterrupt) << got.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ(stopped.checks, stopAt);
    EXPECT_EQ(stopped.checksAfterStop, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, StopDuringLoad,
    ::testing::Values(
        // Scaled in the decoder, on its planes.
        StopCase{"baseline_scaled", [](const TempDir& d) { return JpegFile(d, {}); }, 60, 45},
        // At full size, through libjpeg's upsampling and a stretch of rows.
        StopCase{"baseline_full_size", [](const TempDir& d) { return JpegFile(d, {}); }, 400, 300},
        // Most checks come while the scans are read, before any row is out.
        StopCase{"progressive", [](const TempDir& d) { return JpegFile(d, {.progressive = true}); }, 60, 45},
        StopCase{"png", [](const TempDir& d) { return OtherFile(d, ".png"); }, 60, 45},
        StopCase{"gif", [](const TempDir& d) { return OtherFile(d, ".gif"); }, 60, 45},
        StopCase{"bmp", [](const TempDir& d) { return OtherFile(d, ".bmp"); }, 60, 45}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StopDuringSave, AStopAskedBeforeTheWriteLeavesNoFile) {
  TempDir dir;
  const Picture pict = PhotoLike(320, 240);
  for (const char* type : {".jpg", ".png", ".gif", ".tiff", ".bmp"}) {
    const std::atomic<bool> stop{true};
    const Status saved = EncodePicture(pict, dir.file(std::string("out") + type), type, 80, 24, 6, &stop);
    ASSERT_FALSE(saved.ok()) << type;
    EXPECT_EQ(saved.failure().number, fn::kUserInterrupt) << type;
  }
  EXPECT_TRUE(dir.names().empty());
}

// The JPEG's scans (SOS segment and entropy-coded data), in file order: [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> Scans(const Bytes& jpeg) {
  std::vector<std::pair<std::size_t, std::size_t>> scans;
  std::size_t i = 2;
  while (i + 3 < jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xD9) {
    std::size_t end = i + 2 + (std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
    if (jpeg[i + 1] == 0xDA) {
      while (end + 1 < jpeg.size() &&
             !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) {
        ++end;
      }
      scans.emplace_back(i, end);
    }
    i = end;
  }
  return scans;
}

// `jpeg` with its scan number `k` (from 0) sent `times` times in all.
Bytes WithScanRepeated(const Bytes& jpeg, std::size_t k, int times) {
  const auto scans = Scans(jpeg);
  EXPECT_LT(k, scans.size());
  if (k >= scans.size()) return jpeg;
  const auto [begin, end] = scans[k];
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int i = 1; i < times; ++i) out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(begin), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
  return out;
}

// A picture of 1.5 megapixels, large enough that its own size, not the floor every small
// picture gets, sets what its scans may cost; flat blocks, so that its file stays small.
Picture HostileBase() {
  constexpr int kCols = 24, kRows = 16;
  const std::uint32_t palette[] = {0x806040, 0x2050A0, 0xE0E0D0, 0x103010, 0xC03020};
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < kCols * kRows; ++i) colours.push_back(palette[(i * 7 + i / kCols) % 5]);
  return Blocks(kCols, kRows, 64, colours);
}

// A progressive file that sends its luma's first AC band (two thirds of the picture's
// blocks) 480 times, fewer than the scan limit: only the bound on work stops it, and it
// does so after about 32 decodes' worth of scans, where the file asks for 320.
TEST(ProgressiveScanWork, AFileThatRepeatsAScanFailsEarlyWhileRealScriptsPass) {
  TempDir dir;
  const Bytes clean = MakeJpeg(HostileBase(), {.progressive = true});
  ASSERT_GE(Scans(clean).size(), 6U);
  const Bytes hostile = WithScanRepeated(clean, 1, 480);
  ASSERT_LT(Scans(hostile).size(), static_cast<std::size_t>(imaging::kMaxJpegScans));
  ASSERT_LT(hostile.size(), 1U << 20);

  const auto checksOf = [&](const Bytes& file, bool expectOk) {
    const std::string path = dir.file("p.jpg");
    WriteAll(path, file);
    StopAt count;
    auto got = LoadStretched(path, 300, 400, count.Options(0));
    EXPECT_EQ(got.ok(), expectOk) << (got.ok() ? std::string("loaded") : got.failure().Text(picresize::Language::kChinese));
    if (!got.ok()) {
      EXPECT_EQ(got.failure().number, fn::kBadFileFormat) << got.failure().Text(picresize::Language::kChinese);
    }
    return count.checks;
  };
  const int cleanChecks = checksOf(clean, true);
  const int hostileChecks = checksOf(hostile, false);
  // Given up within a few times a whole decode's work; all its scans would be some 40 times.
  EXPECT_LT(hostileChecks, 8 * cleanChecks) << cleanChecks;

  // libjpeg's standard script (what cameras, ImageMagick and libvips write) in colour,
  // 4:2:0 and 4:4:4, and in grey, at a photo's size.
  Picture grey = Uniform(1600, 1200, 1, 0);
  const Picture photo = PhotoLike(1600, 1200, 5);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = photo.pixels[i * 3];
  for (const auto& [picture, recipe] : {std::pair{photo, JpegRecipe{.progressive = true}},
                                        std::pair{photo, JpegRecipe{.progressive = true, .subsample = false}},
                                        std::pair{grey, JpegRecipe{.progressive = true}}}) {
    checksOf(MakeJpeg(picture, recipe), true);
  }
}

}  // namespace
}  // namespace picresize::testing
