#include <cstring>

#include "imaging/failures.h"
#include "imaging/file_bytes.h"
#include "imaging/jpeg_loader.h"
#include "imaging/picture_io.h"
#include "imaging/qt_loader.h"

namespace picresize::imaging {

namespace {

enum class Kind { kJpeg, kPng, kGif, kBmp, kUnknown };

// The format by the file's first bytes, never by its name.
Kind Sniff(const std::vector<std::uint8_t>& b) {
  auto starts = [&](const char* magic, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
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
    case Kind::kBmp: return "bmp";
    default: return nullptr;
  }
}

}  // namespace

Result<Picture> LoadPicture(const std::string& path) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  const std::vector<std::uint8_t>& b = bytes.value();
  const Kind kind = Sniff(b);
  if (kind == Kind::kJpeg) return DecodeJpeg(b.data(), b.size());
  if (kind == Kind::kUnknown) return BadPicture("不是可识别的图片");
  return DecodeWithQt(b.data(), b.size(), QtFormat(kind));
}

Result<Picture> LoadStretched(const std::string& path, int width, int height) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  const std::vector<std::uint8_t>& b = bytes.value();
  const Kind kind = Sniff(b);
  if (kind == Kind::kJpeg) return DecodeJpegStretched(b.data(), b.size(), width, height);
  if (kind == Kind::kUnknown) return BadPicture("不是可识别的图片");
  auto picture = DecodeWithQt(b.data(), b.size(), QtFormat(kind));
  if (!picture) return picture.failure();
  if (width < 1 || height < 1) return Failure(failure_number::kInvalidArgument, "无效的目标尺寸");
  return Stretch(picture.value(), width, height);
}

}  // namespace picresize::imaging
