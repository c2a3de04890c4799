// The size each picture is stretched to under --keep-aspect and --shrink-only: the rule on
// its own (a table, ties and extreme proportions included), then through the loaders, with
// the picture's orientation and its decoder (the JPEG fast path reads it from the header,
// the other readers from the decoded picture), and in the memory estimate.
#include <gtest/gtest.h>

#include <QImage>

#include <ostream>
#include <string>

#include "imaging/memory_estimate.h"
#include "imaging/picture_io.h"
#include "imaging/target_size.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::FitTarget;
using imaging::PixelSize;
using imaging::TargetPolicy;

constexpr TargetPolicy kExact{};
constexpr TargetPolicy kKeep{.keepAspect = true};
constexpr TargetPolicy kShrink{.shrinkOnly = true};
constexpr TargetPolicy kKeepShrink{.keepAspect = true, .shrinkOnly = true};

struct Fit {
  PixelSize source;
  PixelSize box;
  TargetPolicy policy;
  PixelSize expected;
};

class FitTable : public ::testing::TestWithParam<Fit> {};

TEST_P(FitTable, GivesTheExpectedSize) {
  const Fit& f = GetParam();
  EXPECT_EQ(FitTarget(f.box, f.source, f.policy), f.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FitTable,
    ::testing::Values(
        // The window's rule: the box, whatever the picture.
        Fit{{4000, 3000}, {300, 400}, kExact, {300, 400}}, Fit{{10, 10}, {300, 400}, kExact, {300, 400}},
        // Its own proportions, the tighter side the box's.
        Fit{{4000, 3000}, {300, 400}, kKeep, {300, 225}}, Fit{{3000, 4000}, {300, 400}, kKeep, {300, 400}},
        Fit{{3000, 4500}, {300, 400}, kKeep, {267, 400}}, Fit{{3, 2}, {300, 400}, kKeep, {300, 200}},
        // Small pictures grow to the box unless shrinking only.
        Fit{{150, 100}, {300, 400}, kKeep, {300, 200}}, Fit{{150, 100}, {300, 400}, kKeepShrink, {150, 100}},
        Fit{{300, 400}, {300, 400}, kKeepShrink, {300, 400}}, Fit{{301, 400}, {300, 400}, kKeepShrink, {300, 399}},
        // Ties of the free side go to the even neighbour: 2.5 -> 2, 7.5 -> 8.
        Fit{{4, 1}, {10, 10}, kKeep, {10, 2}}, Fit{{4, 3}, {10, 10}, kKeep, {10, 8}},
        Fit{{1, 4}, {10, 10}, kKeep, {2, 10}}, Fit{{3, 4}, {10, 10}, kKeep, {8, 10}},
        // Extreme proportions: the free side is never below 1.
        Fit{{10000, 1}, {300, 400}, kKeep, {300, 1}}, Fit{{1, 10000}, {300, 400}, kKeep, {1, 400}},
        Fit{{65535, 1}, {1, 1}, kKeep, {1, 1}}, Fit{{10000, 1}, {300, 400}, kKeepShrink, {300, 1}},
        Fit{{65535, 65535}, {65535, 1}, kKeep, {1, 1}},
        // Shrinking only, without the proportions: each side on its own (ImageMagick's "!>").
        Fit{{200, 1000}, {300, 400}, kShrink, {200, 400}}, Fit{{4000, 3000}, {300, 400}, kShrink, {300, 400}},
        Fit{{100, 100}, {300, 400}, kShrink, {100, 100}}, Fit{{10000, 1}, {300, 400}, kShrink, {300, 1}},
        // A picture without a size (a decoder that failed) leaves the box.
        Fit{{0, 0}, {300, 400}, kKeep, {300, 400}}));

TEST(CouldBeTarget, ExactWantsTheBoxOtherPoliciesAnySizeWithinIt) {
  const PixelSize box{300, 400};
  EXPECT_TRUE(imaging::CouldBeTarget({300, 400}, box, kExact));
  EXPECT_FALSE(imaging::CouldBeTarget({300, 225}, box, kExact));
  EXPECT_FALSE(imaging::CouldBeTarget({400, 300}, box, kExact));
  for (const TargetPolicy policy : {kKeep, kShrink, kKeepShrink}) {
    EXPECT_TRUE(imaging::CouldBeTarget({300, 225}, box, policy));
    EXPECT_TRUE(imaging::CouldBeTarget({300, 1}, box, policy));
    EXPECT_TRUE(imaging::CouldBeTarget({300, 400}, box, policy));
    EXPECT_FALSE(imaging::CouldBeTarget({301, 200}, box, policy));
    EXPECT_FALSE(imaging::CouldBeTarget({200, 401}, box, policy));
    EXPECT_FALSE(imaging::CouldBeTarget({0, 0}, box, policy));
  }
}

struct Loaded {
  const char* name;
  PixelSize stored;
  int orientation;  // 0: none
  bool png;
  PixelSize box;
  TargetPolicy policy;
  PixelSize expected;
};

class LoadedTable : public ::testing::TestWithParam<Loaded> {};

TEST_P(LoadedTable, ComesOutAtTheFittedSize) {
  const Loaded& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(std::string(c.name) + ".jpg");
  const Picture source = PhotoLike(c.stored.width, c.stored.height);
  if (c.png) {
    const QImage image(source.pixels.data(), source.width, source.height, source.width * 3, QImage::Format_RGB888);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  } else {
    WriteAll(path, MakeJpeg(source, {.orientation = c.orientation}));
  }
  for (const char* saveType : {".jpg", ".png"}) {
    imaging::LoadOptions options;
    options.target = c.policy;
    options.saveType = saveType;
    std::uint64_t reserved = 0;
    options.reserveMemory = [&](std::uint64_t bytes) {
      reserved = bytes;
      return true;
    };
    const Result<Picture> loaded = imaging::LoadStretched(path, c.box.width, c.box.height, options);
    ASSERT_TRUE(loaded.ok()) << loaded.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ((PixelSize{loaded.value().width, loaded.value().height}), c.expected) << saveType;
    EXPECT_GT(reserved, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LoadedTable,
    ::testing::Values(
        Loaded{"landscape", {64, 48}, 0, false, {300, 400}, kKeep, {300, 225}},
        Loaded{"landscapeExact", {64, 48}, 0, false, {300, 400}, kExact, {300, 400}},
        // Turned a quarter by its orientation: shown as 48 × 64.
        Loaded{"turned6", {64, 48}, 6, false, {300, 400}, kKeep, {300, 400}},
        Loaded{"turned8Wide", {64, 32}, 8, false, {300, 300}, kKeep, {150, 300}},
        Loaded{"turned3", {64, 32}, 3, false, {300, 300}, kKeep, {300, 150}},
        Loaded{"turned6Shrink", {64, 32}, 6, false, {300, 300}, kKeepShrink, {32, 64}},
        Loaded{"turned6ShrinkAxes", {64, 32}, 6, false, {40, 40}, kShrink, {32, 40}},
        Loaded{"line", {10000, 1}, 0, false, {300, 400}, kKeep, {300, 1}},
        Loaded{"column", {1, 3000}, 0, false, {300, 400}, kKeep, {1, 400}},
        Loaded{"bigShrunk", {640, 480}, 0, false, {100, 100}, kKeepShrink, {100, 75}},
        Loaded{"png", {80, 20}, 0, true, {300, 400}, kKeep, {300, 75}},
        Loaded{"pngShrink", {80, 20}, 0, true, {300, 400}, kKeepShrink, {80, 20}},
        Loaded{"pngLine", {5000, 1}, 0, true, {300, 400}, kKeep, {300, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TargetEstimate, CountsThePictureAtItsOwnSizeNotTheBox) {
  // A strip kept in its proportions makes a result of 3000 × 2 pixels; stretched to the box
  // it would be 3000 × 3000, and its estimate counts those (a box large enough that its
  // result, not the estimate's fixed overhead, is what counts).
  const Bytes jpeg = MakeJpeg(PhotoLike(4000, 2));
  const auto exact = imaging::EstimateMemory(jpeg.data(), jpeg.size(), jpeg.size(), 3000, 3000, ".png");
  const auto kept = imaging::EstimateMemory(jpeg.data(), jpeg.size(), jpeg.size(), 3000, 3000, ".png", kKeep);
  ASSERT_TRUE(exact && kept);
  EXPECT_LT(kept->stretchBytes * 4, exact->stretchBytes);
  EXPECT_LT(kept->encodeBytes * 2, exact->encodeBytes);
}

}  // namespace
}  // namespace picresize::testing
