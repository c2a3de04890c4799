// libFuzzer target for the EXIF orientation reader: any bytes as the payload of an APP1
// segment. The reader must stay inside the bytes and give an orientation from 1 to 8; the
// picture turned by it and turned back is the stored one.
#include <cstddef>
#include <cstdint>

#include "imaging/decode/orientation.h"

namespace {

// The orientation that undoes `o`: the quarter turns swap, the rest are their own inverse.
int Inverse(int o) {
  if (o == 6) return 8;
  if (o == 8) return 6;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  const int o = ExifOrientation(data, size);
  if (o < 1 || o > 8) __builtin_trap();

  Picture stored;
  stored.width = 3;
  stored.height = 2;
  stored.channels = 1;
  stored.pixels = {1, 2, 3, 4, 5, 6};
  const Picture shown = ApplyOrientation(stored, o);
  if (shown.width != (SwapsSides(o) ? 2 : 3) || shown.height != (SwapsSides(o) ? 3 : 2)) __builtin_trap();
  const Picture back = ApplyOrientation(shown, Inverse(o));
  if (back.width != stored.width || back.height != stored.height || back.pixels != stored.pixels) __builtin_trap();
  return 0;
}
