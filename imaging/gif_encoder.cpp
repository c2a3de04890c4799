/*
 * Encodes a picture as a one-image GIF in memory: its colours are reduced to a 256-entry palette,
 * and its rows of indices go through giflib to a callback that appends to the result.
 */
#include <gif_lib.h>

#include <memory>

#include "imaging/encoders.h"
#include "imaging/failures.h"
#include "imaging/palette.h"

namespace picresize::imaging {

namespace {

// giflib takes a count other than the one it asked for as a failed write, so the full length is
// returned.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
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
  if (!WellFormed(pict)) return EncoderFailure("图片是空的或不完整");
  // GIF stores each dimension in 16 bits.
  if (pict.width > 65535 || pict.height > 65535) return EncoderFailure("图片超过 GIF 的尺寸上限");
  auto paletted = Quantize(pict, 256);
  if (!paletted) return paletted.failure();
  const Paletted& p = paletted.value();

  std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, nullptr));
  if (!map) return Failure(failure_number::kOutOfMemory, "内存不足");
  for (int i = 0; i < 256; ++i) {
    const auto k = static_cast<std::size_t>(i);
    map->Colors[i] = GifColorType{p.red[k], p.green[k], p.blue[k]};
  }

  // Declared before the handle, so that it outlives it: closing on an early return still writes
  // through AppendBytes.
  Bytes out;
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, AppendBytes, &error));
  if (!gif) return EncoderFailure(std::string("GIF: ") + GifErrorString(error));
  // Reads the handle's own error, so it may be used only before the release below.
  auto fail = [&]() { return EncoderFailure(std::string("GIF: ") + GifErrorString(gif->Error)); };
  EGifSetGifVersion(gif.get(), false);
  if (EGifPutScreenDesc(gif.get(), pict.width, pict.height, 8, 0, map.get()) != GIF_OK) return fail();
  if (EGifPutImageDesc(gif.get(), 0, 0, pict.width, pict.height, false, nullptr) != GIF_OK) return fail();
  for (int y = 0; y < pict.height; ++y) {
    auto* row = const_cast<GifPixelType*>(p.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pict.width));
    if (EGifPutLine(gif.get(), row, pict.width) != GIF_OK) return fail();
  }
  // Closing writes the trailer, so it is done by hand to report an error that GifCloser would
  // drop; releasing first prevents a second close.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) != GIF_OK) return EncoderFailure(std::string("GIF: ") + GifErrorString(error));
  return out;
}

}  // namespace picresize::imaging
