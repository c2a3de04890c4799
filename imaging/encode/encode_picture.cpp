/*
 * Turns a picture into a file in two steps: the encoder chosen by the type string builds all the
 * bytes in memory, and only then is the file written. A failed encoding or a stop therefore
 * returns before the target file is touched. The two checks here are what the encoders use to
 * reject a picture whose buffer does not match its sizes.
 */
#include <new>

#include "imaging/encode/atomic_file.h"
#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/picture_io.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

bool WellFormed(const Picture& pict) {
  if (pict.layout != PixelLayout::kInterleaved) return false;
  if (pict.width < 1 || pict.height < 1 || (pict.channels != 1 && pict.channels != 3)) return false;
  // Widened before multiplying, so large sides do not overflow int. A 3 × 2 RGB picture must have
  // exactly 18 bytes.
  const std::size_t size = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height) *
                           static_cast<std::size_t>(pict.channels);
  return pict.pixels.size() == size;
}

bool WellFormedPlanes(const Picture& pict) {
  if (pict.layout != PixelLayout::kYCbCr420 || pict.width < 1 || pict.height < 1 || pict.channels != 3) return false;
  const std::size_t luma = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.height);
  // Odd sides round up: 5 × 3 has 15 luma samples and 3 × 2 = 6 per chroma plane, 27 in all.
  const std::size_t chroma =
      static_cast<std::size_t>((pict.width + 1) / 2) * static_cast<std::size_t>((pict.height + 1) / 2);
  return pict.pixels.size() == luma + 2 * chroma;
}

Status EncodePicture(const Picture& pict, const std::string& fileName, std::string_view picType, int quality,
                     int tiffColorDepth, int tiffCompression, const std::atomic<bool>* abandon) {
  try {
    // The type table, compared exactly and with letter case significant.
    Result<Bytes> bytes = SubscriptOutOfRange();
    if (picType == ".jpg") {
      // Only this encoder takes the stop flag; for the other types a stop is noticed after
      // encoding.
      bytes = EncodeJpeg(pict, quality, abandon);
    } else if (picType == ".png") {
      bytes = EncodePng(pict);
    } else if (picType == ".gif") {
      bytes = EncodeGif(pict);
    } else if (picType == ".tiff") {
      bytes = EncodeTiff(pict, tiffColorDepth, tiffCompression);
    } else if (picType == ".bmp") {
      bytes = EncodeBmp(pict);
    } else {
      return SubscriptOutOfRange();
    }
    if (!bytes) return bytes.failure();
    // The last point at which a stop leaves nothing behind; a write, once begun, completes.
    if (StopAsked(abandon)) return Failure(FailureKind::kStoppedSaving);
    return WriteFileAtomically(fileName, bytes.value());
  } catch (const std::bad_alloc&) {
    // Catches what encoders without a handler of their own let through, such as the buffer in
    // EncodeBmp.
    return Failure(FailureKind::kEncodeOutOfMemory);
  }
}

}  // namespace picresize::imaging
