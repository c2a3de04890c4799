/*
 * Takes a picture from a path or from bytes in memory to decoded pixels, whole or stretched to a
 * target. The kind is sniffed from the bytes, and the reader for that kind does the decoding. A
 * JPEG is stretched while it decodes; the other kinds are decoded whole and then go through
 * StretchUnlessStopped. LoadStretched can reserve memory first, which is why it opens the file,
 * estimates, reserves and only then reads it all. Failures come back as Result values, including
 * the std::bad_alloc caught here.
 */
#include <new>

#include "imaging/resample/area_stretcher.h"
#include "imaging/failures.h"
#include "imaging/decode/file_bytes.h"
#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/limits.h"
#include "imaging/memory_estimate.h"
#include "imaging/decode/picture_file.h"
#include "imaging/decode/picture_bytes.h"
#include "imaging/picture_io.h"
#include "imaging/decode/picture_kind.h"
#include "imaging/format/bmp/bmp_reader.h"
#include "imaging/format/gif/gif_reader.h"
#include "imaging/format/png/png_reader.h"
#include "imaging/format/heif/heif_reader.h"
#include "imaging/format/webp/webp_reader.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// The product is taken in 64 bits, as two valid sides can overflow an int. 65535 × 4096 is
// 268,431,360 pixels and passes; 65535 × 4097 is over kMaxPixels.
bool ValidTarget(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<std::int64_t>(width) * height <= kMaxPixels;
}

// The stretch of a decoded picture, given up between its rows once a stop is asked.
Result<Picture> StretchUnlessStopped(const Picture& source, int width, int height, const LoadOptions& options) {
  // An empty source has no rows to feed the loop below, so Stretch decides the result.
  if (source.empty()) return Stretch(source, width, height);
  Picture out;
  out.width = width;
  out.height = height;
  out.channels = source.channels;
  out.iccProfile = source.iccProfile;
  out.warning = source.warning;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                    static_cast<std::size_t>(out.channels));
  // The stretcher writes straight into out.pixels, which must have its final size by now and not
  // be resized while rows are added.
  AreaStretcher stretcher(AxisWeights(source.width, width), AxisWeights(source.height, height), source.channels,
                          out.pixels.data());
  const std::size_t stride = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.channels);
  // A few checks per megapixel: cheap beside the row adds, and prompt on the largest picture.
  constexpr int kRowsPerCheck = 64;
  for (int y = 0; y < source.height; ++y) {
    // A source of 4000 rows is checked 63 times, at rows 0, 64 and so on to 3968. The half-made
    // picture is dropped on a stop.
    if (y % kRowsPerCheck == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
    stretcher.AddRow(source.pixels.data() + static_cast<std::size_t>(y) * stride);
  }
  return out;
}

}  // namespace

Result<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  const PictureKind kind = SniffPicture(data, size);
  if (kind == PictureKind::kJpeg) return DecodeJpeg(data, size, options);
  if (kind == PictureKind::kUnknown) return Failure(size == 0 ? FailureKind::kEmptyFile : FailureKind::kNotAPicture);
  try {
    if (kind == PictureKind::kPng) return DecodePng(data, size, options);
    if (kind == PictureKind::kGif) return DecodeGif(data, size, options);
    if (kind == PictureKind::kWebp) return DecodeWebp(data, size, options);
    if (kind == PictureKind::kHeif) return DecodeHeif(data, size, options);
    // Whatever kind is left counts as a BMP, so a new PictureKind needs its own line above.
    return DecodeBmp(data, size, options);
  } catch (const std::bad_alloc&) {
    // Our buffers throw when an allocation fails (never inside a library): the picture fails alone.
    return Failure(FailureKind::kPictureOutOfMemory);
  }
}

Result<Picture> DecodeStretched(const std::uint8_t* data, std::size_t size, int width, int height,
                                const LoadOptions& options) {
  if (!ValidTarget(width, height)) return Failure(FailureKind::kBadTargetSize);
  if (SniffPicture(data, size) == PictureKind::kJpeg) {
    return DecodeJpegStretched(data, size, width, height, kDefaultJpegHeadroom, options);
  }
  try {
    auto picture = DecodePicture(data, size, options);
    if (!picture) return picture.failure();
    // These readers decode whole first, so the target follows the picture as decoded.
    const PixelSize target =
        FitTarget({width, height}, {picture.value().width, picture.value().height}, options.target);
    return StretchUnlessStopped(picture.value(), target.width, target.height, options);
  } catch (const std::bad_alloc&) {
    // DecodePicture catches its own failed allocations; this one covers the stretch, which holds
    // the source and the result at once.
    return Failure(FailureKind::kPictureOutOfMemory);
  }
}

Result<Picture> LoadPicture(const std::string& path) {
  auto bytes = ReadPictureFile(path);
  if (!bytes) return bytes.failure();
  return DecodePicture(bytes.value().data(), bytes.value().size());
}

Result<Picture> LoadStretched(const std::string& path, int width, int height, const LoadOptions& options) {
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);
  Result<PictureFile> file = PictureFile::Open(path);
  if (!file) return file.failure();
  if (options.reserveMemory) {
    // Only the header is in memory yet: the estimate is taken before the file's bytes are.
    const Result<MemoryEstimate> estimate = EstimateFileMemory(file.value(), width, height, options.saveType, options.target);
    if (!estimate) return estimate.failure();
    // For 10 MiB of file, 100 of decoding, 120 of stretch and 90 of encoding, a JPEG asks for 230
    // MiB, as its first two phases overlap, and another kind for 130. A false answer means that
    // the wait was given up. Nothing here gives the reservation back; that is left to the caller.
    if (!options.reserveMemory(estimate.value().PeakBytes())) return Failure(FailureKind::kStoppedWaiting);
  }
  auto bytes = file.value().ReadAll();
  if (!bytes) return bytes.failure();
  return DecodeStretched(bytes.value().data(), bytes.value().size(), width, height, options);
}

}  // namespace picresize::imaging
