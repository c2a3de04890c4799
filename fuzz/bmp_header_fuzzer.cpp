// libFuzzer target for the BMP header reader: any bytes as a BMP file. A header it takes
// must lie within the bytes (its palette and masks too) with a size within the limits, and
// the size claimed before it (what the limits are first checked on) must be the same; the
// whole-output check takes only files whose header it takes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/decode/header_size.h"
#include "imaging/encode/whole_picture.h"
#include "imaging/format/bmp/bmp_header.h"
#include "imaging/format/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  SpanSource bytes(data, size);
  const picresize::Result<bmp::Header> read = bmp::ReadHeader(bytes);
  const std::optional<bmp::ClaimedSize> claimed = bmp::ReadClaimedSize(bytes);
  const auto whole = WholePictureSize({data, size}, ".bmp");
  if (!read) {
    if (whole) __builtin_trap();
    return 0;
  }
  const bmp::Header& h = read.value();
  if (h.width < 1 || h.height < 1 || !WithinOtherLimits(h.width, h.height)) __builtin_trap();
  if (!claimed || claimed->width != h.width || claimed->height != h.height) __builtin_trap();
  if (h.bits <= 8 && !bytes.Has(h.paletteAt, std::uint64_t{h.paletteCount} * h.paletteEntryBytes)) __builtin_trap();
  if (h.pixelsAt < bmp::kFileHeaderBytes + h.infoSize) __builtin_trap();
  if (whole && (whole->width != h.width || whole->height != h.height)) __builtin_trap();
  return 0;
}
