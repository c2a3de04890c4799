// The PNG reader against what the toolkit's reader showed before it: every colour type and
// bit depth, interlaced or not, with and without tRNS, flattened onto white; and the
// profile, gamma and damaged chunks.
#include <gtest/gtest.h>

#include <spng.h>

#include <cstring>
#include <string>

#include "imaging/format/png/png_reader.h"
#include "imaging/picture_io.h"
#include "platform/failure.h"
#include "test_pictures.h"
#include "toolkit_reference.h"

namespace picresize::testing {
namespace {

struct PngCase {
  const char* name;
  std::uint8_t colourType;
  std::uint8_t depth;
  bool interlaced;
  bool trns;
};
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// Samples of every value the depth has, varied over the picture, in the PNG's own layout.
Bytes Samples(const PngCase& k, int width, int height) {
  const int channels = k.colourType == 0 ? 1 : k.colourType == 2 ? 3 : k.colourType == 3 ? 1 : k.colourType == 4 ? 2 : 4;
  const int bits = k.depth * channels;
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
  Bytes out(stride * static_cast<std::size_t>(height));
  unsigned state = 12345;
  for (std::size_t i = 0; i < out.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    out[i] = static_cast<std::uint8_t>(state >> 24);
  }
  if (k.colourType == 3 && k.depth == 8) {
    for (auto& b : out) b = static_cast<std::uint8_t>(b % 200);  // some indices past the palette's end
  }
  return out;
}

Bytes MakePng(const PngCase& k, int width, int height) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  EXPECT_NE(ctx, nullptr);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = k.depth;
  ihdr.color_type = k.colourType;
  ihdr.interlace_method = k.interlaced ? 1 : 0;
  EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
  if (k.colourType == 3) {
    spng_plte plte{};
    plte.n_entries = std::min(190u, 1u << k.depth);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
      plte.entries[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91), static_cast<std::uint8_t>(255 - i), 0};
    }
    EXPECT_EQ(spng_set_plte(ctx, &plte), 0);
  }
  if (k.trns) {
    spng_trns trns{};
    const std::uint16_t max = static_cast<std::uint16_t>((1u << k.depth) - 1);
    if (k.colourType == 0) trns.gray = max / 3;
    if (k.colourType == 2) trns.red = trns.green = trns.blue = 0;
    if (k.colourType == 3) {
      trns.n_type3_entries = std::min(100u, 1u << k.depth);
      for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i) trns.type3_alpha[i] = static_cast<std::uint8_t>(i * 53);
    }
    EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
  }
  Bytes samples = Samples(k, width, height);
  if (k.trns && k.colourType == 2) {
    for (std::size_t i = 0; i + 6 <= samples.size(); i += 30) std::memset(&samples[i], 0, k.depth == 16 ? 6 : 3);
  }
  EXPECT_EQ(spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0) << k.name;
  std::size_t length = 0;
  int error = 0;
  auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &length, &error));
  Bytes png(buffer, buffer + length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

class PngKinds : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngKinds, LoadAsTheToolkitShowedThem) {
  const PngCase& k = GetParam();
  // Odd sizes, so that every pass of an interlaced picture and every partial byte of a
  // packed row is met.
  const Bytes png = MakePng(k, 37, 23);
  const auto got = imaging::DecodePng(png.data(), png.size());
  ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
  ASSERT_EQ(got.value().channels, 3);
  const Picture expected = ShownByTheToolkit(png, "png");
  EXPECT_EQ(MaxDiff(got.value(), expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngKinds,
    ::testing::Values(PngCase{"grey1", 0, 1, false, false}, PngCase{"grey2", 0, 2, false, false},
                      PngCase{"grey4_trns", 0, 4, false, true}, PngCase{"grey8", 0, 8, false, false},
                      PngCase{"grey8_trns_interlaced", 0, 8, true, true}, PngCase{"grey16", 0, 16, false, false},
                      PngCase{"grey16_trns", 0, 16, false, true}, PngCase{"rgb8", 2, 8, false, false},
                      PngCase{"rgb8_interlaced", 2, 8, true, false}, PngCase{"rgb8_trns", 2, 8, false, true},
                      PngCase{"rgb16", 2, 16, false, false}, PngCase{"rgb16_interlaced", 2, 16, true, false},
                      PngCase{"palette1", 3, 1, false, false}, PngCase{"palette4_trns", 3, 4, false, true},
                      PngCase{"palette8_trns", 3, 8, false, true}, PngCase{"palette8_interlaced", 3, 8, true, true},
                      PngCase{"grey_alpha8", 4, 8, false, false}, PngCase{"grey_alpha16", 4, 16, true, false},
                      PngCase{"rgba8", 6, 8, false, false}, PngCase{"rgba8_interlaced", 6, 8, true, false},
                      PngCase{"rgba16", 6, 16, false, false}, PngCase{"rgba16_interlaced", 6, 16, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int b = 0; b < 8; ++b) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// `png` with a chunk of `type` and `data` just after IHDR; `damaged` spoils its checksum.
Bytes WithChunk(const Bytes& png, const char* type, const Bytes& data, bool damaged = false) {
  Bytes chunk;
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<std::uint8_t>(data.size() >> s));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const std::uint32_t crc = Crc(chunk.data() + 4, chunk.size() - 4) ^ (damaged ? 1u : 0u);
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> s));
  // The signature and IHDR are 33 bytes.
  Bytes out = png;
  out.insert(out.begin() + 33, chunk.begin(), chunk.end());
  return out;
}

// Gamma, colour and EXIF chunks leave the samples as stored, as the toolkit did; a damaged
// ancillary chunk is dropped, a damaged critical one (the image data, or its checksum) fails.
TEST(PngChunks, LeaveTheSamplesAsStoredAndOnlyDamagedPixelsFail) {
  const Bytes png = MakePng(PngCase{"rgb8", 2, 8, false, false}, 16, 8);
  const auto plain = imaging::DecodePng(png.data(), png.size());
  ASSERT_TRUE(plain.ok());
  for (const Bytes& other : {WithChunk(png, "gAMA", {0, 1, 0x86, 0xA0}), WithChunk(png, "sRGB", {0}),
                             WithChunk(png, "tEXt", {'a', 0, 'b'}, true)}) {
    const auto got = imaging::DecodePng(other.data(), other.size());
    ASSERT_TRUE(got.ok()) << got.failure().Text(picresize::Language::kChinese);
    EXPECT_EQ(got.value().pixels, plain.value().pixels);
    EXPECT_TRUE(got.value().iccProfile.empty());
  }
  // An eXIf chunk asking for a quarter turn: the toolkit showed the picture as stored, and so
  // do we.
  const Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  const Bytes turned = WithChunk(png, "eXIf", exif);
  const auto asStored = imaging::DecodePng(turned.data(), turned.size());
  ASSERT_TRUE(asStored.ok()) << asStored.failure().Text(picresize::Language::kChinese);
  EXPECT_EQ(asStored.value().width, 16);
  EXPECT_EQ(MaxDiff(asStored.value(), ShownByTheToolkit(turned, "png")), 0);
  Bytes damaged = png;
  damaged[damaged.size() - 20] ^= 0x55;  // inside IDAT
  const auto bad = imaging::DecodePng(damaged.data(), damaged.size());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().number, failure_number::kBadFileFormat);
  // Only the checksum of the last IDAT wrong, its data whole: libpng refuses it, and so do
  // we (libspng never reads that checksum once the last row is out).
  Bytes badCrc = png;
  badCrc[badCrc.size() - 12 - 1] ^= 0x01;  // IEND is the last 12 bytes
  const auto refused = imaging::DecodePng(badCrc.data(), badCrc.size());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, FailureKind::kBadData);
}

}  // namespace
}  // namespace picresize::testing
