// EncodeWebp (imaging/encode/encoders.h): libwebp's encoder, then its muxer for the chunks
// beside the picture (ICCP, EXIF, XMP).
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#include "imaging/encode/encoders.h"
#include "imaging/limits.h"
#include "imaging/metadata/metadata_blocks.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// libwebp's method (0 fastest to 6 smallest): 4 is its own default; the batch's pictures are
// small, and below 4 the files grow by several per cent for little time saved.
constexpr int kWebpMethod = 4;

struct PictureFree {
  void operator()(WebPPicture* p) const { WebPPictureFree(p); }
};
struct MuxDelete {
  void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// The stop flag, looked at by libwebp as it goes (its progress hook).
int KeepGoing(int /*percent*/, const WebPPicture* picture) {
  return StopAsked(static_cast<const std::atomic<bool>*>(picture->user_data)) ? 0 : 1;
}

}  // namespace

Result<Bytes> EncodeWebp(const Picture& pict, int quality, bool lossless, const std::atomic<bool>* abandon) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  if (pict.width > WEBP_MAX_DIMENSION || pict.height > WEBP_MAX_DIMENSION) {
    return Failure(FailureKind::kEncodeFailed, "WebP");
  }
  WebPConfig config;
  if (WebPConfigInit(&config) == 0) return Failure(FailureKind::kEncodeFailed, "WebP");
  config.quality = static_cast<float>(quality);
  config.method = kWebpMethod;
  config.lossless = lossless ? 1 : 0;
  if (lossless) config.quality = 75;  // the effort of lossless compression, libwebp's default
  WebPPicture picture;
  if (WebPPictureInit(&picture) == 0) return Failure(FailureKind::kEncodeFailed, "WebP");
  picture.width = pict.width;
  picture.height = pict.height;
  picture.use_argb = lossless ? 1 : 0;
  const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
  Bytes rgb;
  const std::uint8_t* samples = pict.pixels.data();
  if (pict.channels == 1) {
    rgb.resize(pict.pixels.size() * 3);
    for (std::size_t i = 0; i < pict.pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = pict.pixels[i];
    samples = rgb.data();
  }
  if (WebPPictureImportRGB(&picture, samples, pict.width * 3) == 0) return Failure(FailureKind::kEncodeOutOfMemory);
  picture.progress_hook = KeepGoing;
  picture.user_data = const_cast<std::atomic<bool>*>(abandon);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int encoded = WebPEncode(&config, &picture);
  const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> written(writer.mem, WebPFree);
  if (encoded == 0) {
    if (picture.error_code == VP8_ENC_ERROR_USER_ABORT) return Failure(FailureKind::kStoppedSaving);
    if (picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) return Failure(FailureKind::kEncodeOutOfMemory);
    return Failure(FailureKind::kEncodeFailed, "WebP");
  }
  const MetadataBlocks blocks = BlocksOf(pict.metadata);
  if (pict.iccProfile.empty() && blocks.exif.empty() && blocks.xmp.empty()) {
    return Bytes(writer.mem, writer.mem + writer.size);
  }
  // The chunks go in through the muxer, which writes the extended header (VP8X) they need.
  const WebPData image{writer.mem, writer.size};
  const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&image, 0));
  if (!mux) return Failure(FailureKind::kEncodeOutOfMemory);
  const auto add = [&](const char* fourcc, const std::uint8_t* data, std::size_t size) {
    const WebPData chunk{data, size};
    return size == 0 || WebPMuxSetChunk(mux.get(), fourcc, &chunk, 0) == WEBP_MUX_OK;
  };
  if (!add("ICCP", pict.iccProfile.data(), pict.iccProfile.size()) ||
      !add("EXIF", blocks.exif.data(), blocks.exif.size()) ||
      !add("XMP ", reinterpret_cast<const std::uint8_t*>(blocks.xmp.data()), blocks.xmp.size())) {
    return Failure(FailureKind::kEncodeFailed, "WebP");
  }
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return Failure(FailureKind::kEncodeFailed, "WebP");
  Bytes out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}

}  // namespace picresize::imaging
