#include "imaging/memory_estimate.h"

#include <algorithm>
#include <cmath>

#include "imaging/encode/encoders.h"
#include "imaging/format/jpeg/jpeg_decompressor.h"
#include "imaging/format/jpeg/jpeg_loader.h"
#include "imaging/format/jpeg/jpeg_segments.h"
#include "imaging/limits.h"
#include "imaging/decode/orientation.h"
#include "imaging/decode/picture_file.h"
#include "imaging/decode/picture_kind.h"
#include "imaging/decode/header_size.h"

namespace picresize::imaging {

namespace {

using U64 = std::uint64_t;

// Small allocations besides the ones counted: the decoders' tables and state, libpng's and
// libjpeg's row buffers, the EXIF and ICC segments, and what the allocator keeps between the
// large blocks (measured at 2 to 3 MiB beside a 175 MiB stretch). Each phase adds this and
// a hundredth of itself.
constexpr U64 kOverheadBytes = U64{4} << 20;
U64 WithOverhead(U64 bytes) { return bytes + bytes / 100 + kOverheadBytes; }

// The encoders at their worst beside the result, a canvas pixel: PNG and TIFF grow their
// output by doubling (up to twice the 3 bytes of an incompressible pixel) and copy it once
// more; GIF's palette takes 4 (an index and three planes). JPEG keeps every coefficient of
// the picture where it fits its Huffman tables (1.5 a pixel at 4:2:0, 2 bytes each), and
// its output.
constexpr U64 kEncoderBytesPerPixel = 12;
constexpr U64 kJpegFittedEncoderBytesPerPixel = 4;
constexpr U64 kJpegEncoderBytesPerPixel = 1;
// libaom keeps the source, its reconstruction and their 4:2:0 copies at 16 bits, with its
// analysis buffers: about 40 bytes a pixel on 300 × 400 and 1024 × 768 (peak resident less
// the decode's, measured), counted with some room.
constexpr U64 kAvifEncoderBytesPerPixel = 64;

// How far the start of the file is read for a header at first, and how much more each time
// the header goes on past it.
constexpr std::size_t kFirstHead = 64 * 1024;
constexpr std::size_t kHeadGrowth = 2;

U64 Pixels(std::int64_t w, std::int64_t h) { return static_cast<U64>(std::max<std::int64_t>(w, 0)) * static_cast<U64>(std::max<std::int64_t>(h, 0)); }

U64 AxisWeightBytes(U64 from, U64 to) {
  // first, count and offset per target (4 + 4 + 8 bytes), and at most from + 2·to weights.
  return 16 * to + 4 * (from + 2 * to);
}

// Whether `head` holds the marker segments of a JPEG up to its first scan header, which is
// what jpeg_read_header reads, or ends them where libjpeg would fail or stop.
bool JpegHeaderWithin(const std::uint8_t* d, std::size_t n) {
  SpanSource bytes(d, n);
  jpeg::JpegSegments walk(bytes);
  walk.Finish();
  return walk.settled();
}

// DecodeJpegStretched's memory for the header read into `dec`.
// `width` × `height` is the target as shown.
MemoryEstimate JpegEstimate(JpegDecompressor& dec, int width, int height) {
  jpeg_decompress_struct& ci = dec.info();
  MemoryEstimate e;
  e.decodeDuringStretch = true;
  const bool swap = SwapsSides(dec.Orientation());
  const int tw = swap ? height : width;
  const int th = swap ? width : height;
  ci.scale_num = 1;
  ci.scale_denom = static_cast<unsigned>(ChooseJpegScaleDenom(static_cast<int>(ci.image_width),
                                                              static_cast<int>(ci.image_height), tw, th,
                                                              kDefaultJpegHeadroom));
  jpeg_calc_output_dimensions(&ci);

  // A progressive file, or one whose components come in scans of their own, keeps every
  // coefficient of the picture until its last scan, whatever the scale: 64 of 2 bytes a block,
  // in whole MCUs. libjpeg is capped, and fails beyond the cap.
  const bool multiScan = ci.progressive_mode || ci.comps_in_scan < ci.num_components;
  U64 coefficients = 0;
  U64 rows = 0;
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    const U64 h = static_cast<U64>(comp.h_samp_factor), v = static_cast<U64>(comp.v_samp_factor);
    const U64 blocksWide = (comp.width_in_blocks + h - 1) / h * h;
    const U64 blocksHigh = (comp.height_in_blocks + v - 1) / v * v;
    if (multiScan) coefficients += blocksWide * blocksHigh * DCTSIZE2 * sizeof(JCOEF);
    // A row group of samples, three times over (libjpeg's buffer with its context rows, and
    // ours for the planes); one row of MCUs of coefficients for a single-scan file.
    const U64 scaled = static_cast<U64>(comp.DCT_scaled_size);
    rows += 3 * (blocksWide + static_cast<U64>(ci.max_h_samp_factor)) * scaled * v * scaled;
    if (!multiScan) rows += blocksWide * v * DCTSIZE2 * sizeof(JCOEF);
  }
  coefficients = std::min<U64>(coefficients, static_cast<U64>(kMaxJpegWorkingBytes));
  // Full rows out of libjpeg (upsampled, colour converted; CMYK as four samples and our RGB
  // copy of a row): our batch of 16 and libjpeg's own buffers of up to twice a row group.
  const U64 outWidth = ci.output_width;
  rows += outWidth * 4 * (16 + 2 * static_cast<U64>(ci.max_v_samp_factor) * DCTSIZE) + outWidth * 3;
  e.decodeBytes = WithOverhead(coefficients + rows);

  const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
  const int channels = ci.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
  U64 stretch = 0;
  if (cmyk) {
    stretch = StretchWorkingBytes(static_cast<int>(ci.output_width), static_cast<int>(ci.output_height), tw, th, 3, 1);
  } else {
    // Either each plane on its own (DecodeJpegStretched's usual way) or the interleaved rows;
    // counting the larger covers the one it takes.
    U64 planes = 0;
    for (int c = 0; c < ci.num_components; ++c) {
      const jpeg_component_info& comp = ci.comp_info[c];
      // Each plane keeps the rows that twice one read's rows close (DecodeJpegStretched).
      planes += StretchWorkingBytes(static_cast<int>(comp.downsampled_width), static_cast<int>(comp.downsampled_height),
                                    tw, th, 1, 2 * comp.v_samp_factor * comp.DCT_scaled_size);
    }
    const U64 rowsWay =
        StretchWorkingBytes(static_cast<int>(ci.output_width), static_cast<int>(ci.output_height), tw, th, channels, 1);
    stretch = std::max(planes, rowsWay);
  }
  const U64 result = Pixels(tw, th) * static_cast<U64>(channels);
  // The result, and its turned copy when the picture has an orientation.
  e.stretchBytes = WithOverhead(stretch + result + (dec.Orientation() > 1 ? result : 0));
  return e;
}

// The decoded picture's own bytes while it is read, besides our 3-byte picture: a PNG's
// rows come one at a time, an interlaced PNG's whole where they need converting (8 bytes
// a pixel with 16-bit samples, 4 with alpha or a possible tRNS chunk, a palette's index
// 1); a GIF's and a BMP's rows go straight into our picture.
U64 DecodedBytesPerPixel(PictureKind kind, const HeaderSize& claim) {
  // libwebp's RGBA (an animation's canvas and the frame beside it); libheif's YCbCr planes
  // (2 bytes a sample above 8 bits, 4:4:4 at worst) and its RGBA, with the planes between
  // the two that its conversion makes.
  if (kind == PictureKind::kWebp) return 8;
  if (kind == PictureKind::kHeif) return 16;
  if (kind != PictureKind::kPng || !claim.interlaced) return 0;
  if (claim.deep) return 8;
  return claim.colourType == 3 ? 1 : 4;
}

// The reader, then its picture through the stretch.
MemoryEstimate OtherEstimate(PictureKind kind, const HeaderSize& claim, int width, int height) {
  MemoryEstimate e;
  if (claim.width < 1 || claim.height < 1 || !WithinLimitsOf(kind, claim.width, claim.height)) {
    e.decodeBytes = kOverheadBytes;  // refused before anything is allocated
    return e;
  }
  const U64 n = Pixels(claim.width, claim.height);
  e.decodeBytes = WithOverhead(n * (3 + DecodedBytesPerPixel(kind, claim)));
  e.stretchBytes = WithOverhead(
      n * 3 + StretchWorkingBytes(static_cast<int>(claim.width), static_cast<int>(claim.height), width, height, 3, 1) +
      Pixels(width, height) * 3);
  return e;
}

}  // namespace

std::uint64_t MemoryEstimate::PeakBytes() const {
  const U64 loading = decodeDuringStretch ? decodeBytes + stretchBytes : std::max(decodeBytes, stretchBytes);
  return std::max(fileBytes + loading, encodeBytes);
}

std::uint64_t StretchWorkingBytes(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels,
                                  int rowsAtOnce) {
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return 0;
  const U64 sw = static_cast<U64>(srcWidth), sh = static_cast<U64>(srcHeight);
  const U64 dw = static_cast<U64>(dstWidth), dh = static_cast<U64>(dstHeight);
  const U64 c = static_cast<U64>(channels);
  // `rowsAtOnce` source rows close at most ceil(rowsAtOnce · dh / sh) + 1 target rows.
  const U64 at = static_cast<U64>(rowsAtOnce);
  U64 bytes = AxisWeightBytes(sw, dw) + AxisWeightBytes(sh, dh);
  // The order that AreaStretcher picks by the same costs.
  const double perSourceRow = 1.0 + static_cast<double>(dh) / static_cast<double>(sh);
  const double verticalFirst = static_cast<double>(sh * sw) * perSourceRow / 4 + static_cast<double>(dh * (sw + dw));
  const double horizontalFirst = static_cast<double>(sh * (sw + dw)) + static_cast<double>(sh * dw) * perSourceRow / 4;
  const bool vertical = verticalFirst <= horizontalFirst;
  if (dh > sh) {
    // Enlarging, the last source rows are kept instead: the rows that the target rows readable
    // at once span (those that `rowsAtOnce` source rows close, and one more), each at most two
    // source rows, and one target row made from them.
    const U64 kept = std::min(sh, at + 6);
    bytes += dw * c * sizeof(float);
    if (vertical) {
      bytes += kept * sw * c + sw * c * sizeof(std::int32_t);
    } else {
      bytes += (1 + kept) * dw * c * sizeof(double);
    }
  } else {
    const U64 kept = std::min(dh, (at * dh + sh - 1) / sh + 2);
    bytes += dw * kept * c * sizeof(float);
    // Vertical first keeps the open target rows at source width (at most ceil(dh / sh) + 1
    // of them), horizontal first one source row summed and the open target rows at target
    // width.
    const U64 open = std::min(dh, (dh + sh - 1) / sh + 1);
    if (vertical) {
      bytes += open * sw * c * sizeof(std::int32_t);
    } else {
      bytes += (1 + open) * dw * c * sizeof(double);  // the current row and the open rows' sums
    }
  }
  // One plane on the vectorised path also keeps its taps padded, as doubles.
  if (c == 1) bytes += 4 * dw + sizeof(double) * (sw + 5 * dw);
  return bytes;
}

std::optional<MemoryEstimate> EstimateMemory(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                                             int width, int height, const std::string& saveType,
                                             TargetPolicy policy) {
  const bool whole = headSize >= fileSize;
  // Only a picture that can be decoded goes on to be stretched and encoded.
  bool decodable = true;
  MemoryEstimate e;
  // The box until the header tells the picture's size.
  PixelSize target{width, height};
  const PictureKind kind = SniffPicture(head, headSize);
  if (kind == PictureKind::kUnknown) {
    if (!whole && headSize < 8) return std::nullopt;
    e.decodeBytes = kOverheadBytes;
    decodable = false;
  } else if (kind == PictureKind::kJpeg) {
    if (!whole && !JpegHeaderWithin(head, headSize)) return std::nullopt;
    try {
      JpegDecompressor dec(head, headSize);
      dec.ReadHeader();
      const jpeg_decompress_struct& ci = dec.info();
      const bool swap = SwapsSides(dec.Orientation());
      const PixelSize shown = swap ? PixelSize{static_cast<int>(ci.image_height), static_cast<int>(ci.image_width)}
                                   : PixelSize{static_cast<int>(ci.image_width), static_cast<int>(ci.image_height)};
      target = FitTarget(target, shown, policy);
      e = JpegEstimate(dec, target.width, target.height);
    } catch (const JpegError&) {
      // A header cut by the end of `head` reads on; a bad one fails the decode at once.
      if (!whole) return std::nullopt;
      e = MemoryEstimate{};
      e.decodeBytes = kOverheadBytes;
      decodable = false;
    }
  } else {
    const HeaderSize claim = ReadHeaderSize(head, headSize, kind);
    if (!whole && !claim.complete) return std::nullopt;
    if (claim.width <= kMaxSide && claim.height <= kMaxSide) {
      target = FitTarget(target, {static_cast<int>(claim.width), static_cast<int>(claim.height)}, policy);
    }
    e = OtherEstimate(kind, claim, target.width, target.height);
    decodable = e.stretchBytes > 0;
  }
  e.fileBytes = std::max<U64>(fileSize, headSize);
  const bool fitted = Pixels(target.width, target.height) <= static_cast<U64>(kFittedTablesMaxPixels);
  const U64 encoder = saveType == ".avif" ? kAvifEncoderBytesPerPixel
                      : saveType != ".jpg" ? kEncoderBytesPerPixel
                      : fitted           ? kJpegFittedEncoderBytesPerPixel
                                         : kJpegEncoderBytesPerPixel;
  if (decodable) e.encodeBytes = WithOverhead(Pixels(target.width, target.height) * (3 + encoder));
  return e;
}

Result<MemoryEstimate> EstimateFileMemory(PictureFile& file, int width, int height, const std::string& saveType,
                                          TargetPolicy policy) {
  std::size_t want = kFirstHead;
  for (;;) {
    if (const Status read = file.ReadHead(want); !read) return read.failure();
    const std::vector<std::uint8_t>& head = file.head();
    const std::uint64_t size = file.whole() ? head.size() : std::max<std::uint64_t>(file.size(), head.size() + 1);
    if (auto e = EstimateMemory(head.data(), head.size(), size, width, height, saveType, policy)) return *e;
    want = head.size() * kHeadGrowth;
  }
}

}  // namespace picresize::imaging
