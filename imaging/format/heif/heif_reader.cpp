#include "imaging/format/heif/heif_reader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/decode/flatten.h"
#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/heif/heif_failure.h"
#include "imaging/format/heif/heif_library.h"
#include "imaging/format/heif/heif_owned.h"
#include "imaging/format/heif/heif_stoppable_decoder.h"
#include "imaging/icc.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

bool WithinLimits(std::int64_t width, std::int64_t height) {
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Whether the profile's header gives its own length: phones have written profiles cut short,
// which every reader that checks them refuses (libpng among them).
bool WholeProfile(const std::vector<std::uint8_t>& icc) {
  return icc.size() >= 4 && (std::uint64_t{icc[0]} << 24 | std::uint64_t{icc[1]} << 16 | std::uint64_t{icc[2]} << 8 |
                             icc[3]) == icc.size();
}

}  // namespace

Result<Picture> DecodeHeif(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
  const std::string format = HeifFormatName(data, size);
  const HeifClaim claim = ReadHeifClaim(data, size);
  if (!WithinLimits(claim.width, claim.height)) return Failure(FailureKind::kOverPixelLimit);
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);

  if (!HeifLibraryLoaded()) return Failure(FailureKind::kLibraryMissing, kHeifLibraryName);
  const heif::Context ctx(heif_context_alloc());
  if (!ctx) return Failure(FailureKind::kPictureOutOfMemory);
  // The tiles are decoded on this thread, one after the other: the batch already keeps one
  // picture on each core, and the stop is seen between them.
  heif_context_set_max_decoding_threads(ctx.get(), 0);
  // No side longer than the claim's, which the limits and the memory estimate were checked
  // against (ReadHeifClaim reads a grid's and an overlay's own output size too: a file of a
  // few hundred bytes may declare 31248 × 21509 there behind an ispe of 16 × 12, or of
  // 34880 × 64, whose sides alone libheif's limit would let through).
  const std::int64_t claimedSide = std::max(claim.width, claim.height);
  heif_context_set_maximum_image_size_limit(ctx.get(),
                                            static_cast<int>(claimedSide > 0 ? std::min(claimedSide + 1, kMaxSide) : kMaxSide));
  RegisterStoppableDecoders(ctx.get());
  heif_error error = heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr);
  if (error.code != heif_error_Ok) return HeifFailure(error, format);

  heif_image_handle* rawHandle = nullptr;
  error = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
  const heif::Handle handle(rawHandle);
  if (error.code != heif_error_Ok) return HeifFailure(error, format);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width < 1 || height < 1) return Failure(FailureKind::kNoImageIn, format);
  if (!WithinLimits(width, height)) return Failure(FailureKind::kOverPixelLimit);

  Picture p;
  if (heif_image_handle_get_color_profile_type(handle.get()) == heif_color_profile_type_prof ||
      heif_image_handle_get_color_profile_type(handle.get()) == heif_color_profile_type_rICC) {
    std::vector<std::uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle.get()));
    if (!profile.empty() &&
        heif_image_handle_get_raw_color_profile(handle.get(), profile.data()).code == heif_error_Ok &&
        IccFitsChannels(profile, 3) && WholeProfile(profile)) {
      p.iccProfile = std::move(profile);
    }
  }

  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const heif::DecodingOptions decoding(heif_decoding_options_alloc());
  if (!decoding) return Failure(FailureKind::kPictureOutOfMemory);
  decoding->convert_hdr_to_8bit = 1;
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);
  heif_image* rawImage = nullptr;
  {
    const HeifStopScope stop(options.abandon);
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding.get());
    if (HeifStopScope::Stopped()) {
      heif_image_release(rawImage);
      return Failure(FailureKind::kStoppedReading);
    }
  }
  const heif::Image image(rawImage);
  if (error.code != heif_error_Ok) return HeifFailure(error, format);
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);

  int stride = 0;
  const std::uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  if (rows == nullptr || bits != 8 || outWidth < 1 || outHeight < 1 || !WithinLimits(outWidth, outHeight) ||
      stride < outWidth * (alpha ? 4 : 3)) {
    return Failure(FailureKind::kUnsupportedFormat, format);
  }
  p.width = outWidth;
  p.height = outHeight;
  p.channels = 3;
  const auto w = static_cast<std::size_t>(outWidth);
  p.pixels.resize(w * static_cast<std::size_t>(outHeight) * 3);
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* in = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = p.pixels.data() + static_cast<std::size_t>(y) * w * 3;
    if (alpha) {
      FlattenRgba8(in, w, out);
    } else {
      std::memcpy(out, in, w * 3);
    }
  }
  return p;
}

}  // namespace picresize::imaging
