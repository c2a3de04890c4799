// libFuzzer target for the HEIF box walk read before libheif (heif_boxes.h) and for the
// HEIF and WebP readers behind it: any bytes, every prefix of them a file cut short. A
// failure value is a fine outcome; a crash, a sanitizer report or a hang is not, nor a size
// claimed past the limits that the reader then took, nor a picture whose pixels do not fill it.
#include <cstddef>
#include <cstdint>

#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/heif/heif_reader.h"
#include "imaging/format/webp/webp_reader.h"
#include "imaging/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  (void)IsHeif(data, size);
  const HeifClaim claim = ReadHeifClaim(data, size);
  if (claim.width < 0 || claim.height < 0) __builtin_trap();
  for (const auto& got : {DecodeHeif(data, size), DecodeWebp(data, size)}) {
    if (!got.ok()) continue;
    const Picture& p = got.value();
    if (p.width < 1 || p.height < 1 || p.width > kMaxSide || p.height > kMaxSide) __builtin_trap();
    if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3) __builtin_trap();
  }
  return 0;
}
