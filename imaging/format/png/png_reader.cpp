#include "imaging/format/png/png_reader.h"

#include <spng.h>

#include <array>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/decode/flatten.h"
#include "imaging/decode/header_size.h"
#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/png/png_chunks.h"
#include "imaging/format/png/spng_context.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// Metadata that libspng may hold for one file (text, the profile, unknown chunks), and the
// largest such chunk: a real profile is well under a megabyte.
constexpr std::size_t kChunkLimitBytes = std::size_t{16} << 20;
constexpr std::size_t kChunkCacheBytes = std::size_t{64} << 20;

// Rows decoded between two looks at the stop flag.
constexpr int kRowsPerCheck = 16;

// libspng's error, worded by its code (its own text is English).
Failure PngFailure(int error, const SpngContext& ctx) {
  if (error == SPNG_EMEM || ctx.AllocationFailed()) return Failure(FailureKind::kPictureOutOfMemory);
  if (error == SPNG_IO_EOF) return Failure(FailureKind::kEndsEarly, "PNG");
  if (error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT) return Failure(FailureKind::kOverPixelLimit);
  return Failure(FailureKind::kBadData, "PNG");
}

// How the rows come out of libspng and become ours: converted by libspng, or a palette's
// indices as stored, which we look up (see Palette).
enum class RowKind { kRgb8, kRgba8, kRgba16, kIndices };

// A palette picture's colours with their opacity (tRNS), flattened onto white once. An
// index past the palette's end shows its first entry, as the toolkit's reader showed it
// (libspng would show black).
struct Palette {
  std::uint8_t rgb[256][3] = {};

  static Palette Of(spng_ctx* ctx, const spng_trns* trns) {
    Palette p;
    spng_plte plte{};
    if (spng_get_plte(ctx, &plte) != 0) plte.n_entries = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t from = i < plte.n_entries ? i : 0;
      const spng_plte_entry& e = plte.entries[from];
      const bool seeThrough = trns != nullptr && from < trns->n_type3_entries;
      const unsigned a = seeThrough ? trns->type3_alpha[from] : 255;
      p.rgb[i][0] = OntoWhite(plte.n_entries > 0 ? e.red : 0, a);
      p.rgb[i][1] = OntoWhite(plte.n_entries > 0 ? e.green : 0, a);
      p.rgb[i][2] = OntoWhite(plte.n_entries > 0 ? e.blue : 0, a);
    }
    return p;
  }
};

struct Decoder {
  const SpngContext& owner;
  spng_ctx* ctx;
  const LoadOptions& options;
  int width;
  int height;
  RowKind kind;
  int depth;  // bits of an index
  const Palette* palette;

  // The bytes of one row as libspng gives it.
  std::size_t RowBytes() const {
    const auto w = static_cast<std::size_t>(width);
    switch (kind) {
      case RowKind::kRgb8: return 3 * w;
      case RowKind::kRgba8: return 4 * w;
      case RowKind::kRgba16: return 8 * w;
      default: return (w * static_cast<std::size_t>(depth) + 7) / 8;
    }
  }

  // The rows of a picture stored in one pass: each decoded and made ours at once.
  Status ByRows(Picture& p) {
    const std::size_t rowBytes = RowBytes();
    std::vector<std::uint8_t> row(kind == RowKind::kRgb8 ? 0 : rowBytes);
    for (int y = 0;; ++y) {
      if (y % kRowsPerCheck == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
      std::uint8_t* out = p.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
      const int error = spng_decode_row(ctx, kind == RowKind::kRgb8 ? out : row.data(), rowBytes);
      if (error != 0 && error != SPNG_EOI) return PngFailure(error, owner);
      MakeOurs(row.data(), static_cast<std::size_t>(width), out);
      if (error == SPNG_EOI) return {};
    }
  }

  // An interlaced picture's rows come in seven passes, each adding pixels to rows all over
  // the picture: they are put together whole (ours directly when no conversion is needed).
  Status Interlaced(Picture& p) {
    const std::size_t rowBytes = RowBytes();
    std::vector<std::uint8_t> whole;
    if (kind != RowKind::kRgb8) whole.resize(rowBytes * static_cast<std::size_t>(height));
    std::uint8_t* base = kind == RowKind::kRgb8 ? p.pixels.data() : whole.data();
    for (int calls = 0;; ++calls) {
      if (calls % kRowsPerCheck == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
      spng_row_info info{};
      int error = spng_get_row_info(ctx, &info);
      if (error == 0) error = spng_decode_row(ctx, base + static_cast<std::size_t>(info.row_num) * rowBytes, rowBytes);
      if (error == SPNG_EOI) break;
      if (error != 0) return PngFailure(error, owner);
    }
    if (kind == RowKind::kRgb8) return {};
    for (int y = 0; y < height; ++y) {
      if (y % (4 * kRowsPerCheck) == 0 && StopAsked(options)) return Failure(FailureKind::kStoppedReading);
      MakeOurs(whole.data() + static_cast<std::size_t>(y) * rowBytes, static_cast<std::size_t>(width),
               p.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    }
    return {};
  }

  void MakeOurs(const std::uint8_t* samples, std::size_t pixels, std::uint8_t* out) const {
    if (kind == RowKind::kRgba8) FlattenRgba8(samples, pixels, out);
    if (kind == RowKind::kRgba16) FlattenRgba16(samples, pixels, out);
    if (kind == RowKind::kIndices) {
      if (depth == 8) {
        for (std::size_t x = 0; x < pixels; ++x, out += 3) std::memcpy(out, palette->rgb[samples[x]], 3);
        return;
      }
      const unsigned perByte = 8u / static_cast<unsigned>(depth);
      const unsigned mask = (1u << depth) - 1;
      for (std::size_t x = 0; x < pixels; ++x, out += 3) {
        // Packed from the byte's high bits down.
        const unsigned shift = 8u - static_cast<unsigned>(depth) * (1 + static_cast<unsigned>(x % perByte));
        std::memcpy(out, palette->rgb[(samples[x / perByte] >> shift) & mask], 3);
      }
    }
  }
};

// PNG's CRC-32 (ISO 3309) of `n` bytes.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  static constexpr std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// libspng checks an IDAT's CRC when it reads on past the chunk, which it never does for the
// chunk that the last row ends in: a damaged CRC there would pass. Every IDAT's is checked
// here, as libpng checks them.
bool IdatCrcsHold(const std::uint8_t* data, std::size_t size) {
  SpanSource bytes(data, size);
  png::PngChunks walk(bytes);
  if (!walk.ReadIhdr()) return true;  // libspng read the file: nothing to add
  bool inData = false;
  while (const std::optional<png::Chunk> c = walk.Next()) {
    if (!c->Is("IDAT")) {
      if (inData) return true;
      continue;
    }
    inData = true;
    const std::uint8_t* crc = data + c->crcAt();
    const std::uint32_t stored = std::uint32_t{crc[0]} << 24 | std::uint32_t{crc[1]} << 16 | std::uint32_t{crc[2]} << 8 | crc[3];
    if (Crc32(data + c->at + 4, 4 + std::size_t{c->length}) != stored) return false;
  }
  return true;
}

}  // namespace

Result<Picture> DecodePng(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  if (size > static_cast<std::size_t>(kMaxFileBytes)) return Failure(FailureKind::kFileOver1GiB);
  const HeaderSize claim = ReadHeaderSize(data, size, PictureKind::kPng);
  if (!WithinOtherLimits(claim.width, claim.height)) return Failure(FailureKind::kOverPixelLimit);
  const SpngContext ctx(0);
  if (!ctx) return Failure(FailureKind::kPictureOutOfMemory);
  // As libpng does by default: a damaged critical chunk fails, a damaged ancillary one is
  // dropped.
  int error = spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (error == 0) error = spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(kMaxSide), static_cast<std::uint32_t>(kMaxSide));
  if (error == 0) error = spng_set_chunk_limits(ctx.get(), kChunkLimitBytes, kChunkCacheBytes);
  if (error == 0) error = spng_set_png_buffer(ctx.get(), data, size);
  spng_ihdr ihdr{};
  if (error == 0) error = spng_get_ihdr(ctx.get(), &ihdr);
  if (error != 0) return PngFailure(error, ctx);
  if (!WithinOtherLimits(ihdr.width, ihdr.height)) return Failure(FailureKind::kOverPixelLimit);
  if (StopAsked(options)) return Failure(FailureKind::kStoppedReading);

  spng_trns trns{};
  const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
  const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTrns;
  const RowKind kind = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED ? RowKind::kIndices
                       : ihdr.bit_depth == 16                      ? RowKind::kRgba16
                       : alpha                                     ? RowKind::kRgba8
                                                                   : RowKind::kRgb8;
  const int format = kind == RowKind::kRgb8     ? SPNG_FMT_RGB8
                     : kind == RowKind::kRgba8  ? SPNG_FMT_RGBA8
                     : kind == RowKind::kRgba16 ? SPNG_FMT_RGBA16
                                                : SPNG_FMT_PNG;
  const Palette palette = kind == RowKind::kIndices ? Palette::Of(ctx.get(), hasTrns ? &trns : nullptr) : Palette{};

  Picture p;
  spng_iccp iccp{};
  if (spng_get_iccp(ctx.get(), &iccp) == 0) {
    std::vector<std::uint8_t> profile(reinterpret_cast<const std::uint8_t*>(iccp.profile),
                                      reinterpret_cast<const std::uint8_t*>(iccp.profile) + iccp.profile_len);
    if (IccFitsChannels(profile, 3)) p.iccProfile = std::move(profile);
  }
  error = spng_decode_image(ctx.get(), nullptr, 0, format,
                            (kind == RowKind::kIndices ? 0 : SPNG_DECODE_TRNS) | SPNG_DECODE_PROGRESSIVE);
  if (error != 0) return PngFailure(error, ctx);
  p.width = static_cast<int>(ihdr.width);
  p.height = static_cast<int>(ihdr.height);
  p.channels = 3;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  Decoder decoder{ctx, ctx.get(), options, p.width, p.height, kind, ihdr.bit_depth, &palette};
  const Status decoded = ihdr.interlace_method == SPNG_INTERLACE_NONE ? decoder.ByRows(p) : decoder.Interlaced(p);
  if (!decoded) return decoded.failure();
  if (!IdatCrcsHold(data, size)) return Failure(FailureKind::kBadData, "PNG");
  return p;
}

}  // namespace picresize::imaging
