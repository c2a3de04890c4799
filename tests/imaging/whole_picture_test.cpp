// The check that lets a resumed batch skip an output it already has: every save type and
// parameter the batch writes reads as whole with its size; cut at any length, emptied or
// with its end zeroed (what a crash leaves of a file that was not synced) it does not; nor
// does what is not a regular file, nor one whose headers disagree with its length.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/encode/encoders.h"
#include "imaging/encode/whole_picture.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::PixelSize;
using imaging::WholePictureFileSize;
using imaging::WholePictureSize;

struct Saved {
  const char* name;
  const char* picType;
  int depth = 24;        // TIFF
  int compression = 6;   // TIFF
  int width = 37;
  int height = 23;
  // The file ends in structure (a marker, a chunk, a trailer or an IFD), not in pixels or
  // a colour table, so a zeroed end shows.
  bool endsInStructure = true;
};

Bytes Encode(const Saved& s) {
  const Picture pict = PhotoLike(s.width, s.height);
  const std::string type = s.picType;
  Result<Bytes> bytes = type == ".jpg"    ? imaging::EncodeJpeg(pict, 80)
                        : type == ".png"  ? imaging::EncodePng(pict)
                        : type == ".gif"  ? imaging::EncodeGif(pict)
                        : type == ".tiff" ? imaging::EncodeTiff(pict, s.depth, s.compression)
                                          : imaging::EncodeBmp(pict);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? bytes.value() : Bytes{};
}

class EverySavedType : public ::testing::TestWithParam<Saved> {};

TEST_P(EverySavedType, IsWholeWithItsSizeAndNotWhenCutOrZeroed) {
  const Saved& s = GetParam();
  const Bytes bytes = Encode(s);
  ASSERT_FALSE(bytes.empty());
  const PixelSize size{s.width, s.height};
  EXPECT_EQ(WholePictureSize(bytes, s.picType), size);
  // Another type's check never takes it.
  for (const char* other : {".jpg", ".png", ".gif", ".tiff", ".bmp", ".JPG"}) {
    if (std::string(other) != s.picType) {
      EXPECT_FALSE(WholePictureSize(bytes, other)) << other;
    }
  }
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    ASSERT_FALSE(WholePictureSize(std::span(bytes.data(), cut), s.picType)) << "cut at " << cut;
  }
  // The right length, its last block never written.
  Bytes zeroed = bytes;
  std::fill(zeroed.end() - std::min<std::ptrdiff_t>(512, static_cast<std::ptrdiff_t>(zeroed.size()) - 16),
            zeroed.end(), 0);
  if (s.endsInStructure) {
    EXPECT_FALSE(WholePictureSize(zeroed, s.picType));
  }
  // All of it zeros, as a file whose blocks were allocated and never written reads.
  EXPECT_FALSE(WholePictureSize(Bytes(bytes.size(), 0), s.picType));

  TempDir dir;
  const std::string path = dir.file(std::string("p") + s.picType);
  WriteAll(path, bytes);
  EXPECT_EQ(WholePictureFileSize(path, s.picType), size);
  WriteAll(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
  EXPECT_FALSE(WholePictureFileSize(path, s.picType));
  WriteAll(path, {});
  EXPECT_FALSE(WholePictureFileSize(path, s.picType));
}

INSTANTIATE_TEST_SUITE_P(
    Types, EverySavedType,
    ::testing::Values(Saved{"jpeg", ".jpg"}, Saved{"jpegLarge", ".jpg", 24, 6, 1200, 5}, Saved{"png", ".png"},
                      Saved{"pngLarge", ".png", 24, 6, 300, 400}, Saved{"gif", ".gif"}, Saved{"tiff", ".tiff"},
                      Saved{"tiffManyStrips", ".tiff", 24, 6, 300, 400}, Saved{"tiffLzw", ".tiff", 24, 2},
                      Saved{"tiffPalette", ".tiff", 8, 2, 37, 23, false}, Saved{"tiff4", ".tiff", 4, 6},
                      Saved{"tiffFax4", ".tiff", 24, 4}, Saved{"tiffRle", ".tiff", 1, 5},
                      Saved{"tiffRgba", ".tiff", 32, 6}, Saved{"bmp", ".bmp", 24, 6, 37, 23, false},
                      Saved{"bmpOdd", ".bmp", 24, 6, 3, 2, false}),
    [](const auto& test) { return std::string(test.param.name); });

// A JPEG whose frame header comes after more metadata than one read of the file holds (large
// ICC profiles are split over many segments).
TEST(WholePicture, FindsTheFrameHeaderBehindLargeSegments) {
  const Bytes jpeg = Encode({"jpeg", ".jpg"});
  Bytes big(jpeg.begin(), jpeg.begin() + 2);
  for (int k = 0; k < 5; ++k) {
    big.insert(big.end(), {0xFF, 0xEF, 0xFF, 0xFF});
    big.insert(big.end(), 0xFFFF - 2, static_cast<std::uint8_t>(k));
  }
  big.insert(big.end(), jpeg.begin() + 2, jpeg.end());
  TempDir dir;
  WriteAll(dir.file("big.jpg"), big);
  EXPECT_EQ(WholePictureFileSize(dir.file("big.jpg"), ".jpg"), (PixelSize{37, 23}));
  // A segment whose length runs past the end is not a whole file, whatever its end reads.
  Bytes runaway(jpeg.begin(), jpeg.begin() + 2);
  runaway.insert(runaway.end(), {0xFF, 0xE1, 0xFF, 0xF0, 0, 0, 0xFF, 0xD9});
  EXPECT_FALSE(WholePictureSize(runaway, ".jpg"));
}

TEST(WholePicture, ABitmapWhoseHeaderDisagreesWithItsLengthIsNotWhole) {
  Bytes bmp = Encode({"bmp", ".bmp"});
  ASSERT_TRUE(WholePictureSize(bmp, ".bmp"));
  Bytes longer = bmp;
  longer.push_back(0);  // the header's file size no longer matches
  EXPECT_FALSE(WholePictureSize(longer, ".bmp"));
  longer[2] = static_cast<std::uint8_t>(longer.size());  // nor then the pixels' end
  longer[3] = static_cast<std::uint8_t>(longer.size() >> 8);
  EXPECT_FALSE(WholePictureSize(longer, ".bmp"));
}

TEST(WholePicture, ATiffStripPastTheEndIsNotWhole) {
  const Bytes tiff = Encode({"tiff", ".tiff"});
  ASSERT_TRUE(WholePictureSize(tiff, ".tiff"));
  // Each strip's byte count made to run past the end of the file, the IFD as it was.
  Bytes grown = tiff;
  const std::uint32_t ifd = grown[4] | grown[5] << 8 | grown[6] << 16 | static_cast<std::uint32_t>(grown[7]) << 24;
  const unsigned entries = grown[ifd] | grown[ifd + 1] << 8;
  bool found = false;
  for (unsigned e = 0; e < entries; ++e) {
    std::uint8_t* entry = grown.data() + ifd + 2 + 12 * e;
    if ((entry[0] | entry[1] << 8) != 279) continue;
    const unsigned type = entry[2] | entry[3] << 8;
    const std::uint32_t count = entry[4] | entry[5] << 8;
    ASSERT_EQ(type, 4U);  // LONG
    std::uint8_t* value = count == 1 ? entry + 8
                                     : grown.data() + (entry[8] | entry[9] << 8 | entry[10] << 16 |
                                                       static_cast<std::uint32_t>(entry[11]) << 24);
    value[0] = 0xFF;
    value[1] = 0xFF;
    value[2] = 0x0F;
    found = true;
  }
  ASSERT_TRUE(found);
  EXPECT_FALSE(WholePictureSize(grown, ".tiff"));
}

// A strip holds at least one row: a file that claims more strips than rows is not one the
// batch wrote (and its strip tables, which may be of billions, are not walked).
TEST(WholePicture, ATiffOfMoreStripsThanRowsIsNotWhole) {
  Bytes tiff = Encode({"tiffManyStrips", ".tiff", 24, 6, 300, 400});
  ASSERT_TRUE(WholePictureSize(tiff, ".tiff"));
  const std::uint32_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | static_cast<std::uint32_t>(tiff[7]) << 24;
  const unsigned entries = tiff[ifd] | tiff[ifd + 1] << 8;
  std::uint32_t strips = 0;
  std::uint8_t* length = nullptr;
  for (unsigned e = 0; e < entries; ++e) {
    std::uint8_t* entry = tiff.data() + ifd + 2 + 12 * e;
    const unsigned tag = entry[0] | entry[1] << 8;
    if (tag == 273) strips = entry[4] | entry[5] << 8;
    if (tag == 257) length = entry + 8;
  }
  ASSERT_GT(strips, 1u);
  ASSERT_NE(length, nullptr);
  length[0] = static_cast<std::uint8_t>(strips - 1);  // one row fewer than strips
  length[1] = 0;
  length[2] = 0;
  length[3] = 0;
  EXPECT_FALSE(WholePictureSize(tiff, ".tiff"));
}

TEST(WholePicture, NothingButARegularFileIsWhole) {
  TempDir dir;
  EXPECT_FALSE(WholePictureFileSize(dir.file("missing.jpg"), ".jpg"));
  ASSERT_EQ(::mkdir(dir.file("folder.jpg").c_str(), 0755), 0);
  EXPECT_FALSE(WholePictureFileSize(dir.file("folder.jpg"), ".jpg"));
  // A FIFO with no writer: opening it must not wait for one.
  ASSERT_EQ(::mkfifo(dir.file("fifo.jpg").c_str(), 0644), 0);
  EXPECT_FALSE(WholePictureFileSize(dir.file("fifo.jpg"), ".jpg"));
}

}  // namespace
}  // namespace picresize::testing
