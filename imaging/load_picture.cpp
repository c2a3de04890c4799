#include <cstring>

#include "imaging/failures.h"
#include "imaging/file_bytes.h"
#include "imaging/jpeg_loader.h"
#include "imaging/limits.h"
#include "imaging/picture_bytes.h"
#include "imaging/picture_io.h"
#include "imaging/qt_loader.h"

namespace picresize::imaging {

namespace {

enum class Kind { kJpeg, kPng, kGif, kBmp, kUnknown };

// The format by the file's first bytes, never by its name.
Kind Sniff(const std::uint8_t* d, std::size_t n) {
  auto starts = [&](const char* magic, std::size_t k) { return n >= k && std::memcmp(d, magic, k) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return Kind::kJpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Kind::kPng;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Kind::kGif;
  if (starts("BM", 2)) return Kind::kBmp;
  return Kind::kUnknown;
}

const char* QtFormat(Kind k) {
  switch (k) {
    case Kind::kPng: return "png";
    case Kind::kGif: return "gif";
    default: return "bmp";
  }
}

bool ValidTarget(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<std::int64_t>(width) * height <= kMaxPixels;
}

}  // namespace

Result<Picture> DecodePicture(const std::uint8_t* data, std::size_t size) {
  const Kind kind = Sniff(data, size);
  if (kind == Kind::kJpeg) return DecodeJpeg(data, size);
  if (kind == Kind::kUnknown) return BadPicture(size == 0 ? "文件是空的" : "不是可识别的图片");
  return DecodeWithQt(data, size, QtFormat(kind));
}

Result<Picture> DecodeStretched(const std::uint8_t* data, std::size_t size, int width, int height) {
  if (!ValidTarget(width, height)) return Failure(failure_number::kInvalidArgument, "无效的目标尺寸");
  if (Sniff(data, size) == Kind::kJpeg) return DecodeJpegStretched(data, size, width, height);
  auto picture = DecodePicture(data, size);
  if (!picture) return picture.failure();
  return Stretch(picture.value(), width, height);
}

Result<Picture> LoadPicture(const std::string& path) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  return DecodePicture(bytes.value().data(), bytes.value().size());
}

// TODO(engine): options.failOnWarning and options.abandon reach the decoders.
Result<Picture> LoadStretched(const std::string& path, int width, int height, const LoadOptions& options) {
  (void)options;
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  return DecodeStretched(bytes.value().data(), bytes.value().size(), width, height);
}

}  // namespace picresize::imaging
