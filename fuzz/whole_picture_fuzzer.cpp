// libFuzzer target for the check that a resumed batch skips an output by: the first byte
// picks the save type, the rest is the file. The check must stay inside the bytes, give
// only a size of at least 1 × 1, and, for the types whose end is fixed by their structure
// (all but TIFF, which may carry bytes after its strips), never take the file one byte short.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "imaging/encode/whole_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  static constexpr std::array<std::string_view, 5> kTypes = {".jpg", ".png", ".gif", ".tiff", ".bmp"};
  if (size == 0) return 0;
  const std::string_view type = kTypes[data[0] % kTypes.size()];
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const auto whole = WholePictureSize(file, type);
  if (!whole) return 0;
  if (whole->width < 1 || whole->height < 1) __builtin_trap();
  if (type != ".tiff" && WholePictureSize(file.first(file.size() - 1), type)) __builtin_trap();
  return 0;
}
