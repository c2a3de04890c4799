/*
 * Encodes a picture as a single-frame GIF: Quantize reduces it to at most 256 colours, then giflib
 * writes the screen, the image descriptor and the rows, handing its output to AppendBytes. The
 * buffer is complete once giflib has closed the file, because closing writes the trailer.
 */
#include <gif_lib.h>

#include <memory>
#include <new>
#include <utility>

#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/encode/palette.h"

namespace picresize::imaging {

namespace {

// Where giflib's output goes. An exception must not unwind through giflib, so running out
// of memory is noted here and giflib sees a failed write.
struct GifOutput {
  Bytes bytes;
  bool outOfMemory = false;
};

// giflib compares the returned count with the length it passed, so 0 reports a failed write. After
// one failed allocation, later writes are refused too, so nothing is appended after a gap.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<GifOutput*>(gif->UserData);
  if (out->outOfMemory || length < 0) return 0;
  try {
    out->bytes.insert(out->bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    out->outOfMemory = true;
    return 0;
  }
  return length;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

struct MapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

Result<Bytes> EncodeGif(const Picture& pict) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  // GIF stores width and height in 16 bits each.
  if (pict.width > 65535 || pict.height > 65535) return Failure(FailureKind::kOverGifSizeLimit);
  auto paletted = Quantize(pict, 256);
  if (!paletted) return paletted.failure();
  const Paletted& p = paletted.value();

  std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, nullptr));
  if (!map) return Failure(FailureKind::kEncodeOutOfMemory);
  // Every entry is copied, so the palette arrays must hold 256 values even when the picture uses
  // fewer colours.
  for (int i = 0; i < 256; ++i) {
    const auto k = static_cast<std::size_t>(i);
    map->Colors[i] = GifColorType{p.red[k], p.green[k], p.blue[k]};
  }

  // Declared before gif so that it outlives it: on an early return GifCloser still writes through
  // this object.
  GifOutput out;
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, AppendBytes, &error));
  if (!gif) return Failure(FailureKind::kEncodeFailed, "GIF");
  auto fail = [&]() {
    if (out.outOfMemory) return Failure(FailureKind::kEncodeOutOfMemory);
    return Failure(FailureKind::kEncodeFailed, "GIF");
  };
  EGifSetGifVersion(gif.get(), false);
  if (EGifPutScreenDesc(gif.get(), pict.width, pict.height, 8, 0, map.get()) != GIF_OK) return fail();
  if (EGifPutImageDesc(gif.get(), 0, 0, pict.width, pict.height, false, nullptr) != GIF_OK) return fail();
  for (int y = 0; y < pict.height; ++y) {
    auto* row = const_cast<GifPixelType*>(p.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pict.width));
    if (EGifPutLine(gif.get(), row, pict.width) != GIF_OK) return fail();
  }
  // Released first so that GifCloser does not close the file a second time; closing by hand lets a
  // failure in the last writes be seen.
  GifFileType* raw = gif.release();
  const bool closed = EGifCloseFile(raw, &error) == GIF_OK;
  if (out.outOfMemory) return Failure(FailureKind::kEncodeOutOfMemory);
  if (!closed) return Failure(FailureKind::kEncodeFailed, "GIF");
  return std::move(out.bytes);
}

}  // namespace picresize::imaging
