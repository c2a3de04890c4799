// EncodePicture's type table row by row, and writes that fail without touching what was there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <tiffio.h>
#include <jpeglib.h>

#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::EncodePicture;
using imaging::LoadPicture;
namespace fn = failure_number;

// Filled by position in ReadJpegFacts, so the order of the first five fields matters.
// lumaAcSymbols is left out of that list, starts at zero and is summed afterwards.
struct JpegFacts {
  int lumaDc = 0;  // the first entry of the luminance quantisation table
  int hSamp = 0, vSamp = 0, chromaH = 0, chromaV = 0;
  int lumaAcSymbols = 0;  // how many codes the luminance AC Huffman table defines
};

// Stops after the header: the quantisation tables, sampling factors and Huffman tables that
// precede the first scan are known by then, and no pixel is decoded. The picture must be in
// colour, since component 1 is read. libjpeg reads straight from b without copying it, so b has to
// outlive ci.
JpegFacts ReadJpegFacts(const Bytes& b) {
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err{};
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, b.data(), static_cast<unsigned long>(b.size()));
  jpeg_read_header(&ci, TRUE);
  JpegFacts f{ci.quant_tbl_ptrs[0]->quantval[0], ci.comp_info[0].h_samp_factor, ci.comp_info[0].v_samp_factor,
              ci.comp_info[1].h_samp_factor, ci.comp_info[1].v_samp_factor};
  // bits[len] holds the number of codes that are len bits long, and entry 0 is unused, so the sum
  // over lengths 1 to 16 is the number of symbols in the table.
  for (int len = 1; len <= 16; ++len) f.lumaAcSymbols += ci.ac_huff_tbl_ptrs[0]->bits[len];
  jpeg_destroy_decompress(&ci);
  return f;
}

TEST(EncodeJpg, WritesAJpegAtTheGivenQualityWithHalfResolutionChroma) {
  TempDir dir;
  const Picture pict = PhotoLike(120, 90);
  // libjpeg's scaling of the standard table (whose first entry is 16): 200 - 2q percent
  // above quality 50, 5000 / q percent below.
  for (auto [quality, dc] : {std::pair{80, 6}, {30, 27}, {100, 1}}) {
    // Appended, not "q" + ...: GCC 12 at -O3 reports a false -Wrestrict on that chain.
    const std::string path = dir.file(std::string("q").append(std::to_string(quality)).append(".jpg"));
    ASSERT_TRUE(EncodePicture(pict, path, ".jpg", quality, 24, 6).ok());
    const JpegFacts f = ReadJpegFacts(ReadAll(path));
    // With libjpeg's rounding, quality 80 scales by 40 percent: (16 * 40 + 50) / 100 = 6. Quality
    // 30 scales by 5000 / 30 = 166 percent: (16 * 166 + 50) / 100 = 27. Quality 100 scales by 0
    // percent, and the entry is raised to the minimum of 1.
    EXPECT_EQ(f.lumaDc, dc) << quality;
    // Luma at 2x2 against chroma at 1x1 means one chroma sample for each block of 2 by 2 pixels.
    EXPECT_EQ(f.hSamp, 2);
    EXPECT_EQ(f.vSamp, 2);
    EXPECT_EQ(f.chromaH, 1);
    EXPECT_EQ(f.chromaV, 1);
    // Tables fitted to the picture list only the codes it uses; the standard one has all 162.
    EXPECT_LT(f.lumaAcSymbols, 162) << quality;
    auto back = LoadPicture(path);
    ASSERT_TRUE(back.ok());
    // JPEG is lossy, so closeness is measured instead of equality, with a lower bar for quality
    // 30.
    EXPECT_GT(Psnr(back.value(), pict), quality >= 80 ? 30.0 : 25.0);
  }
  // Past a megapixel the second pass costs more than it saves: the standard tables.
  for (auto [w, h, fitted] : {std::tuple{1024, 1024, true}, {1025, 1024, false}}) {
    const std::string path = dir.file("large.jpg");
    // 1024 x 1024 is 1048576 pixels, the last size here that gets fitted tables; one more column
    // makes 1049600. A flat picture needs very few codes, so a fitted table falls far below 162
    // and the size alone decides the result.
    ASSERT_TRUE(EncodePicture(Uniform(w, h, 3, 77), path, ".jpg", 80, 24, 6).ok());
    EXPECT_EQ(ReadJpegFacts(ReadAll(path)).lumaAcSymbols < 162, fitted) << w << "x" << h;
  }
}

TEST(EncodeLossless, PngAndBmpGiveBackEveryPixel) {
  TempDir dir;
  const Picture odd = PhotoLike(5, 3);  // a row of 15 bytes: BMP pads it to 16
  Picture greyPixels = Uniform(7, 2, 1, 0);
  // The 14 pixels get the values 0, 17, 34 up to 221, all different and without wrapping, so a
  // swapped pixel or row would show.
  for (std::size_t i = 0; i < greyPixels.pixels.size(); ++i) greyPixels.pixels[i] = static_cast<std::uint8_t>(i * 17);
  const Picture& grey = greyPixels;
  for (const char* type : {".png", ".bmp"}) {
    for (const Picture* p : {&odd, &grey}) {
      const std::string path = dir.file(std::string("out") + type);
      ASSERT_TRUE(EncodePicture(*p, path, type, 80, 24, 6).ok()) << type;
      auto back = LoadPicture(path);
      ASSERT_TRUE(back.ok()) << type;
      Picture want = *p;
      // A grey picture is expected back with three channels, so each grey value is repeated for
      // red, green and blue before comparing.
      if (want.channels == 1) {
        want = Uniform(p->width, p->height, 3, 0);
        for (std::size_t i = 0; i < p->pixels.size(); ++i) want.pixels[i * 3] = want.pixels[i * 3 + 1] = want.pixels[i * 3 + 2] = p->pixels[i];
      }
      EXPECT_EQ(back.value().pixels, want.pixels) << type << " channels " << p->channels;
    }
  }
  // Both pictures were written to this name in turn, so what is left is the grey one: the check
  // below shows that even one channel is stored at 24 bits per pixel.
  const Bytes bmp = ReadAll(dir.file("out.bmp"));
  // 54 bytes are the 14-byte file header and the 40-byte info header, which cover every index read
  // below.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[28], 24);  // bits per pixel
}

TEST(EncodeGif, UsesAPaletteOfAtMost256Colours) {
  TempDir dir;
  const std::string path = dir.file("out.gif");
  const Picture photo = PhotoLike(64, 48);
  ASSERT_TRUE(EncodePicture(photo, path, ".gif", 80, 24, 6).ok());
  const Bytes b = ReadAll(path);
  // The 6-byte signature and the 7-byte screen descriptor make 13 bytes; the descriptor's flags
  // are at index 10.
  ASSERT_GE(b.size(), 13u);
  EXPECT_EQ(std::memcmp(b.data(), "GIF8", 4), 0);
  EXPECT_EQ(b[10] & 0x87, 0x87);  // a global colour table of 2^(7+1) entries
  auto back = LoadPicture(path);
  ASSERT_TRUE(back.ok());
  EXPECT_GT(Psnr(back.value(), photo), 25.0);
}

// The first two fields are what is asked of EncodePicture; the others are the tag values expected
// in the file.
struct TiffCase {
  int depth, compression;
  int bits, samples, scheme, photometric;
};

class EncodeTiff : public ::testing::TestWithParam<TiffCase> {};

TEST_P(EncodeTiff, HonoursDepthAndCompression) {
  const TiffCase k = GetParam();
  TempDir dir;
  const std::string path = dir.file("out.tiff");
  // Four by two blocks of 8 pixels make a 32 x 16 picture, so pixels 0, 8, 16 and 24 of the top
  // row each start a new colour. Eight colours also fit a 4-bit palette without loss.
  const Picture pict = Blocks(4, 2, 8, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x202020, 0xE0E0E0, 0x808000});
  ASSERT_TRUE(EncodePicture(pict, path, ".tiff", 80, k.depth, k.compression).ok());
  TIFF* t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(t, nullptr);
  // TIFFGetField writes through untyped pointers, so each variable must have its tag's width: 16
  // bits for these four, 32 bits for the dimensions.
  std::uint16_t bits = 0, samples = 0, scheme = 0, photometric = 0;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &scheme);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  EXPECT_EQ(bits, k.bits);
  EXPECT_EQ(samples, k.samples);
  EXPECT_EQ(scheme, k.scheme);
  EXPECT_EQ(photometric, k.photometric);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 16u);
  // Decoded by libtiff itself: the colours survive (black and white at least at 1 bit).
  std::vector<std::uint32_t> rgba(32 * 16);
  // The top-left orientation puts the first row of the picture at index 0; libtiff's plain call
  // would start from the bottom row.
  ASSERT_EQ(TIFFReadRGBAImageOriented(t, 32, 16, rgba.data(), ORIENTATION_TOPLEFT, 0), 1);
  TIFFClose(t);
  // The mask drops alpha, leaving only the colour to compare.
  EXPECT_EQ(rgba[0] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(rgba[8] & 0xFFFFFF, 0xFFFFFFu);
  // At 1 bit the coloured blocks can only become black or white, so their hues are checked from 4
  // bits up.
  if (k.bits >= 4) {
    EXPECT_EQ(rgba[16] & 0xFFFFFF, 0x0000FFu);  // TIFFReadRGBA packs as A B G R
    EXPECT_EQ(rgba[24] & 0xFFFFFF, 0x00FF00u);
  }
}

// The rows show the compression argument at work: 2 is LZW, 3 and 4 are the fax schemes, 5 is
// CCITT RLE and 6 is none. Depths 4 and 8 give one palette sample per pixel, 24 and 32 give three
// or four 8-bit samples.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeTiff,
    ::testing::Values(TiffCase{24, 6, 8, 3, COMPRESSION_NONE, PHOTOMETRIC_RGB},
                      TiffCase{24, 2, 8, 3, COMPRESSION_LZW, PHOTOMETRIC_RGB},
                      TiffCase{32, 2, 8, 4, COMPRESSION_LZW, PHOTOMETRIC_RGB},
                      TiffCase{8, 6, 8, 1, COMPRESSION_NONE, PHOTOMETRIC_PALETTE},
                      TiffCase{4, 2, 4, 1, COMPRESSION_LZW, PHOTOMETRIC_PALETTE},
                      TiffCase{1, 6, 1, 1, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE},
                      TiffCase{1, 3, 1, 1, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE},
                      TiffCase{1, 4, 1, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE},
                      TiffCase{1, 5, 1, 1, COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE},
                      // The fax and RLE schemes are bilevel: they make a 24-bit request 1-bit.
                      TiffCase{24, 4, 1, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}));

// The type is matched exactly: another letter case, a missing dot, a longer or shorter spelling or
// a trailing character is enough to be refused.
TEST(EncodeTypes, AnyOtherTypeIsNumberNineAndWritesNothing) {
  TempDir dir;
  const Picture pict = PhotoLike(8, 8);
  for (const char* type : {".JPG", ".jpeg", ".tif", ".Png", "jpg", "", ".bmp ", ".gif\n"}) {
    const Status s = EncodePicture(pict, dir.file("out"), type, 80, 24, 6);
    ASSERT_FALSE(s.ok()) << "'" << type << "'";
    EXPECT_EQ(s.failure().number, fn::kSubscriptOutOfRange);
    EXPECT_EQ(s.failure().Text(picresize::Language::kChinese), "下标越界");
  }
  EXPECT_TRUE(dir.names().empty());
}

// Each pair has one bad value beside a good one, so neither check can hide the other: compressions
// 7 and 1 with depth 24, then depths 16 and 0 with compressions 6 and 2.
TEST(EncodeTypes, BadTiffParametersFailWithoutAFile) {
  TempDir dir;
  for (auto [depth, compression] : {std::pair{24, 7}, {24, 1}, {16, 6}, {0, 2}}) {
    EXPECT_FALSE(EncodePicture(PhotoLike(8, 8), dir.file("out.tiff"), ".tiff", 80, depth, compression).ok())
        << depth << "/" << compression;
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(AtomicWrite, AFailedSaveLeavesTheEarlierFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("photo.jpg");
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteAll(path, earlier);
  // A file-size limit makes the write fail part-way, as a full disk would (root ignores
  // permissions, not this limit).
  struct sigaction ignore {}, old {};
  // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit return an error
  // instead.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it again
  // afterwards.
  rlimit small = before;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The type argument, not the .jpg name, picks the format. An uncompressed BMP of 200 x 200
  // pixels takes over 120000 bytes, well past the 4096 allowed.
  const Status s = EncodePicture(PhotoLike(200, 200), path, ".bmp", 80, 24, 6);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);
  // Checked only once the limit and the signal handler are back, because a failed ASSERT returns
  // at once and would leave both in force for later tests.
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(s.failure().Text(picresize::Language::kChinese).empty());
  EXPECT_EQ(ReadAll(path), earlier);
  // The single name also shows that no partly written file stays behind.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
}

TEST(AtomicWrite, ASuccessfulSaveReplacesTheEarlierFile) {
  TempDir dir;
  const std::string path = dir.file("photo.jpg");
  WriteAll(path, {'o', 'l', 'd'});
  ASSERT_TRUE(EncodePicture(PhotoLike(16, 16), path, ".jpg", 80, 24, 6).ok());
  // The three old bytes are no picture, so a successful load proves that the content was replaced.
  EXPECT_TRUE(LoadPicture(path).ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
}

TEST(AtomicWrite, AMissingFolderIsReportedAndNothingIsWritten) {
  TempDir dir;
  const Status s = EncodePicture(PhotoLike(8, 8), dir.file("gone/photo.jpg"), ".jpg", 80, 24, 6);
  ASSERT_FALSE(s.ok());
  // A missing folder has its own number, unlike the kFileNotFound that loading a missing picture
  // gives.
  EXPECT_EQ(s.failure().number, fn::kPathNotFound);
  EXPECT_TRUE(dir.names().empty());
}

TEST(AtomicWrite, AReadOnlyFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  // Mode 0555 still lets the folder be listed and entered, so only creating a file in it is
  // denied.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const Status s = EncodePicture(PhotoLike(8, 8), dir.file("photo.jpg"), ".jpg", 80, 24, 6);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.failure().number, fn::kPermissionDenied);
}

// The refusal has to come before any file is created, whichever encoder is chosen, as the empty
// folder at the end shows.
TEST(AtomicWrite, AnEmptyPictureIsRefused) {
  TempDir dir;
  for (const char* type : {".jpg", ".png", ".gif", ".tiff", ".bmp"}) {
    EXPECT_FALSE(EncodePicture(Picture{}, dir.file("x"), type, 80, 24, 6).ok()) << type;
  }
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace picresize::testing
