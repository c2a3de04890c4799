// EncodeAvif (imaging/encode/encoders.h): libheif with its AV1 encoder (libaom), the ICC
// profile in a colr box, the kept EXIF and XMP as items of their own.
#include <libheif/heif.h>

#include <memory>

#include "imaging/encode/encoders.h"
#include "imaging/format/heif/heif_library.h"
#include "imaging/format/heif/heif_owned.h"
#include "imaging/metadata/metadata_blocks.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// libheif hands the finished file to this callback, with `userdata` being the `Bytes` given to
// heif_context_write. It appends, so data that comes in several calls stays in order.
heif_error WriteToBytes(heif_context* /*ctx*/, const void* data, std::size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// Running out of memory keeps its own kind; every other libheif error becomes a failed AVIF
// encode, its code and text dropped.
Failure EncodeFailure(const heif_error& error) {
  if (error.code == heif_error_Memory_allocation_error) return Failure(FailureKind::kEncodeOutOfMemory);
  return Failure(FailureKind::kEncodeFailed, "AVIF");
}

}  // namespace

// Copies the picture into an RGB image of libheif's, encodes that into the context, adds the
// metadata to the encoded item and then writes the whole file to memory. Each failed step returns
// at once, so the caller gets a complete file or a Failure.
Result<Bytes> EncodeAvif(const Picture& pict, int quality, const std::atomic<bool>* abandon) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  if (!HeifLibraryLoaded()) return Failure(FailureKind::kLibraryMissing, kHeifLibraryName);
  const heif::Context ctx(heif_context_alloc());
  if (!ctx) return Failure(FailureKind::kEncodeOutOfMemory);
  heif_encoder* rawEncoder = nullptr;
  heif_error error = heif_context_get_encoder_for_format(ctx.get(), heif_compression_AV1, &rawEncoder);
  // Wrapped before the error is checked, so that no early return leaves a raw pointer behind.
  // Being declared after `ctx`, it is also destroyed before it.
  const heif::Encoder encoder(rawEncoder);
  if (error.code != heif_error_Ok) return EncodeFailure(error);
  // One thread: the batch keeps one picture on each core already.
  (void)heif_encoder_set_parameter_integer(encoder.get(), "threads", 1);
  (void)heif_encoder_set_parameter_integer(encoder.get(), "speed", kAvifSpeed);
  // Unlike the two settings above, whose results are ignored, a refused quality fails the save.
  error = heif_encoder_set_lossy_quality(encoder.get(), quality);
  if (error.code != heif_error_Ok) return EncodeFailure(error);

  heif_image* rawImage = nullptr;
  error = heif_image_create(pict.width, pict.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage);
  const heif::Image image(rawImage);
  if (error.code != heif_error_Ok) return EncodeFailure(error);
  error = heif_image_add_plane(image.get(), heif_channel_interleaved, pict.width, pict.height, 8);
  if (error.code != heif_error_Ok) return EncodeFailure(error);
  int stride = 0;
  std::uint8_t* rows = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  if (rows == nullptr) return Failure(FailureKind::kEncodeOutOfMemory);
  const auto w = static_cast<std::size_t>(pict.width);
  for (int y = 0; y < pict.height; ++y) {
    // Rows in the plane are `stride` bytes apart, which may be more than 3 * w, while the
    // picture's rows are packed. With w = 5 and a stride of 16, row 2 goes from byte 30 to byte
    // 32.
    std::uint8_t* out = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    const std::uint8_t* in = pict.pixels.data() + static_cast<std::size_t>(y) * w * static_cast<std::size_t>(pict.channels);
    if (pict.channels == 3) {
      std::copy(in, in + 3 * w, out);
    } else {
      // The plane is RGB, so one grey sample fills all three channels: 90 becomes 90, 90, 90.
      for (std::size_t x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
  }
  // Set before the encode, which takes the profile from the image.
  if (!pict.iccProfile.empty()) {
    error = heif_image_set_raw_color_profile(image.get(), "prof", pict.iccProfile.data(), pict.iccProfile.size());
    if (error.code != heif_error_Ok) return EncodeFailure(error);
  }
  // The last look at the flag: the encode below isn't given it, so a later stop goes unnoticed
  // here.
  if (StopAsked(abandon)) return Failure(FailureKind::kStoppedSaving);
  heif_image_handle* rawHandle = nullptr;
  error = heif_context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, &rawHandle);
  const heif::Handle handle(rawHandle);
  if (error.code != heif_error_Ok) return EncodeFailure(error);
  // EXIF and XMP are attached to the encoded image's handle, so they must come after the encode
  // and before the write.
  const MetadataBlocks blocks = BlocksOf(pict.metadata);
  if (!blocks.exif.empty()) {
    error = heif_context_add_exif_metadata(ctx.get(), handle.get(), blocks.exif.data(), static_cast<int>(blocks.exif.size()));
    if (error.code != heif_error_Ok) return EncodeFailure(error);
  }
  if (!blocks.xmp.empty()) {
    error = heif_context_add_XMP_metadata(ctx.get(), handle.get(), blocks.xmp.data(), static_cast<int>(blocks.xmp.size()));
    if (error.code != heif_error_Ok) return EncodeFailure(error);
  }
  Bytes out;
  // The 1 is the version of the writer structure.
  heif_writer writer{1, WriteToBytes};
  error = heif_context_write(ctx.get(), &writer, &out);
  if (error.code != heif_error_Ok) return EncodeFailure(error);
  return out;
}

}  // namespace picresize::imaging
