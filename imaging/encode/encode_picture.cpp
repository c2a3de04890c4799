/*
 * Saves a picture as one file. The encoder is chosen by the type string and works wholly in
 * memory; only finished bytes reach WriteFileAtomically, so an encode that fails or is stopped
 * never touches the destination. With a byte limit and a format that has a quality, the encode
 * runs inside FitBytes's search instead of once. EncodePicture goes through SavePictureFile too,
 * after narrowing the types it takes.
 */
#include <new>
#include <string>

#include "imaging/encode/atomic_file.h"
#include "imaging/encode/encoders.h"
#include "imaging/encode/fit_bytes.h"
#include "imaging/failures.h"
#include "imaging/picture_io.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

bool WellFormed(const Picture& pict) {
  if (pict.layout != PixelLayout::kInterleaved) return false;
  if (pict.width < 1 || pict.height < 1 || (pict.channels != 1 && pict.channels != 3)) return false;
  // Widened before multiplying: 50000 × 50000 × 3 samples is 7.5 billion, past an int. The checks
  // above must come first, since a negative size would turn into a huge one in the cast.
  const std::size_t size = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height) *
                           static_cast<std::size_t>(pict.channels);
  return pict.pixels.size() == size;
}

bool WellFormedPlanes(const Picture& pict) {
  if (pict.layout != PixelLayout::kYCbCr420 || pict.width < 1 || pict.height < 1 || pict.channels != 3) return false;
  const std::size_t luma = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height);
  // Each chroma plane is halved both ways and rounded up, so odd sizes keep their last column and
  // row: 5 × 3 has 15 luma bytes and 3 × 2 = 6 in each chroma plane, 27 in all.
  const std::size_t chroma =
      static_cast<std::size_t>((pict.width + 1) / 2) * static_cast<std::size_t>((pict.height + 1) / 2);
  return pict.pixels.size() == luma + 2 * chroma;
}

namespace {

// The encoders whose files have a quality: what --max-bytes searches over.
bool HasQuality(const SaveParameters& p) {
  return p.picType == ".jpg" || p.picType == ".avif" || (p.picType == ".webp" && !p.lossless);
}

// PNG, GIF, TIFF and BMP take neither `quality` nor `abandon`, so a stop asked for during one of
// them is seen only after it returns. Only TIFF adds to `notKept`.
Result<Bytes> EncodeAt(const Picture& pict, const SaveParameters& p, int quality, const std::atomic<bool>* abandon,
                       std::vector<FailureNote>* notKept = nullptr) {
  if (p.picType == ".jpg") return EncodeJpeg(pict, quality, abandon);
  if (p.picType == ".png") return EncodePng(pict);
  if (p.picType == ".gif") return EncodeGif(pict);
  if (p.picType == ".tiff") return EncodeTiff(pict, p.tiffColorDepth, p.tiffCompression, notKept);
  if (p.picType == ".bmp") return EncodeBmp(pict);
  if (p.picType == ".webp") return EncodeWebp(pict, quality, p.lossless, abandon);
  if (p.picType == ".avif") return EncodeAvif(pict, quality, abandon);
  return SubscriptOutOfRange();
}

}  // namespace

Status EncodePicture(const Picture& pict, const std::string& fileName, std::string_view picType, int quality,
                     int tiffColorDepth, int tiffCompression, const std::atomic<bool>* abandon) {
  // The type table of the window's SavePic, compared exactly and with letter case significant.
  if (picType != ".jpg" && picType != ".png" && picType != ".gif" && picType != ".tiff" && picType != ".bmp") {
    // ".webp" and ".avif" are refused here too, though SavePictureFile takes them.
    return SubscriptOutOfRange();
  }
  const Result<SavedFile> saved = SavePictureFile(
      pict, fileName, SaveParameters{std::string(picType), quality, tiffColorDepth, tiffCompression}, abandon);
  if (!saved) return saved.failure();
  return {};
}

Result<SavedFile> SavePictureFile(const Picture& pict, const std::string& fileName, const SaveParameters& parameters,
                                  const std::atomic<bool>* abandon) {
  try {
    SavedFile saved{parameters.quality, 1, 0, {}};
    Result<Bytes> bytes = Bytes{};
    // A limit of 0 means none.
    if (parameters.maxBytes != 0 && HasQuality(parameters)) {
      // The quality asked for is the ceiling and is tried first: at 80, a file that fits at once
      // costs one encode; otherwise lower ones down to 0 are searched.
      Result<FittedBytes> fitted = FitBytes(
          [&](int quality) {
            // FitBytes returns this failure as it is, which ends the search between two encodes.
            if (StopAsked(abandon)) return Result<Bytes>(Failure(FailureKind::kStoppedSaving));
            return EncodeAt(pict, parameters, quality, abandon);
          },
          parameters.maxBytes, 0, parameters.quality,
          parameters.picType == ".jpg" ? kJpegCurve : parameters.picType == ".webp" ? kWebpCurve : kAvifCurve);
      if (!fitted) return fitted.failure();
      saved.quality = fitted.value().quality;
      saved.encodes = fitted.value().encodes;
      bytes = std::move(fitted.value().bytes);
    } else {
      bytes = EncodeAt(pict, parameters, parameters.quality, abandon, &saved.notKept);
    }
    if (!bytes) return bytes.failure();
    // A lossless file over the limit has no lower quality to try.
    if (parameters.maxBytes != 0 && bytes.value().size() > parameters.maxBytes) {
      return Failure(FailureKind::kDoesNotFit, std::to_string(parameters.maxBytes));
    }
    // The last point at which a stop leaves nothing behind; a write, once begun, completes.
    if (StopAsked(abandon)) return Failure(FailureKind::kStoppedSaving);
    saved.bytes = bytes.value().size();
    const Status written = WriteFileAtomically(fileName, bytes.value());
    if (!written) return written.failure();
    return saved;
  } catch (const std::bad_alloc&) {
    // Covers the encoders and the search as well, so running out of memory reaches the caller as a
    // Failure, not an exception.
    return Failure(FailureKind::kEncodeOutOfMemory);
  }
}

}  // namespace picresize::imaging
