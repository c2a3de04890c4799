#include "imaging/format/jpeg/jpeg_loader.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "imaging/decode/colour.h"
#include "imaging/format/jpeg/jpeg_decompressor.h"
#include "imaging/format/jpeg/jpeg_scans.h"
#include "imaging/format/jpeg/scan_choice.h"
#include "imaging/decode/orientation.h"
#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/limits.h"
// The fast path averages the decoder's rows as they come, so no decoded picture is ever
// whole in memory: this is the one place where decode/ reaches into resample/, and nothing
// in resample/ or encode/ reaches back into decode/.
#include "imaging/resample/area_stretcher.h"
#include "imaging/resample/sharp_content.h"
#include "imaging/resample/stretch_kernels.h"

// After jpeglib.h (through jpeg_decompressor.h), which it needs.
#include <jerror.h>

namespace picresize::imaging {

namespace {

bool IsCmyk(J_COLOR_SPACE s) { return s == JCS_CMYK || s == JCS_YCCK; }

// What libjpeg is asked to deliver for a picture of colour space `s`, as rows.
J_COLOR_SPACE RowSpace(J_COLOR_SPACE s) {
  if (s == JCS_GRAYSCALE) return JCS_GRAYSCALE;
  return IsCmyk(s) ? JCS_CMYK : JCS_RGB;
}

void KeepFittingProfile(Picture& p, std::vector<std::uint8_t> icc) {
  if (IccFitsChannels(icc, p.channels)) p.iccProfile = std::move(icc);
}

// Reads every output row of a started decompression, as R, G, B or grey, and hands each to
// `sink`. CMYK rows are converted on the way.
template <typename Sink>
void ReadRows(JpegDecompressor& dec, Sink&& sink) {
  jpeg_decompress_struct& ci = dec.info();
  const std::size_t w = ci.output_width;
  const std::size_t comps = static_cast<std::size_t>(ci.output_components);
  const bool cmyk = ci.out_color_space == JCS_CMYK;
  constexpr int kBatch = 16;
  std::vector<std::uint8_t> rows(w * comps * kBatch);
  std::vector<std::uint8_t> rgb(cmyk ? w * 3 : 0);
  std::array<JSAMPROW, kBatch> pointers{};
  for (int i = 0; i < kBatch; ++i) pointers[static_cast<std::size_t>(i)] = rows.data() + static_cast<std::size_t>(i) * w * comps;
  while (ci.output_scanline < ci.output_height) {
    const JDIMENSION got = jpeg_read_scanlines(&ci, pointers.data(), kBatch);
    if (got == 0) throw JpegError(FailureKind::kJpegDecoderFault);
    for (JDIMENSION r = 0; r < got; ++r) {
      const std::uint8_t* row = pointers[r];
      if (cmyk) {
        CmykRowToRgb(row, w, dec.InvertedCmyk(), rgb.data());
        row = rgb.data();
      }
      sink(row);
    }
  }
}

// A decompressor on the file in `slot`, watched under `options`, its header read. Whatever
// `slot` held is let go of first, so that two progressive pictures' coefficients are never
// held at once (the memory estimate counts one).
JpegDecompressor& OpenDecompressor(std::optional<JpegDecompressor>& slot, const std::uint8_t* data, std::size_t size,
                                   const LoadOptions& options) {
  slot.reset();
  JpegDecompressor& dec = slot.emplace(data, size);
  dec.Watch(options);
  dec.ReadHeader();
  return dec;
}

// A picture decoded past lost data carries the warning that let it through.
Picture WithWarning(Picture p, const JpegDecompressor& dec) {
  p.warning = dec.DamageWarning();
  return p;
}

Failure FromJpegError(const JpegError& e) {
  return e.failure();
}

// Whether every component plane of a started-or-ready decompression has the output size,
// i.e. libjpeg would not upsample any of them.
bool PlanesAtOutputSize(const jpeg_decompress_struct& ci) {
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    if (comp.downsampled_width != ci.output_width || comp.downsampled_height != ci.output_height) return false;
  }
  return true;
}

// libjpeg upsamples a plane only by a whole factor, so the full decode fails on a file whose
// sampling needs another ratio. The planes path never upsamples and would load it: it is
// refused here too, with libjpeg's own error, so that a file loads at every size or at none.
void RefuseFractionalSampling(jpeg_decompress_struct& ci) {
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    if (ci.max_h_samp_factor % comp.h_samp_factor != 0 || ci.max_v_samp_factor % comp.v_samp_factor != 0) {
      ERREXIT(&ci, JERR_FRACT_SAMPLE_NOTIMPL);
    }
  }
}

// The weights along one axis of a component's plane (`plane` samples; the output has
// `output` pixels for the picture's `image`). Each plane sample stands for maxSamp·8 /
// (samp·scaled) full pixels: counted in units of 1/(samp·scaled), the plane covers
// image·samp·scaled of them. A plane at half the output's resolution is what libjpeg's
// full decode would bring up with its triangle filter (its "fancy" upsampling, on by
// default): the weights then go through that filter, so the average matches the full
// decode's upsampled chroma instead of the plain samples.
AxisWeights PlaneAxis(const jpeg_decompress_struct& ci, int plane, int output, int image, int maxSamp, int sampScaled,
                      int target) {
  // At full scale only: scaled, libjpeg gives the chroma its own larger inverse DCT instead.
  if (ci.do_fancy_upsampling && ci.scale_denom == 1 && output == image && plane > 2 &&
      maxSamp * ci.min_DCT_scaled_size == 2 * sampScaled) {
    return AxisWeights::ThroughTriangleUpsampling(AxisWeights(output, target), plane);
  }
  return AxisWeights(plane, target, std::int64_t{maxSamp} * DCTSIZE, std::int64_t{image} * sampScaled);
}

// Joins target row i of the planes' stretches into `out`'s row: R, G, B (or grey).
void JoinPlaneRows(const std::vector<AreaStretcher>& planes, J_COLOR_SPACE space, int i, std::size_t width,
                   std::uint8_t* out) {
  if (planes.size() == 1) {
    RoundRow(planes[0].row(i), out, width);
  } else if (space == JCS_YCbCr) {
    YCbCrRowToRgb(planes[0].row(i), planes[1].row(i), planes[2].row(i), width, out);
  } else {
    const float* a = planes[0].row(i);
    const float* b = planes[1].row(i);
    const float* c = planes[2].row(i);
    for (std::size_t x = 0; x < width; ++x, out += 3) {
      out[0] = RoundSample(a[x]);
      out[1] = RoundSample(b[x]);
      out[2] = RoundSample(c[x]);
    }
  }
}

// The planes of a started raw decompression, each stretched on its own to tw × th, then
// combined into R, G, B (or grey) in `out` a row at a time, as soon as every plane has
// closed that row: only the last few target rows are kept as averages. With `to420` (three
// YCbCr planes only), the JPEG encoder's planes instead (PixelLayout::kYCbCr420): Y to
// tw × th and the chroma to pairs of those targets each way, every row rounded into its
// plane as it closes. Every other luma row also goes to `census`.
void StretchRawPlanes(jpeg_decompress_struct& ci, int tw, int th, bool to420, Picture& out, SharpContent& census) {
  const int n = ci.num_components;
  std::vector<AreaStretcher> stretchers;
  std::vector<std::vector<std::uint8_t>> buffers(static_cast<std::size_t>(n));
  std::vector<std::vector<JSAMPROW>> rowPointers(static_cast<std::size_t>(n));
  std::vector<JSAMPARRAY> image(static_cast<std::size_t>(n));
  std::vector<int> rowsPerCall(static_cast<std::size_t>(n));
  std::vector<int> window(static_cast<std::size_t>(n));
  stretchers.reserve(static_cast<std::size_t>(n));
  out.channels = n == 1 ? 1 : 3;
  const std::size_t stride = static_cast<std::size_t>(tw) * static_cast<std::size_t>(out.channels);
  const std::size_t lumaSize = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
  const std::size_t chromaSize = static_cast<std::size_t>((tw + 1) / 2) * static_cast<std::size_t>((th + 1) / 2);
  if (to420) {
    out.layout = PixelLayout::kYCbCr420;
    out.pixels.resize(lumaSize + 2 * chromaSize);
  } else {
    // Grown a row at a time as rows are joined: each row is cleared while it is in the
    // cache that it is written in next, not the whole picture at once beforehand.
    out.pixels.reserve(stride * static_cast<std::size_t>(th));
  }
  for (int c = 0; c < n; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const jpeg_component_info& comp = ci.comp_info[c];
    const int scaled = comp.DCT_scaled_size;
    rowsPerCall[k] = comp.v_samp_factor * scaled;
    // Whole blocks are written, up to the end of the last MCU: leave room for them.
    const std::size_t width = (static_cast<std::size_t>(comp.width_in_blocks) + static_cast<std::size_t>(ci.max_h_samp_factor)) *
                              static_cast<std::size_t>(scaled);
    buffers[k].resize(width * static_cast<std::size_t>(rowsPerCall[k]));
    rowPointers[k].resize(static_cast<std::size_t>(rowsPerCall[k]));
    for (int r = 0; r < rowsPerCall[k]; ++r) rowPointers[k][static_cast<std::size_t>(r)] = buffers[k].data() + static_cast<std::size_t>(r) * width;
    image[k] = rowPointers[k].data();
    AxisWeights ys = PlaneAxis(ci, static_cast<int>(comp.downsampled_height), static_cast<int>(ci.output_height),
                               static_cast<int>(ci.image_height), ci.max_v_samp_factor, comp.v_samp_factor * scaled, th);
    // Every call brings each plane the same stretch of the picture. A plane can run ahead of
    // the others by the rows that one call closes, and by its lag: at most two of its own
    // samples, which the upsampling filter of the chroma reaches into. Twice one call's rows
    // cover both.
    window[k] = ys.MostEndingWithin(2 * rowsPerCall[k]) + 1;
    AxisWeights xs = PlaneAxis(ci, static_cast<int>(comp.downsampled_width), static_cast<int>(ci.output_width),
                               static_cast<int>(ci.image_width), ci.max_h_samp_factor, comp.h_samp_factor * scaled, tw);
    if (!to420) {
      stretchers.emplace_back(std::move(xs), std::move(ys), 1, window[k]);
    } else if (c == 0) {
      stretchers.emplace_back(std::move(xs), std::move(ys), 1, out.pixels.data());
    } else {
      stretchers.emplace_back(AxisWeights::PairsOf(xs), AxisWeights::PairsOf(ys), 1,
                              out.pixels.data() + lumaSize + (k - 1) * chromaSize);
    }
  }
  int joined = 0;
  const auto lines = static_cast<JDIMENSION>(ci.max_v_samp_factor * ci.min_DCT_scaled_size);
  const auto join = [&] {
    if (to420) return;  // each plane's rows are in place already
    int ready = th;
    for (int c = 0; c < n; ++c) {
      const AreaStretcher& s = stretchers[static_cast<std::size_t>(c)];
      // Rows that a plane closed beyond its window would be lost: never a wrong picture.
      if (s.rowsDone() - joined > window[static_cast<std::size_t>(c)]) throw JpegError(FailureKind::kJpegDecoderFault);
      ready = std::min(ready, s.rowsDone());
    }
    for (; joined < ready; ++joined) {
      out.pixels.resize(out.pixels.size() + stride);
      JoinPlaneRows(stretchers, ci.jpeg_color_space, joined, static_cast<std::size_t>(tw),
                    out.pixels.data() + static_cast<std::size_t>(joined) * stride);
    }
  };
  while (ci.output_scanline < ci.output_height) {
    if (jpeg_read_raw_data(&ci, image.data(), lines) == 0) throw JpegError(FailureKind::kJpegDecoderFault);
    for (int c = 0; c < n; ++c) {
      const auto k = static_cast<std::size_t>(c);
      AreaStretcher& s = stretchers[k];
      const int left = static_cast<int>(ci.comp_info[c].downsampled_height) - s.rowsAdded();
      const int feed = std::min(rowsPerCall[k], left);
      for (int r = 0; r < feed; ++r) s.AddRow(rowPointers[k][static_cast<std::size_t>(r)]);
      if (c == 0) {
        for (int r = 0; r < feed; r += 2) census.AddRow(rowPointers[0][static_cast<std::size_t>(r)], ci.comp_info[0].downsampled_width);
      }
    }
    join();
  }
  for (int c = 0; c < n; ++c) {
    if (stretchers[static_cast<std::size_t>(c)].rowsAdded() != static_cast<int>(ci.comp_info[c].downsampled_height)) {
      throw JpegError(FailureKind::kJpegDecoderFault);
    }
  }
  if (!to420 && joined != th) throw JpegError(FailureKind::kJpegDecoderFault);
}

}  // namespace

int ChooseJpegScaleDenom(int imageWidth, int imageHeight, int width, int height, double headroom) {
  for (int denom : {8, 4, 2}) {
    const double sw = (imageWidth + denom - 1) / denom;
    const double sh = (imageHeight + denom - 1) / denom;
    if (sw >= headroom * width && sh >= headroom * height) return denom;
  }
  return 1;
}

Result<Picture> DecodeJpeg(const std::uint8_t* data, std::size_t size, const LoadOptions& options) {
  try {
    std::optional<JpegDecompressor> slot;
    JpegDecompressor& dec = OpenDecompressor(slot, data, size, options);
    jpeg_decompress_struct& ci = dec.info();
    const int orientation = dec.Orientation();
    std::vector<std::uint8_t> icc = dec.IccProfile();
    ci.out_color_space = RowSpace(ci.jpeg_color_space);
    jpeg_start_decompress(&ci);
    Picture p;
    p.width = static_cast<int>(ci.output_width);
    p.height = static_cast<int>(ci.output_height);
    p.channels = ci.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels);
    // Reserved, not filled: memory is touched only as rows decode, so a small file that
    // claims a large picture and then ends costs little.
    p.pixels.reserve(stride * static_cast<std::size_t>(p.height));
    ReadRows(dec, [&](const std::uint8_t* row) { p.pixels.insert(p.pixels.end(), row, row + stride); });
    // Every row is in: what follows the picture data (or a missing end marker) cannot
    // change it, so the decompression is not finished.
    KeepFittingProfile(p, std::move(icc));
    return WithWarning(ApplyOrientation(std::move(p), orientation), dec);
  } catch (const JpegError& e) {
    return FromJpegError(e);
  } catch (const std::bad_alloc&) {
    return Failure(FailureKind::kPictureOutOfMemory);
  }
}

namespace {

// What one decode of the fast path came to.
enum class Stretched {
  kDone,
  kLooksDrawn,    // or finely textured
  kPlainlyDrawn,  // with a drawing's flat fills too (SharpContent::MostlyFlat)
};

// One decode of the fast path at scale 1/denom into `p` (tw × th in the stored orientation).
// With `rows`, libjpeg's own R, G, B rows are stretched: the full decode's pixels exactly.
// Otherwise its planes are, and the result leaves `p` unfinished when the picture looks
// drawn: the scaled inverse DCT's ringing, and the full decode's clipping of each pixel's
// colour, which averaging planes does not see, then cost more than the quality bound
// allows, and only the rows are exact. With `to420`, YCbCr planes come out as the JPEG
// encoder's planes (see StretchRawPlanes); rows always as R, G, B or grey.
Stretched DecodeStretchedAt(JpegDecompressor& dec, int denom, bool rows, bool to420, int tw, int th, Picture& p) {
  jpeg_decompress_struct& ci = dec.info();
  ci.scale_num = 1;
  ci.scale_denom = static_cast<unsigned>(denom);
  jpeg_calc_output_dimensions(&ci);
  p.width = tw;
  p.height = th;
  const J_COLOR_SPACE space = ci.jpeg_color_space;
  // The planes are stretched as they come out of the inverse DCT, skipping libjpeg's
  // upsampling and colour conversion (see PlaneAxis for the upsampling's part), unless the
  // chroma would need upsampling for a target less than half the picture's size: there the
  // upsampler's rounding shows through (up to 2 levels at 1:1), and the rows are kept.
  const bool fewPixelsEach = 2 * static_cast<JDIMENSION>(tw) > ci.output_width ||
                             2 * static_cast<JDIMENSION>(th) > ci.output_height;
  if (!rows && !IsCmyk(space) && (ci.scale_denom > 1 || PlanesAtOutputSize(ci) || !fewPixelsEach)) {
    ci.raw_data_out = TRUE;
    ci.out_color_space = space;
    jpeg_start_decompress(&ci);
    SharpContent census;
    StretchRawPlanes(ci, tw, th, to420 && space == JCS_YCbCr && ci.num_components == 3, p, census);
    if (!census.LooksDrawn()) return Stretched::kDone;
    return census.MostlyFlat() ? Stretched::kPlainlyDrawn : Stretched::kLooksDrawn;
  }
  ci.out_color_space = RowSpace(space);
  jpeg_start_decompress(&ci);
  p.channels = ci.out_color_space == JCS_GRAYSCALE ? 1 : 3;
  // Each output pixel stands for 8 / min_DCT_scaled_size full pixels (see StretchRawPlanes).
  const std::int64_t q = ci.min_DCT_scaled_size;
  p.pixels.resize(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * static_cast<std::size_t>(p.channels));
  AreaStretcher s(AxisWeights(static_cast<int>(ci.output_width), tw, DCTSIZE, std::int64_t{ci.image_width} * q),
                  AxisWeights(static_cast<int>(ci.output_height), th, DCTSIZE, std::int64_t{ci.image_height} * q),
                  p.channels, p.pixels.data());
  ReadRows(dec, [&](const std::uint8_t* row) { s.AddRow(row); });
  return Stretched::kDone;
}

// Pictures smaller than this are decoded with every scan (see SkipUnneededScans).
constexpr std::int64_t kSkipScansFromPixels = std::int64_t{1} << 20;

// The frame as the scan choice sees it: each component's sampling, quantisation steps and
// inverse DCT size at 1/denom, and how many full-scale pixels one output pixel of tw × th
// averages. False when a table the scans need is missing (libjpeg then fails the decode
// itself).
bool ScanFrameOf(jpeg_decompress_struct& ci, int denom, int tw, int th, jpeg::ScanFrame& frame) {
  // The scale that DecodeStretchedAt sets again: each component's DCT_scaled_size as the
  // decode will have it.
  ci.scale_num = 1;
  ci.scale_denom = static_cast<unsigned>(denom);
  jpeg_calc_output_dimensions(&ci);
  frame.maxHSamp = ci.max_h_samp_factor;
  frame.maxVSamp = ci.max_v_samp_factor;
  frame.footprintX = static_cast<double>(ci.image_width) / tw;
  frame.footprintY = static_cast<double>(ci.image_height) / th;
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    if (comp.quant_tbl_no < 0 || comp.quant_tbl_no >= NUM_QUANT_TBLS) return false;
    const JQUANT_TBL* table = ci.quant_tbl_ptrs[comp.quant_tbl_no];
    if (table == nullptr) return false;
    jpeg::ScanComponent sc;
    sc.id = comp.component_id;
    sc.hSamp = comp.h_samp_factor;
    sc.vSamp = comp.v_samp_factor;
    sc.idctSize = comp.DCT_scaled_size;
    for (std::size_t k = 0; k < 64; ++k) sc.quant[k] = table->quantval[k];
    frame.components.push_back(sc);
  }
  return true;
}

// Whether every scan of the script has the restart markers that its interval calls for, and
// the whole script costs the decoder no more than JpegDecompressor lets it: a file that
// fails either is decoded in full, to fail or warn as it always does.
bool ScriptAsDecoded(const jpeg_decompress_struct& ci, const jpeg::JpegScanScript& script) {
  std::int64_t all = 0;
  for (int c = 0; c < ci.num_components; ++c) {
    all += std::int64_t{ci.comp_info[c].width_in_blocks} * ci.comp_info[c].height_in_blocks;
  }
  const auto blocksOf = [&](int id) -> std::int64_t {
    for (int c = 0; c < ci.num_components; ++c) {
      const jpeg_component_info& comp = ci.comp_info[c];
      if (comp.component_id == id) return std::int64_t{comp.width_in_blocks} * comp.height_in_blocks;
    }
    return -1;
  };
  const std::int64_t interleavedMcus =
      std::int64_t{(ci.image_width + 8 * ci.max_h_samp_factor - 1) / (8 * ci.max_h_samp_factor)} *
      ((ci.image_height + 8 * ci.max_v_samp_factor - 1) / (8 * ci.max_v_samp_factor));
  std::int64_t charged = 0;
  for (const jpeg::JpegScan& scan : script.scans) {
    std::int64_t mcus = interleavedMcus;
    for (int i = 0; i < scan.componentCount; ++i) {
      const std::int64_t blocks = blocksOf(scan.components[static_cast<std::size_t>(i)]);
      if (blocks < 0) return false;
      charged += blocks;
      if (scan.componentCount == 1) mcus = blocks;
    }
    const std::int64_t expected = scan.restartInterval == 0 ? 0 : (mcus + scan.restartInterval - 1) / scan.restartInterval - 1;
    if (scan.restarts != expected) return false;
  }
  return charged <= std::max(kMaxJpegScanPasses * all, kJpegScanBlocksFloor);
}

// The scans of a progressive picture that a tw × th output needs within `tolerance`
// (scan_choice.h), one flag a scan; empty when every scan is read. Only a file whose
// structure the walk finds whole and as the decoder would read it may skip any: libjpeg then
// reads the same file less the skipped scans, and damage elsewhere is decoded and told as
// always.
std::vector<bool> ScansToRead(jpeg_decompress_struct& ci, const std::uint8_t* data, std::size_t size, int denom, int tw,
                              int th, double tolerance, std::vector<jpeg::JpegScan>& scans) {
  if (!ci.progressive_mode || ci.arith_code || tolerance <= 0) return {};
  // A small picture decodes in a few milliseconds whatever it skips, and it is where the
  // census (SharpContent) was seen to misjudge a reduced decode: a small, sharpened photo of
  // the accuracy set that it takes for drawn with every scan passed for a photograph with
  // fewer, and lost 1 dB below the bound.
  if (std::int64_t{ci.image_width} * ci.image_height < kSkipScansFromPixels) return {};
  jpeg::JpegScanScript script = jpeg::WalkJpegScans({data, size}, kMaxJpegScans);
  if (!script.regular || !ScriptAsDecoded(ci, script)) return {};
  jpeg::ScanFrame frame;
  if (!ScanFrameOf(ci, denom, tw, th, frame)) return {};
  std::vector<bool> read = jpeg::ChooseScans(frame, script.scans, tolerance);
  // The first scan is the one libjpeg has begun when the choice is made.
  read[0] = true;
  scans = std::move(script.scans);
  return read;
}

void SkipUnneededScans(JpegDecompressor& dec, const std::uint8_t* data, std::size_t size, int denom, int tw, int th,
                       double tolerance) {
  std::vector<jpeg::JpegScan> scans;
  const std::vector<bool> read = ScansToRead(dec.info(), data, size, denom, tw, th, tolerance, scans);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> skipped;
  for (std::size_t s = 0; s < read.size(); ++s) {
    if (!read[s]) skipped.emplace_back(scans[s].at, scans[s].end);
  }
  if (skipped.empty()) return;
  // libjpeg would guess the coefficients of skipped scans from the neighbouring blocks' DC
  // (its smoothing of a progressive picture shown early): on drawn content that turns
  // flat areas and steps into ramps, which neither matches the full decode nor lets the
  // census see the drawing. Left at zero, they cost what ChooseScans weighed. Where a
  // component has no AC scan left (its 1/8 decode), libjpeg-turbo smooths its DC too, which
  // would change even the output that skipping leaves exactly as it was.
  dec.info().do_block_smoothing = FALSE;
  dec.Skip(skipped);
}

// The target in the stored orientation: width × height as shown, under options.target.
PixelSize StoredTarget(JpegDecompressor& dec, int orientation, int width, int height, const LoadOptions& options) {
  const jpeg_decompress_struct& ci = dec.info();
  const bool swap = SwapsSides(orientation);
  const PixelSize shown = swap ? PixelSize{static_cast<int>(ci.image_height), static_cast<int>(ci.image_width)}
                               : PixelSize{static_cast<int>(ci.image_width), static_cast<int>(ci.image_height)};
  const PixelSize target = FitTarget({width, height}, shown, options.target);
  return swap ? PixelSize{target.height, target.width} : target;
}

}  // namespace

Result<Picture> DecodeJpegStretched(const std::uint8_t* data, std::size_t size, int width, int height,
                                    double headroom, const LoadOptions& options, double scanTolerance) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      static_cast<std::int64_t>(width) * height > kMaxPixels) {
    return Failure(FailureKind::kBadTargetSize);
  }
  try {
    std::optional<JpegDecompressor> slot;
    JpegDecompressor* dec = &OpenDecompressor(slot, data, size, options);
    // The first decompressor's header; every decode after it opens its own (`dec`).
    jpeg_decompress_struct& ci = dec->info();
    const int orientation = dec->Orientation();
    std::vector<std::uint8_t> icc = dec->IccProfile();
    const bool progressive = ci.progressive_mode;
    // The stretch runs on the stored pixels; the small result is turned upright after.
    const PixelSize stored = StoredTarget(*dec, orientation, width, height, options);
    const int tw = stored.width;
    const int th = stored.height;
    RefuseFractionalSampling(ci);
    const int denom = ChooseJpegScaleDenom(static_cast<int>(ci.image_width), static_cast<int>(ci.image_height), tw, th,
                                           headroom);
    // A picture for a JPEG save that needs no turning may come as the encoder's planes.
    const bool to420 = options.saveType == ".jpg" && orientation <= 1;
    const auto done = [&](Picture p, const JpegDecompressor& from) {
      KeepFittingProfile(p, std::move(icc));
      return WithWarning(ApplyOrientation(std::move(p), orientation), from);
    };
    Picture p;
    SkipUnneededScans(*dec, data, size, denom, tw, th, scanTolerance);
    const Stretched first = DecodeStretchedAt(*dec, denom, false, to420, tw, th, p);
    if (first == Stretched::kDone) return done(std::move(p), *dec);
    // Looks drawn at 1/4 or 1/8. A finely textured photograph can too (gravel, moss: many
    // strong steps between the few samples of a block), and of a progressive file the full
    // decode costs several times the reduced ones, so unless the picture has a drawing's
    // flat fills too it is tried once more at 1/2, where such a photograph no longer looks
    // drawn and drawings still do, and where its larger headroom only adds accuracy. A
    // baseline file's decodes cost much the same at every scale: it goes to full scale at
    // once.
    if (progressive && denom > 2 && first == Stretched::kLooksDrawn) {
      dec = &OpenDecompressor(slot, data, size, options);
      SkipUnneededScans(*dec, data, size, 2, tw, th, scanTolerance);
      p = Picture{};
      if (DecodeStretchedAt(*dec, 2, false, to420, tw, th, p) == Stretched::kDone) return done(std::move(p), *dec);
    }
    // Drawn content: once more from the start, at full scale, as rows, with every scan,
    // under the same stop and warning rules.
    dec = &OpenDecompressor(slot, data, size, options);
    p = Picture{};
    DecodeStretchedAt(*dec, 1, true, false, tw, th, p);
    return done(std::move(p), *dec);
  } catch (const JpegError& e) {
    return FromJpegError(e);
  } catch (const std::bad_alloc&) {
    return Failure(FailureKind::kPictureOutOfMemory);
  }
}

std::vector<bool> JpegScansRead(const std::uint8_t* data, std::size_t size, int width, int height, double headroom,
                                const LoadOptions& options, double scanTolerance) {
  try {
    JpegDecompressor dec(data, size);
    dec.ReadHeader();
    const PixelSize stored = StoredTarget(dec, dec.Orientation(), width, height, options);
    const jpeg_decompress_struct& ci = dec.info();
    const int denom = ChooseJpegScaleDenom(static_cast<int>(ci.image_width), static_cast<int>(ci.image_height),
                                           stored.width, stored.height, headroom);
    std::vector<jpeg::JpegScan> scans;
    return ScansToRead(dec.info(), data, size, denom, stored.width, stored.height, scanTolerance, scans);
  } catch (const JpegError&) {
    return {};
  }
}

}  // namespace picresize::imaging
