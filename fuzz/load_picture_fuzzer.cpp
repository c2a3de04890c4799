// libFuzzer target for the picture loaders: any bytes, as a file's content, through the full
// decode and the fast decode-and-stretch. A failure value is a fine outcome; a crash, a
// sanitizer report, a leak or a hang is not.
#include <cstddef>
#include <cstdint>

#include "imaging/image_readers.h"
#include "imaging/picture_bytes.h"

// Qt's readers get the limit that the programs set at start-up, as in a batch.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  picresize::imaging::ConfigureImageReaders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  auto full = DecodePicture(data, size);
  auto fast = DecodeStretched(data, size, 30, 40);
  // Both paths agree on whether the content is a picture.
  if (full.ok() != fast.ok()) __builtin_trap();
  return 0;
}
