// Loading by content: every JPEG kind, the other formats under a ".jpg" name, the EXIF
// orientations, the ICC profile, and the fast path against the full decode.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <thread>

#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/limits.h"
#include "imaging/picture_io.h"
#include "platform/failure_words.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::EncodePicture;
using imaging::LoadPicture;
using imaging::LoadStretched;
using imaging::Stretch;

struct Kind {
  const char* name;
  JpegRecipe recipe;
  bool grey;
};

class JpegKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(JpegKinds, LoadsAndStretchesLikeTheFullDecode) {
  const Kind& k = GetParam();
  TempDir dir;
  Picture source = PhotoLike(160, 120, 3);
  if (k.grey) {
    Picture g = Uniform(160, 120, 1, 0);
    for (std::size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = source.pixels[i * 3 + 1];
    source = g;
  }
  const std::string path = dir.file(std::string(k.name) + ".jpg");
  WriteAll(path, MakeJpeg(source, k.recipe));

  auto full = LoadPicture(path);
  ASSERT_TRUE(full.ok()) << full.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(full.value().width, 160);
  EXPECT_EQ(full.value().height, 120);
  EXPECT_EQ(full.value().channels, k.grey ? 1 : 3);
  EXPECT_GT(Psnr(full.value(), source), 30.0);

  // Scaled in the decoder (1/2 here) and stretched on its planes.
  auto fast = LoadStretched(path, 40, 30);
  ASSERT_TRUE(fast.ok()) << fast.failure().Text(picresize::Language::kChinese);
  EXPECT_GT(Psnr(fast.value(), Stretch(full.value(), 40, 30)), 40.0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegKinds,
    ::testing::Values(Kind{"baseline", {}, false}, Kind{"progressive", {.progressive = true}, false},
                      Kind{"arithmetic", {.arithmetic = true}, false},
                      Kind{"progressive_arithmetic", {.progressive = true, .arithmetic = true}, false},
                      Kind{"restart_markers", {.restartRows = 1}, false},
                      Kind{"full_chroma", {.subsample = false}, false}, Kind{"greyscale", {}, true},
                      Kind{"greyscale_progressive", {.progressive = true}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Every scan is complete and only the end marker is missing: viewers show such a sequential
// file in full, and so must we.
TEST(JpegWithoutEndMarker, LoadsInFull) {
  TempDir dir;
  const Picture source = PhotoLike(160, 120, 3);
  for (const JpegRecipe& recipe : {JpegRecipe{}, JpegRecipe{.restartRows = 1}}) {
    const Bytes whole = MakeJpeg(source, recipe);
    ASSERT_EQ(whole[whole.size() - 2], 0xFF);
    ASSERT_EQ(whole[whole.size() - 1], 0xD9);
    const std::string withEnd = dir.file("with_end.jpg");
    const std::string withoutEnd = dir.file("without_end.jpg");
    WriteAll(withEnd, whole);
    WriteAll(withoutEnd, Bytes(whole.begin(), whole.end() - 2));
    auto expected = LoadPicture(withEnd);
    auto full = LoadPicture(withoutEnd);
    auto fast = LoadStretched(withoutEnd, 40, 30);
    ASSERT_TRUE(expected.ok());
    ASSERT_TRUE(full.ok()) << recipe.progressive << ": " << full.failure().Text(picresize::Language::kChinese);
    ASSERT_TRUE(fast.ok()) << recipe.progressive << ": " << fast.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ(MaxDiff(full.value(), expected.value()), 0);
    EXPECT_EQ(MaxDiff(fast.value(), LoadStretched(withEnd, 40, 30).value()), 0);
  }
}

// A progressive file cut in its last scan, or only of its end marker, is warned of as a cut
// file is (djpeg: "Premature end of JPEG file"): it fails by default, and shows as far as it
// goes with the warning when warnings are kept; on the fast path too, at a target small
// enough, on a picture large enough (1 MP), that the fast path could leave the last scan out.
TEST(JpegProgressiveCutInItsLastScan, IsWarnedAsCut) {
  TempDir dir;
  const Bytes whole = MakeJpeg(PhotoLike(1280, 820, 3), {.progressive = true});
  std::size_t lastScan = 0;
  for (std::size_t i = 2; i + 1 < whole.size(); ++i) {
    if (whole[i] == 0xFF && whole[i + 1] == 0xDA) lastScan = i;
  }
  ASSERT_GT(lastScan, 0u);
  imaging::LoadOptions keep;
  keep.failOnWarning = false;
  for (const std::size_t cut : {std::size_t{2}, std::size_t{3}, (whole.size() - lastScan) / 2}) {
    const std::string path = dir.file("cut.jpg");
    WriteAll(path, Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut)));
    for (const auto& [size, name] : {std::pair{std::pair{1280, 820}, "full size"}, std::pair{std::pair{64, 41}, "scaled"}}) {
      const auto strict = LoadStretched(path, size.first, size.second);
      ASSERT_FALSE(strict.ok()) << name << ", " << cut << " bytes cut";
      EXPECT_EQ(WordsOf(strict.failure().kind).code, std::string_view("truncated")) << name << ", " << cut;
      const auto kept = LoadStretched(path, size.first, size.second, keep);
      ASSERT_TRUE(kept.ok()) << name << ", " << cut << ": " << kept.failure().Text(picresize::Language::kChinese);
      EXPECT_EQ(WordsOf(kept.value().warning.kind).code, std::string_view("truncated")) << name << ", " << cut;
    }
  }
}

// A height of 0 in the frame header, given later by a DNL marker: libjpeg-turbo does not read
// those, so the file is unsupported, not corrupt.
TEST(JpegWithDnlMarker, IsUnsupported) {
  TempDir dir;
  Bytes file = MakeJpeg(PhotoLike(64, 48, 3));
  std::size_t sof = 0;
  for (std::size_t i = 2; i + 1 < file.size() && sof == 0; ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) sof = i;
  }
  ASSERT_GT(sof, 0u);
  file[sof + 5] = 0;  // the height
  file[sof + 6] = 0;
  const Bytes dnl{0xFF, 0xDC, 0x00, 0x04, 0x00, 48};
  file.insert(file.end() - 2, dnl.begin(), dnl.end());
  const std::string path = dir.file("dnl.jpg");
  WriteAll(path, file);
  for (const auto& got : {LoadPicture(path), LoadStretched(path, 32, 24)}) {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(WordsOf(got.failure().kind).code, std::string_view("unsupported")) << got.failure().Text(picresize::Language::kChinese);
  }
}

// Some phones write a baseline file whose scan header leaves the spectral selection at zero:
// the data is whole and viewers show it, so it loads as the same picture.
TEST(JpegWithZeroedScanParameters, LoadsAsThePicture) {
  TempDir dir;
  const Bytes whole = MakeJpeg(PhotoLike(160, 120, 3));
  Bytes zeroed = whole;
  std::size_t sos = 0;
  for (std::size_t i = 2; i + 1 < zeroed.size(); ++i) {
    if (zeroed[i] == 0xFF && zeroed[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  }
  ASSERT_NE(sos, 0u);
  // Marker, length and component count, then two bytes per component: Ss, Se, Ah/Al follow.
  const std::size_t ss = sos + 5 + 2 * std::size_t{zeroed[sos + 4]};
  ASSERT_EQ(zeroed[ss + 1], 63);
  zeroed[ss] = zeroed[ss + 1] = zeroed[ss + 2] = 0;
  const std::string good = dir.file("good.jpg");
  const std::string odd = dir.file("odd.jpg");
  WriteAll(good, whole);
  WriteAll(odd, zeroed);
  auto full = LoadPicture(odd);
  auto fast = LoadStretched(odd, 40, 30);
  ASSERT_TRUE(full.ok()) << full.failure().Text(picresize::Language::kChinese);
  ASSERT_TRUE(fast.ok()) << fast.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(MaxDiff(full.value(), LoadPicture(good).value()), 0);
  EXPECT_EQ(MaxDiff(fast.value(), LoadStretched(good, 40, 30).value()), 0);
}

struct CmykCase {
  const char* name;
  CmykKind kind;
  std::uint8_t ink[4];
  std::uint32_t rgb;
};

class CmykFiles : public ::testing::TestWithParam<CmykCase> {};

TEST_P(CmykFiles, ComeOutAsTheirColour) {
  const CmykCase& k = GetParam();
  TempDir dir;
  const std::string path = dir.file("cmyk.jpg");
  WriteAll(path, MakeCmykJpeg(32, 16, k.ink, k.kind));
  for (auto loaded : {LoadPicture(path), LoadStretched(path, 8, 4)}) {
    ASSERT_TRUE(loaded.ok()) << loaded.failure().Text(picresize::Language::kChinese);
    ASSERT_EQ(loaded.value().channels, 3);
    const std::uint32_t got = PixelAt(loaded.value(), 2, 2);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((k.rgb >> shift) & 0xFF), 4)
          << std::hex << got << " expected " << k.rgb;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inks, CmykFiles,
    ::testing::Values(CmykCase{"plain_red", CmykKind::kPlain, {0, 255, 255, 0}, 0xFF0000},
                      CmykCase{"adobe_inverted_red", CmykKind::kAdobeInverted, {0, 255, 255, 0}, 0xFF0000},
                      CmykCase{"adobe_inverted_cyan", CmykKind::kAdobeInverted, {255, 0, 0, 0}, 0x00FFFF},
                      CmykCase{"ycck_blue", CmykKind::kYcck, {255, 255, 0, 0}, 0x0000FF},
                      CmykCase{"ycck_half_black", CmykKind::kYcck, {0, 0, 0, 128}, 0x7F7F7F}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OtherFormats, AreRecognisedByContentUnderAJpgName) {
  TempDir dir;
  const Picture blocks = Blocks(3, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0x808080});
  for (const char* type : {".png", ".gif", ".bmp"}) {
    const std::string path = dir.file(std::string("really") + (type + 1) + ".jpg");
    ASSERT_TRUE(EncodePicture(blocks, path, type, 80, 24, 6).ok()) << type;
    auto loaded = LoadPicture(path);
    ASSERT_TRUE(loaded.ok()) << type << ": " << loaded.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ(MaxDiff(loaded.value(), blocks), 0) << type;
    auto stretched = LoadStretched(path, 3, 2);
    ASSERT_TRUE(stretched.ok()) << type;
    EXPECT_EQ(PixelAt(stretched.value(), 2, 1), 0x808080u) << type;
  }
}

TEST(OtherFormats, TransparencyIsFlattenedOntoWhite) {
  TempDir dir;
  QImage image(4, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 0, 0));      // fully transparent
  image.setPixel(1, 0, qRgba(255, 0, 0, 255));  // opaque red
  image.setPixel(2, 0, qRgba(0, 0, 0, 128));    // half-transparent black
  image.setPixel(3, 0, qRgba(0, 0, 255, 255));
  const std::string path = dir.file("alpha.jpg");
  ASSERT_TRUE(QImageWriter(QString::fromStdString(path), "png").write(image));
  auto loaded = LoadPicture(path);
  ASSERT_TRUE(loaded.ok()) << loaded.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(PixelAt(loaded.value(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(loaded.value(), 1, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(loaded.value(), 2, 0), 0x7F7F7Fu);
  EXPECT_EQ(PixelAt(loaded.value(), 3, 0), 0x0000FFu);
}

// A wide PNG, in each of the formats that the toolkit writes and read, comes out row for row
// as the toolkit's reader shows it.
TEST(OtherFormats, WidePngsComeOutAsTheToolkitShowsThem) {
  TempDir dir;
  constexpr int kWidth = 4100;
  const Picture photo = PhotoLike(kWidth, 80);
  const QImage rgb(photo.pixels.data(), photo.width, photo.height, photo.width * 3, QImage::Format_RGB888);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_Grayscale8,
                                      QImage::Format_Mono, QImage::Format_RGBX64, QImage::Format_Grayscale16}) {
    const std::string path = dir.file("p.jpg");
    ASSERT_TRUE(QImageWriter(QString::fromStdString(path), "png").write(rgb.convertToFormat(format))) << format;
    const QImage whole = QImage(QString::fromStdString(path), "png").convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(whole.isNull()) << format;
    auto loaded = LoadPicture(path);
    ASSERT_TRUE(loaded.ok()) << format << ": " << loaded.failure().Text(picresize::Language::kChinese);
    ASSERT_EQ(loaded.value().width, whole.width());
    ASSERT_EQ(loaded.value().height, whole.height());
    int wrongRows = 0;
    for (int y = 0; y < whole.height(); ++y) {
      const std::uint8_t* ours = loaded.value().pixels.data() + static_cast<std::size_t>(y) * kWidth * 3;
      if (!std::equal(ours, ours + kWidth * 3, whole.constScanLine(y))) ++wrongRows;
    }
    EXPECT_EQ(wrongRows, 0) << "format " << format;
  }
}

// Stored blocks, 3 across and 2 down:  A B C / D E F.
constexpr std::uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00, E = 0x00FFFF, F = 0xFF00FF;

struct OrientationCase {
  int orientation;
  int cols;
  std::vector<std::uint32_t> shown;  // the blocks as they are to be seen, row by row
};

class Orientations : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientations, AreAppliedBeforeTheStretch) {
  const OrientationCase& k = GetParam();
  TempDir dir;
  const std::string path = dir.file("orient.jpg");
  WriteAll(path, MakeJpeg(Blocks(3, 2, 16, {A, B, C, D, E, F}), {.quality = 95, .subsample = false, .orientation = k.orientation}));
  const int rows = 6 / k.cols;
  auto full = LoadPicture(path);
  ASSERT_TRUE(full.ok()) << full.failure().Text(picresize::Language::kChinese);
  ASSERT_EQ(full.value().width, 16 * k.cols);
  ASSERT_EQ(full.value().height, 16 * rows);
  // One target pixel per block: the fast path turns its small result upright.
  auto fast = LoadStretched(path, k.cols, rows);
  ASSERT_TRUE(fast.ok()) << fast.failure().Text(picresize::Language::kChinese);
  for (int i = 0; i < 6; ++i) {
    const int bx = i % k.cols, by = i / k.cols;
    const std::uint32_t want = k.shown[static_cast<std::size_t>(i)];
    for (std::uint32_t got : {PixelAt(full.value(), bx * 16 + 8, by * 16 + 8), PixelAt(fast.value(), bx, by)}) {
      for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 12)
            << "block " << i << ": " << std::hex << got << " expected " << want;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Exif, Orientations,
                         ::testing::Values(OrientationCase{1, 3, {A, B, C, D, E, F}},
                                           OrientationCase{2, 3, {C, B, A, F, E, D}},  // mirrored
                                           OrientationCase{3, 3, {F, E, D, C, B, A}},  // 180°
                                           OrientationCase{4, 3, {D, E, F, A, B, C}},  // upside down
                                           OrientationCase{5, 2, {A, D, B, E, C, F}},  // transposed
                                           OrientationCase{6, 2, {D, A, E, B, F, C}},  // 90° clockwise
                                           OrientationCase{7, 2, {F, C, E, B, D, A}},  // transverse
                                           OrientationCase{8, 2, {C, F, B, E, A, D}}), // 90° counter-clockwise
                         [](const auto& test) { return "orient" + std::to_string(test.param.orientation); });

TEST(IccProfile, TravelsFromTheFileIntoEveryOutputThatCanHoldIt) {
  TempDir dir;
  const QByteArray qicc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  ASSERT_FALSE(qicc.isEmpty());
  const Bytes icc(qicc.begin(), qicc.end());
  const std::string path = dir.file("wide_gamut.jpg");
  WriteAll(path, MakeJpeg(PhotoLike(64, 48), {.icc = icc}));
  auto full = LoadPicture(path);
  auto fast = LoadStretched(path, 30, 40);
  ASSERT_TRUE(full.ok() && fast.ok());
  EXPECT_EQ(full.value().iccProfile, icc);
  EXPECT_EQ(fast.value().iccProfile, icc);
  for (const char* type : {".jpg", ".png"}) {
    const std::string out = dir.file(std::string("out") + type);
    ASSERT_TRUE(EncodePicture(fast.value(), out, type, 80, 24, 6).ok());
    auto again = LoadPicture(out);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().iccProfile, icc) << type;
  }
}

TEST(FastPath, StaysWithinTheQualityBoundOnAPhotoLikePicture) {
  TempDir dir;
  for (bool subsample : {true, false}) {
    const std::string path = dir.file("photo.jpg");
    WriteAll(path, MakeJpeg(PhotoLike(1600, 1200, 5), {.quality = 90, .subsample = subsample}));
    auto full = LoadPicture(path);
    auto fast = LoadStretched(path, 300, 400);
    ASSERT_TRUE(full.ok() && fast.ok());
    EXPECT_GE(Psnr(fast.value(), Stretch(full.value(), 300, 400)), 45.0) << "4:2:0 " << subsample;
  }
}

TEST(FastPath, IsWithinOneLevelAtFullScale) {
  // Targets too close to the picture's size for the decoder to scale: the planes (4:4:4) or
  // libjpeg's upsampled rows (4:2:0) are stretched directly.
  TempDir dir;
  for (bool subsample : {true, false}) {
    const std::string path = dir.file("pattern.jpg");
    WriteAll(path, MakeJpeg(PhotoLike(400, 300, 9), {.subsample = subsample}));
    auto full = LoadPicture(path);
    ASSERT_TRUE(full.ok());
    for (auto [w, h] : {std::pair{300, 400}, {250, 200}, {400, 300}}) {
      ASSERT_EQ(imaging::ChooseJpegScaleDenom(400, 300, w, h, imaging::kDefaultJpegHeadroom), 1);
      auto fast = LoadStretched(path, w, h);
      ASSERT_TRUE(fast.ok());
      EXPECT_LE(MaxDiff(fast.value(), Stretch(full.value(), w, h)), 1) << w << "x" << h << " 4:2:0 " << subsample;
    }
  }
}

// The planes are stretched each on its own and joined a row at a time, once every plane has
// closed that row; the planes close their rows at their own pace (chroma at a half or a
// quarter of the rows, through the upsampling filter at full scale). Every sampling, at
// every scale, must still join each row with its own.
TEST(FastPath, JoinsThePlanesOfEverySamplingAtEveryScale) {
  TempDir dir;
  const std::string path = dir.file("sampled.jpg");
  for (auto [h, v] : {std::pair{2, 2}, {2, 1}, {1, 2}, {4, 1}, {1, 4}, {1, 1}}) {
    WriteAll(path, MakeJpeg(PhotoLike(640, 480, 4), {.lumaH = h, .lumaV = v}));
    auto full = LoadPicture(path);
    ASSERT_TRUE(full.ok()) << full.failure().Text(picresize::Language::kChinese);
    // Scales 1/2, 1/4, 1/8 and 1/1, and an enlargement.
    for (auto [w, ht] : {std::pair{80, 60}, {40, 30}, {20, 15}, {200, 150}, {1280, 960}}) {
      auto fast = LoadStretched(path, w, ht);
      ASSERT_TRUE(fast.ok()) << h << "x" << v << " to " << w << "x" << ht << ": " << fast.failure().Text(picresize::Language::kChinese);
      EXPECT_GT(Psnr(fast.value(), Stretch(full.value(), w, ht)), 40.0) << h << "x" << v << " to " << w << "x" << ht;
    }
  }
}

// A load for a JPEG save gives the encoder its planes straight (no colour conversion either
// way, the chroma averaged over each 2 × 2 block of targets); saved, it is the picture that
// the R, G, B way saves, as close to the exact area average, odd sizes and the profile
// included. Any other save, a grey or a turned picture, and the drawn one comes as R, G, B.
TEST(FastPath, ALoadForAJpegSaveSavesThePictureStraightFromItsPlanes) {
  TempDir dir;
  const QByteArray qicc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  const Bytes icc(qicc.begin(), qicc.end());
  const std::string path = dir.file("photo.jpg");
  WriteAll(path, MakeJpeg(PhotoLike(640, 480, 6), {.icc = icc}));
  auto full = LoadPicture(path);
  ASSERT_TRUE(full.ok());
  imaging::LoadOptions forJpeg;
  forJpeg.saveType = ".jpg";
  // Scaled 1/2 and full scale, even and odd sizes (the chroma's last pair a single target).
  for (auto [w, h] : {std::pair{160, 120}, {75, 33}, {200, 150}, {301, 227}}) {
    auto planes = LoadStretched(path, w, h, forJpeg);
    auto rgb = LoadStretched(path, w, h);
    ASSERT_TRUE(planes.ok() && rgb.ok());
    EXPECT_EQ(planes.value().layout, imaging::PixelLayout::kYCbCr420) << w << "x" << h;
    EXPECT_EQ(rgb.value().layout, imaging::PixelLayout::kInterleaved);
    const std::string a = dir.file("planes.jpg"), b = dir.file("rgb.jpg");
    ASSERT_TRUE(EncodePicture(planes.value(), a, ".jpg", 80, 24, 6).ok());
    ASSERT_TRUE(EncodePicture(rgb.value(), b, ".jpg", 80, 24, 6).ok());
    auto savedPlanes = LoadPicture(a);
    auto savedRgb = LoadPicture(b);
    ASSERT_TRUE(savedPlanes.ok() && savedRgb.ok());
    ASSERT_EQ(savedPlanes.value().width, w);
    ASSERT_EQ(savedPlanes.value().height, h);
    EXPECT_EQ(savedPlanes.value().iccProfile, icc);
    EXPECT_GT(Psnr(savedPlanes.value(), savedRgb.value()), 40.0) << w << "x" << h;
    const Picture exact = Stretch(full.value(), w, h);
    EXPECT_GE(Psnr(savedPlanes.value(), exact), Psnr(savedRgb.value(), exact) - 0.1) << w << "x" << h;
    // The planes are the JPEG encoder's alone.
    EXPECT_FALSE(EncodePicture(planes.value(), dir.file("planes.png"), ".png", 80, 24, 6).ok());
  }

  imaging::LoadOptions forPng;
  forPng.saveType = ".png";
  const std::string grey = dir.file("grey.jpg"), turned = dir.file("turned.jpg"), drawn = dir.file("drawn.jpg");
  WriteAll(grey, MakeJpeg(Uniform(64, 48, 1, 90)));
  WriteAll(turned, MakeJpeg(PhotoLike(64, 48), {.orientation = 6}));
  Picture text = Uniform(640, 480, 3, 255);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (x % 20 < 2) text.pixels[static_cast<std::size_t>((y * 640 + x) * 3)] = 0;
  WriteAll(drawn, MakeJpeg(text));
  for (auto [file, options] : {std::pair{path, forPng}, {grey, forJpeg}, {turned, forJpeg}, {drawn, forJpeg}}) {
    auto got = LoadStretched(file, 40, 30, options);
    ASSERT_TRUE(got.ok()) << file;
    EXPECT_EQ(got.value().layout, imaging::PixelLayout::kInterleaved) << file;
  }
}

TEST(FastPath, GivesTheSameResultOnEveryThread) {
  TempDir dir;
  const std::string path = dir.file("shared.jpg");
  WriteAll(path, MakeJpeg(PhotoLike(640, 480, 2), {.progressive = true}));
  auto once = LoadStretched(path, 300, 400);
  ASSERT_TRUE(once.ok());
  std::vector<Picture> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) {
    threads.emplace_back([&path, &r] {
      auto got = LoadStretched(path, 300, 400);
      if (got.ok()) r = std::move(got.value());
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r.pixels, once.value().pixels);
}

}  // namespace
}  // namespace picresize::testing
