/*
 * Turns WebP bytes into an 8-bit RGB picture on white, turned as its EXIF data asks. DecodeWebp
 * checks the header, then sends an animation to FirstFrame and any other file to StillPicture;
 * both give three channels, and Flatten takes the alpha out of RGBA rows. The ICCP and EXIF chunks
 * are read only once the pixels are decoded, so a picture that fails costs no second walk of the
 * container. A vector that cannot be allocated throws std::bad_alloc through here, and
 * DecodePicture turns it into a failure.
 */
#include "imaging/format/webp/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/decode/flatten.h"
#include "imaging/decode/orientation.h"
#include "imaging/format/webp/webp_chunks.h"
#include "imaging/icc.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// The bytes handed to the incremental decoder between two looks at the stop flag: a few
// milliseconds of decoding.
constexpr std::size_t kSliceBytes = 64 * 1024;

struct IDecoderDelete {
  void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};
struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// For a status other than VP8_STATUS_OK, which would fall to the default and be reported as bad
// data. A short file shows up in two ways: the header check says NOT_ENOUGH_DATA, while the
// incremental decoder is still SUSPENDED when the bytes run out.
Failure WebpFailure(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return Failure(FailureKind::kPictureOutOfMemory);
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: return Failure(FailureKind::kEndsEarly, "WebP");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Failure(FailureKind::kUnsupportedFormat, "WebP");
    default: return Failure(FailureKind::kBadData, "WebP");
  }
}

// The picture's R, G, B (or R, G, B, A) rows into ours, on white.
void Flatten(const std::uint8_t* rows, int stride, bool alpha, Picture& p) {
  const auto w = static_cast<std::size_t>(p.width);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* in = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = p.pixels.data() + static_cast<std::size_t>(y) * w * 3;
    if (alpha) {
      FlattenRgba8(in, w, out);
    } else {
      std::copy(in, in + w * 3, out);
    }
  }
}

Result<Picture> StillPicture(const std::uint8_t* data, std::size_t size, const WebPBitstreamFeatures& features,
                             const LoadOptions& options) {
  Picture p;
  p.width = features.width;
  p.height = features.height;
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  const bool alpha = features.has_alpha != 0;
  std::vector<std::uint8_t> rgba;
  WebPDecBuffer buffer;
  // Fails when the libwebp headers and the linked library disagree on their version, which is no
  // fault of the file.
  if (WebPInitDecBuffer(&buffer) == 0) return Failure(FailureKind::kInternal);
  // libwebp then writes into our vectors and does not free them. They must keep their size and
  // place until the decoder is done.
  buffer.is_external_memory = 1;
  if (alpha) {
    // A second buffer beside the picture: 4000 × 3000 with alpha takes 48 MB here and 36 MB in p.
    // Without alpha only p's pixels are needed.
    rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    buffer.colorspace = MODE_RGBA;
    buffer.u.RGBA.rgba = rgba.data();
    buffer.u.RGBA.stride = p.width * 4;
    buffer.u.RGBA.size = rgba.size();
  } else {
    // Straight into the picture.
    buffer.colorspace = MODE_RGB;
    buffer.u.RGBA.rgba = p.pixels.data();
    buffer.u.RGBA.stride = p.width * 3;
    buffer.u.RGBA.size = p.pixels.size();
  }
  // Declared after the buffer and the vectors it writes to, so that it is deleted before them on
  // every return.
  const std::unique_ptr<WebPIDecoder, IDecoderDelete> decoder(WebPINewDecoder(&buffer));
  if (!decoder) return Failure(FailureKind::kPictureOutOfMemory);
  // Suspended: the decoder waits for more of the file; at its end, the file was cut short.
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (std::size_t at = 0; status == VP8_STATUS_SUSPENDED && at < size;) {
    if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);
    // A file of 150,000 bytes goes in as 65,536, 65,536 and 18,928. WebPIAppend keeps its own copy
    // of what it is given, so each call passes only the new bytes.
    const std::size_t slice = std::min(kSliceBytes, size - at);
    status = WebPIAppend(decoder.get(), data + at, slice);
    at += slice;
  }
  if (status != VP8_STATUS_OK) return WebpFailure(status);
  if (alpha) Flatten(rgba.data(), p.width * 4, true, p);
  return p;
}

Result<Picture> FirstFrame(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  WebPAnimDecoderOptions animOptions;
  if (WebPAnimDecoderOptionsInit(&animOptions) == 0) return Failure(FailureKind::kInternal);
  animOptions.color_mode = MODE_RGBA;
  animOptions.use_threads = 0;
  const WebPData whole{data, size};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(WebPAnimDecoderNew(&whole, &animOptions));
  if (!decoder) return Failure(FailureKind::kBadData, "WebP");
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.frame_count < 1) {
    return Failure(FailureKind::kNoImageIn, "WebP");
  }
  // The only look at the stop flag for an animation: the next call decodes the whole first frame
  // at once.
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);
  // The canvas will belong to the decoder and is gone with it, so its pixels are copied into p
  // before returning.
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0 || canvas == nullptr) {
    return Failure(FailureKind::kBadData, "WebP");
  }
  Picture p;
  p.width = static_cast<int>(info.canvas_width);
  p.height = static_cast<int>(info.canvas_height);
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  // The canvas outside the first frame is see-through (the background colour is a hint that
  // viewers ignore): white, as every transparent pixel.
  Flatten(canvas, p.width * 4, true, p);
  return p;
}

}  // namespace

Result<Picture> DecodeWebp(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) return WebpFailure(status);
  if (features.width < 1 || features.height < 1) return Failure(FailureKind::kNoImageIn, "WebP");
  // Widened before multiplying, as 65535 × 65535 does not fit an int. A canvas of 16384 × 16384 is
  // exactly kMaxPixels and passes.
  if (features.width > kMaxSide || features.height > kMaxSide ||
      std::int64_t{features.width} * features.height > kMaxPixels) {
    return Failure(FailureKind::kOverPixelLimit);
  }
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);
  Result<Picture> picture =
      features.has_animation != 0 ? FirstFrame(data, size, options) : StillPicture(data, size, features, options);
  if (!picture) return picture;
  // A container that the demuxer cannot read gives empty chunks: the picture is still returned,
  // without a profile and unturned.
  const WebpChunks chunks = ReadWebpChunks(data, size);
  Picture p = std::move(picture.value());
  if (IccFitsChannels(chunks.icc, 3)) p.iccProfile = chunks.icc;
  int orientation = 1;
  if (!chunks.exif.empty()) {
    // ExifOrientation reads an APP1 payload, which starts with "Exif\0\0"; the chunk mostly
    // holds the TIFF header alone.
    static constexpr std::uint8_t kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> payload;
    // A chunk that already has the signature must not get a second one, or the TIFF header would
    // not be where it is looked for. The size test keeps the comparison within a shorter chunk.
    if (chunks.exif.size() < 6 || !std::equal(kSignature, kSignature + 6, chunks.exif.begin())) {
      payload.assign(kSignature, kSignature + 6);
    }
    payload.insert(payload.end(), chunks.exif.begin(), chunks.exif.end());
    orientation = ExifOrientation(payload.data(), payload.size());
  }
  return orientation > 1 ? ApplyOrientation(std::move(p), orientation) : p;
}

}  // namespace picresize::imaging
