// libFuzzer target for our own BMP reader: any bytes through it strictly and with warnings
// allowed. A failure value is a fine outcome; a crash, a sanitizer report, a leak or a hang
// is not, nor a picture whose pixels do not fill it, nor one that the strict load gave and
// the lenient load did not.
#include <cstddef>
#include <cstdint>

#include "imaging/format/bmp/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  const auto strict = DecodeBmp(data, size);
  LoadOptions lenient;
  lenient.failOnWarning = false;
  const auto shown = DecodeBmp(data, size, lenient);
  if (strict.ok() && !shown.ok()) __builtin_trap();
  if (strict.ok() && !strict.value().warning.none()) __builtin_trap();
  if (shown.ok()) {
    const Picture& p = shown.value();
    if (p.width < 1 || p.height < 1 || p.channels != 3) __builtin_trap();
    if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3) __builtin_trap();
    if (strict.ok() && strict.value().pixels != p.pixels) __builtin_trap();
  }
  return 0;
}
