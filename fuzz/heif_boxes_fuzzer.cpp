// libFuzzer target for the HEIF box walk read before libheif (heif_boxes.h) and for the
// HEIF and WebP readers behind it: any bytes, every prefix of them a file cut short. A
// failure value is a fine outcome; a crash, a sanitizer report or a hang is not, nor a size
// claimed past the limits that the reader then took, nor a picture whose pixels do not fill it.
#include <cstddef>
#include <cstdint>

#include <webp/decode.h>

#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/heif/heif_reader.h"
#include "imaging/format/webp/webp_reader.h"
#include "imaging/limits.h"

namespace {

using namespace picresize::imaging;
using picresize::Result;

// The run's -rss_limit_mb (2560) holds what the readers promise for a picture of up to 2^26
// pixels (libwebp's RGBA and ours: 7 bytes a pixel; libheif's planes and RGBA and ours: 19),
// not for the 2^28 that WebP and HEIF may claim: a few bytes of a lossless WebP can claim
// and decode 16384 x 16383. A larger claim is left to the limit checks (read above); what
// the library then allocates beyond the claim is what this run looks for.
constexpr std::int64_t kDecodedPixels = std::int64_t{1} << 26;

void Check(const Result<Picture>& got) {
  if (!got.ok()) return;
  const Picture& p = got.value();
  if (p.width < 1 || p.height < 1 || p.width > kMaxSide || p.height > kMaxSide) __builtin_trap();
  if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)IsHeif(data, size);
  const HeifClaim claim = ReadHeifClaim(data, size);
  if (claim.width < 0 || claim.height < 0) __builtin_trap();
  // Each side below 2^32: the product fits 64 unsigned bits.
  if (static_cast<std::uint64_t>(claim.width) * static_cast<std::uint64_t>(claim.height) <=
      static_cast<std::uint64_t>(kDecodedPixels)) {
    Check(DecodeHeif(data, size));
  }
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK ||
      std::int64_t{features.width} * features.height <= kDecodedPixels) {
    Check(DecodeWebp(data, size));
  }
  return 0;
}
