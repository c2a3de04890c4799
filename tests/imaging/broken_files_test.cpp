// Files that are no picture, or a damaged or hostile one: each fails with a reason, quickly,
// in bounded memory, and nothing crashes or blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"

namespace picresize::testing {
namespace {

using imaging::LoadPicture;
using imaging::LoadStretched;
namespace fn = failure_number;

Bytes Baseline() { return MakeJpeg(PhotoLike(64, 48)); }

// Replaces the frame size in a JPEG's SOF segment.
Bytes WithClaimedSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no SOF";
  return jpeg;
}

// A progressive JPEG whose first scan (header and entropy data) is repeated `times` times.
// A 4:4:4 JPEG whose frame header says that luma has 3 samples across for every 2 of
// chroma: a ratio that libjpeg's upsampler cannot make. The picture is large enough for the
// fast path to decode it scaled and skip the upsampler.
Bytes WithFractionalSampling() {
  Bytes jpeg = MakeJpeg(PhotoLike(1280, 1664), {.subsample = false});
  for (std::size_t i = 2; i + 18 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0 && jpeg[i + 9] == 3) {
      jpeg[i + 11] = 0x31;
      jpeg[i + 14] = 0x21;
      jpeg[i + 17] = 0x21;
      return jpeg;
    }
  }
  ADD_FAILURE() << "no three-component SOF0 segment";
  return jpeg;
}

Bytes WithRepeatedScan(int times) {
  Bytes jpeg = MakeJpeg(PhotoLike(64, 48), {.progressive = true});
  std::size_t sos = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  }
  std::size_t end = sos + 2;
  end += (jpeg[end] << 8 | jpeg[end + 1]);
  while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) ++end;
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(sos), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
  return out;
}

// A progressive JPEG cut just before its last scan: what is there decodes, but a scan is lost.
Bytes WithoutLastScan() {
  Bytes jpeg = MakeJpeg(PhotoLike(64, 48), {.progressive = true});
  std::size_t last = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
  }
  jpeg.resize(last);
  return jpeg;
}

Bytes Half(Bytes b) {
  b.resize(b.size() / 2);
  return b;
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

Bytes PngClaiming(int width, int height) {
  TempDir dir;
  EXPECT_TRUE(imaging::EncodePicture(Uniform(8, 8, 3, 7), dir.file("p.png"), ".png", 80, 24, 6).ok());
  Bytes png = ReadAll(dir.file("p.png"));
  // IHDR's width and height follow the signature, the chunk length and its type.
  for (int k = 0; k < 4; ++k) {
    png[16 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(width >> (24 - 8 * k));
    png[20 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(height >> (24 - 8 * k));
  }
  // A correct checksum, so that the reader believes the size.
  const std::uint32_t crc = Crc32(&png[12], 17);
  for (int k = 0; k < 4; ++k) png[29 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  return png;
}

// A photo-like picture written as `type` (".gif", ".bmp"), then cut to half its length.
Bytes HalfOf(const char* type) {
  TempDir dir;
  const std::string path = dir.file(std::string("p") + type);
  EXPECT_TRUE(imaging::EncodePicture(PhotoLike(64, 48), path, type, 80, 24, 6).ok());
  return Half(ReadAll(path));
}

Bytes BmpClaiming(int width, int height) {
  Bytes bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  for (int k = 0; k < 4; ++k) bmp.push_back(static_cast<std::uint8_t>(width >> (8 * k)));
  for (int k = 0; k < 4; ++k) bmp.push_back(static_cast<std::uint8_t>(height >> (8 * k)));
  for (int v : {1, 0, 24, 0}) bmp.push_back(static_cast<std::uint8_t>(v));
  bmp.resize(70, 0);
  return bmp;
}

struct Broken {
  const char* name;
  std::function<void(const std::string& path)> make;
  int number;
  std::string_view code;  // the stable code scripts read
};

void Put(const std::string& path, const Bytes& b) { WriteAll(path, b); }

class BrokenFiles : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenFiles, FailWithAReason) {
  const Broken& k = GetParam();
  TempDir dir;
  const std::string path = dir.file("x.jpg");
  k.make(path);
  auto full = LoadPicture(path);
  auto fast = LoadStretched(path, 300, 400);
  ASSERT_FALSE(full.ok());
  ASSERT_FALSE(fast.ok());
  EXPECT_EQ(full.failure().number, k.number) << full.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(fast.failure().number, k.number) << fast.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(full.failure().code(), k.code) << full.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(fast.failure().code(), k.code) << fast.failure().Text(picresize::Language::kChinese);
  EXPECT_FALSE(full.failure().Text(picresize::Language::kChinese).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFiles,
    ::testing::Values(
        Broken{"missing", [](const std::string&) {}, fn::kFileNotFound, "not-found"},
        Broken{"empty", [](const std::string& p) { Put(p, {}); }, fn::kBadFileFormat, "empty"},
        Broken{"not_a_picture", [](const std::string& p) { Put(p, {'h', 'e', 'l', 'l', 'o', '\n'}); }, fn::kBadFileFormat, "not-a-picture"},
        Broken{"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, fn::kBadFileFormat, "not-a-file"},
        Broken{"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, fn::kBadFileFormat, "not-a-file"},
        Broken{"truncated_baseline", [](const std::string& p) { Put(p, Half(Baseline())); }, fn::kBadFileFormat, "truncated"},
        Broken{"truncated_progressive",
               [](const std::string& p) { Put(p, Half(MakeJpeg(PhotoLike(64, 48), {.progressive = true}))); },
               fn::kBadFileFormat, "truncated"},
        Broken{"progressive_without_last_scan", [](const std::string& p) { Put(p, WithoutLastScan()); },
               fn::kBadFileFormat, "truncated"},
        Broken{"truncated_header", [](const std::string& p) { Bytes b = Baseline(); b.resize(40); Put(p, b); },
               fn::kBadFileFormat, "truncated"},
        Broken{"corrupt_after_soi",
               [](const std::string& p) {
                 Bytes b = {0xFF, 0xD8, 0xFF};
                 for (int i = 0; i < 500; ++i) b.push_back(static_cast<std::uint8_t>(i * 37 + 11));
                 Put(p, b);
               },
               fn::kBadFileFormat, "corrupt"},
        Broken{"claims_65500_square", [](const std::string& p) { Put(p, WithClaimedSize(Baseline(), 65500, 65500)); },
               fn::kOutOfMemory, "too-large"},
        Broken{"claims_16000_square_truncated",
               [](const std::string& p) { Put(p, WithClaimedSize(Baseline(), 16000, 16000)); }, fn::kBadFileFormat, "truncated"},
        Broken{"progressive_claims_16000_square",
               [](const std::string& p) {
                 Put(p, WithClaimedSize(MakeJpeg(PhotoLike(64, 48), {.progressive = true}), 16000, 16000));
               },
               fn::kBadFileFormat, "truncated"},
        Broken{"fractional_sampling", [](const std::string& p) { Put(p, WithFractionalSampling()); },
               fn::kBadFileFormat, "unsupported"},
        // Two components of no known colour space: neither grey nor a colour to convert.
        Broken{"two_components", [](const std::string& p) { Put(p, MakeJpeg(Uniform(64, 48, 2, 90))); },
               fn::kBadFileFormat, "unsupported"},
        Broken{"repeated_progressive_scan", [](const std::string& p) { Put(p, WithRepeatedScan(5000)); },
               fn::kBadFileFormat, "too-large"},
        Broken{"truncated_png", [](const std::string& p) { Put(p, Half(PngClaiming(8, 8))); }, fn::kBadFileFormat, "corrupt"},
        Broken{"truncated_gif", [](const std::string& p) { Put(p, HalfOf(".gif")); }, fn::kBadFileFormat, "truncated"},
        Broken{"truncated_bmp", [](const std::string& p) { Put(p, HalfOf(".bmp")); }, fn::kBadFileFormat, "truncated"},
        Broken{"png_claims_100000_wide", [](const std::string& p) { Put(p, PngClaiming(100000, 8)); }, fn::kOutOfMemory, "too-large"},
        Broken{"bmp_claims_60000_square", [](const std::string& p) { Put(p, BmpClaiming(60000, 60000)); },
               fn::kOutOfMemory, "too-large"},
        // A 17 × 0 screen whose first frame reaches 35584 × 49590: its rows would be decoded.
        Broken{"gif_frame_claims_huge",
               [](const std::string& p) {
                 Put(p, {'G', 'I', 'F', '8', '9', 'a', 0x11, 0x10, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0x74, 0x74, 0, 0x8B,
                         0x42, 0x4D, 0, 0});
               },
               fn::kOutOfMemory, "too-large"},
        Broken{"gif_header_only", [](const std::string& p) { Put(p, {'G', 'I', 'F', '8', '9', 'a', 1, 0}); },
               fn::kBadFileFormat, "corrupt"}),
    [](const auto& test) { return std::string(test.param.name); });


// A baseline JPEG whose entropy-coded data has a run of one bits in the middle: no Huffman
// table has a code of all ones, so the decoder meets a bad code there.
Bytes WithBadHuffmanCode() {
  Bytes b = MakeJpeg(PhotoLike(64, 48));
  std::size_t sos = 0;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xDA) sos = i;
  }
  EXPECT_NE(sos, 0u);
  const std::size_t data = sos + 2 + (static_cast<std::size_t>(b[sos + 2]) << 8 | b[sos + 3]);
  const std::size_t middle = data + (b.size() - data) / 2;
  for (std::size_t i = 0; i < 16; i += 2) {
    b[middle + i] = 0xFF;  // a stuffed 0xFF: eight one bits of data
    b[middle + i + 1] = 0x00;
  }
  return b;
}

// One fault, one reason: a damage that fails the picture under the default rule is worded
// exactly as the warning that the picture keeps when warnings are let pass, in the table's
// Chinese, with no library's English text.
TEST(DamagedPictures, HaveTheSameReasonWhetherTheyFailOrAreKept) {
  const struct {
    const char* name;
    Bytes bytes;
    std::string_view code;
    std::string reason;
  } cases[] = {
      {"cut_baseline", Half(Baseline()), "truncated", "图片数据不完整：JPEG 数据段提前结束"},
      {"cut_progressive", Half(MakeJpeg(PhotoLike(64, 48), {.progressive = true})), "truncated",
       "图片数据不完整：JPEG 文件提前结束"},
      {"bad_huffman_code", WithBadHuffmanCode(), "corrupt", "图片数据已损坏：JPEG 编码数据有误"},
      {"cut_gif", HalfOf(".gif"), "truncated", "图片数据不完整：GIF 文件提前结束"},
      {"cut_bmp", HalfOf(".bmp"), "truncated", "图片数据不完整：BMP 文件提前结束"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".jpg");
    WriteAll(path, c.bytes);
    imaging::LoadOptions lenient;
    lenient.failOnWarning = false;
    for (const bool full : {false, true}) {
      const auto strict = full ? LoadPicture(path) : LoadStretched(path, 30, 40);
      const auto kept = LoadStretched(path, full ? 64 : 30, full ? 48 : 40, lenient);
      ASSERT_FALSE(strict.ok());
      ASSERT_TRUE(kept.ok()) << kept.failure().Text(picresize::Language::kChinese);
      EXPECT_EQ(strict.failure().Text(picresize::Language::kChinese), c.reason);
      EXPECT_EQ(kept.value().warning.Text(picresize::Language::kChinese), c.reason);
      EXPECT_EQ(strict.failure().code(), c.code);
      EXPECT_EQ(kept.value().warning.code(), c.code);
      EXPECT_EQ(strict.failure().number, fn::kBadFileFormat);
    }
  }
}

}  // namespace
}  // namespace picresize::testing
