// libFuzzer target for the picture loaders: any bytes, as a file's content, through the full
// decode and the fast decode-and-stretch, and the load for a JPEG save (the encoder's own
// planes, at odd sizes) through the JPEG encoder. A failure value is a fine outcome; a crash,
// a sanitizer report, a leak or a hang is not.
#include <cstddef>
#include <cstdint>

#include "imaging/encode/encoders.h"
#include "imaging/decode/picture_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  auto full = DecodePicture(data, size);
  auto fast = DecodeStretched(data, size, 30, 40);
  // Both paths agree on whether the content is a picture.
  if (full.ok() != fast.ok()) __builtin_trap();
  if (!fast.ok()) return 0;
  LoadOptions forJpeg;
  forJpeg.saveType = ".jpg";
  auto planes = DecodeStretched(data, size, 31, 41, forJpeg);
  if (!planes.ok()) return 0;
  // Whatever the load gave, planes or R, G, B, is a picture that the encoder takes.
  if (!EncodeJpeg(planes.value(), 80).ok()) __builtin_trap();
  return 0;
}
