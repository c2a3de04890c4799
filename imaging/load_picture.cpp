#include <new>

#include "imaging/failures.h"
#include "imaging/file_bytes.h"
#include "imaging/jpeg_loader.h"
#include "imaging/limits.h"
#include "imaging/memory_estimate.h"
#include "imaging/picture_file.h"
#include "imaging/picture_bytes.h"
#include "imaging/picture_io.h"
#include "imaging/picture_kind.h"
#include "imaging/qt_loader.h"

namespace picresize::imaging {

namespace {

bool ValidTarget(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<std::int64_t>(width) * height <= kMaxPixels;
}

}  // namespace

Result<Picture> DecodePicture(const std::uint8_t* data, std::size_t size) {
  const PictureKind kind = SniffPicture(data, size);
  if (kind == PictureKind::kJpeg) return DecodeJpeg(data, size);
  if (kind == PictureKind::kUnknown) return BadPicture(size == 0 ? "文件是空的" : "不是可识别的图片");
  return DecodeWithQt(data, size, QtReaderFormat(kind));
}

Result<Picture> DecodeStretched(const std::uint8_t* data, std::size_t size, int width, int height) {
  if (!ValidTarget(width, height)) return Failure(failure_number::kInvalidArgument, "无效的目标尺寸");
  if (SniffPicture(data, size) == PictureKind::kJpeg) return DecodeJpegStretched(data, size, width, height);
  try {
    auto picture = DecodePicture(data, size);
    if (!picture) return picture.failure();
    return Stretch(picture.value(), width, height);
  } catch (const std::bad_alloc&) {
    return TooLarge("内存不足");
  }
}

Result<Picture> LoadPicture(const std::string& path) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  return DecodePicture(bytes.value().data(), bytes.value().size());
}

// TODO(engine): options.failOnWarning and options.abandon reach the decoders.
Result<Picture> LoadStretched(const std::string& path, int width, int height, const LoadOptions& options) {
  Result<PictureFile> file = PictureFile::Open(path);
  if (!file) return file.failure();
  if (options.reserveMemory) {
    // Only the header is in memory yet: the estimate is taken before the file's bytes are.
    const Result<MemoryEstimate> estimate = EstimateFileMemory(file.value(), width, height);
    if (!estimate) return estimate.failure();
    if (!options.reserveMemory(estimate.value().PeakBytes())) return Failure(failure_number::kOutOfMemory, "已停止");
  }
  auto bytes = file.value().ReadAll();
  if (!bytes) return bytes.failure();
  return DecodeStretched(bytes.value().data(), bytes.value().size(), width, height);
}

}  // namespace picresize::imaging
