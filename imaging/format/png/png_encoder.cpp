#include <spng.h>

#include <cstring>
#include <string>
#include <new>

#include "imaging/encode/encoders.h"
#include "imaging/metadata/metadata_blocks.h"
#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/format/png/spng_context.h"

namespace picresize::imaging {

namespace {

// Where libspng's output goes: it grows in our vector, so the file is never held twice. An
// exception must not unwind through libspng, so running out of memory is noted here and
// libspng sees a failed write.
struct PngOutput {
  Bytes bytes;
  bool outOfMemory = false;
};

int AppendBytes(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* out = static_cast<PngOutput*>(user);
  try {
    const auto* from = static_cast<const std::uint8_t*>(data);
    out->bytes.insert(out->bytes.end(), from, from + length);
  } catch (const std::bad_alloc&) {
    out->outOfMemory = true;
    return SPNG_IO_ERROR;
  }
  return 0;
}

Failure PngFailure(int error, const PngOutput& out, const SpngContext& ctx) {
  if (error == SPNG_EMEM || out.outOfMemory || ctx.AllocationFailed()) return Failure(FailureKind::kEncodeOutOfMemory);
  return Failure(FailureKind::kEncodeFailed, "PNG");
}

}  // namespace

Result<Bytes> EncodePng(const Picture& pict) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  const bool grey = pict.channels == 1;
  const SpngContext ctx(SPNG_CTX_ENCODER);
  if (!ctx) return Failure(FailureKind::kEncodeOutOfMemory);
  PngOutput out;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(pict.width);
  ihdr.height = static_cast<std::uint32_t>(pict.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR;
  int error = spng_set_png_stream(ctx.get(), AppendBytes, &out);
  if (error == 0) error = spng_set_ihdr(ctx.get(), &ihdr);
  // The profile travels with colour pictures only, as the other encoders keep it.
  if (error == 0 && !grey && IccFitsChannels(pict.iccProfile, 3)) {
    spng_iccp iccp{};
    std::strcpy(iccp.profile_name, "ICC profile");
    iccp.profile_len = pict.iccProfile.size();
    // libspng only reads the profile.
    iccp.profile = const_cast<char*>(reinterpret_cast<const char*>(pict.iccProfile.data()));
    error = spng_set_iccp(ctx.get(), &iccp);
  }
  // Kept metadata: the EXIF's TIFF structure in eXIf, the XMP packet in iTXt under the
  // keyword that the XMP standard gives PNG (XML:com.adobe.xmp). libspng only reads both.
  const MetadataBlocks blocks = BlocksOf(pict.metadata);
  if (error == 0 && !blocks.exif.empty()) {
    spng_exif exif{blocks.exif.size(), const_cast<char*>(reinterpret_cast<const char*>(blocks.exif.data()))};
    error = spng_set_exif(ctx.get(), &exif);
  }
  std::string xmp = blocks.xmp;
  char noLanguage[] = "";
  if (error == 0 && !xmp.empty()) {
    spng_text text{};
    std::strcpy(text.keyword, "XML:com.adobe.xmp");
    text.type = SPNG_ITXT;
    text.length = xmp.size();
    text.text = xmp.data();
    text.language_tag = noLanguage;
    text.translated_keyword = noLanguage;
    error = spng_set_text(ctx.get(), &text, 1);
  }
  if (error == 0) {
    error = spng_encode_image(ctx.get(), pict.pixels.data(), pict.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  if (error != 0) return PngFailure(error, out, ctx);
  return std::move(out.bytes);
}

}  // namespace picresize::imaging
