// libFuzzer target for files that only turn dangerous when large: a small input describes a
// file of up to 32 MiB, a head, a body repeated many times and a tail, and that file goes
// through every reader by its content (the full decode and the fast decode-and-stretch), the
// whole-output check of each save type and the JPEG metadata scan. A run of RLE codes that
// never ends its line, thousands of GIF extension blocks, PNG chunks or JPEG segments are a
// few bytes here; a plain fuzzer would need inputs of megabytes to reach them.
//
// Input: repeat (3 bytes, big-endian), head length (2), body length (2), head, body, tail.
// A failure value is a fine outcome; a crash, a sanitizer report, a leak or a hang is not.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/decode/picture_bytes.h"
#include "imaging/encode/whole_picture.h"
#include "imaging/metadata/jpeg_metadata.h"

namespace {

constexpr std::size_t kMostBytes = std::size_t{32} << 20;

// The file that the input describes; empty when the input is too short to describe one.
std::vector<std::uint8_t> Expand(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return {};
  const std::size_t repeat = std::size_t{data[0]} << 16 | std::size_t{data[1]} << 8 | data[2];
  const std::size_t headLength = std::min<std::size_t>(std::size_t{data[3]} << 8 | data[4], size - 7);
  const std::size_t bodyLength = std::min<std::size_t>(std::size_t{data[5]} << 8 | data[6], size - 7 - headLength);
  const std::uint8_t* head = data + 7;
  const std::uint8_t* body = head + headLength;
  const std::uint8_t* tail = body + bodyLength;
  const std::size_t tailLength = size - 7 - headLength - bodyLength;
  const std::size_t room = kMostBytes - headLength - tailLength;
  const std::size_t times = bodyLength == 0 ? 0 : std::min(repeat, room / bodyLength);
  std::vector<std::uint8_t> file;
  file.reserve(headLength + times * bodyLength + tailLength);
  file.insert(file.end(), head, body);
  for (std::size_t k = 0; k < times; ++k) file.insert(file.end(), body, tail);
  file.insert(file.end(), tail, data + size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picresize::imaging;
  const std::vector<std::uint8_t> file = Expand(data, size);
  if (file.empty()) return 0;
  LoadOptions lenient;
  lenient.failOnWarning = false;
  const auto full = DecodePicture(file.data(), file.size(), lenient);
  if (full.ok()) {
    const Picture& p = full.value();
    if (p.width < 1 || p.height < 1) __builtin_trap();
    if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * static_cast<std::size_t>(p.channels)) {
      __builtin_trap();
    }
  }
  (void)DecodeStretched(file.data(), file.size(), 30, 40);
  static constexpr std::array<std::string_view, 5> kTypes = {".jpg", ".png", ".gif", ".tiff", ".bmp"};
  for (const std::string_view type : kTypes) {
    const auto whole = WholePictureSize(file, type);
    if (whole && (whole->width < 1 || whole->height < 1)) __builtin_trap();
  }
  (void)ScanJpegMetadata(std::span<const std::uint8_t>(file));
  return 0;
}
