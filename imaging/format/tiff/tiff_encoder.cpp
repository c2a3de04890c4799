#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/encode/palette.h"

namespace picresize::imaging {

namespace {

// A growing file in memory for libtiff, which seeks back to write its directory. An
// exception must not unwind through libtiff, so running out of memory is noted here and
// libtiff sees a failed write.
struct MemoryFile {
  Bytes data;
  std::size_t pos = 0;
  std::string error;
  bool outOfMemory = false;
};

MemoryFile& Of(thandle_t h) { return *static_cast<MemoryFile*>(h); }

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  MemoryFile& f = Of(h);
  if (n < 0 || f.pos >= f.data.size()) return 0;
  const std::size_t take = std::min(static_cast<std::size_t>(n), f.data.size() - f.pos);
  std::memcpy(buf, f.data.data() + f.pos, take);
  f.pos += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  MemoryFile& f = Of(h);
  if (n < 0 || f.outOfMemory) return -1;
  const std::size_t count = static_cast<std::size_t>(n);
  if (f.pos + count > f.data.size()) {
    try {
      f.data.resize(f.pos + count);
    } catch (const std::bad_alloc&) {
      f.outOfMemory = true;
      return -1;
    }
  }
  std::memcpy(f.data.data() + f.pos, buf, count);
  f.pos += count;
  return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  MemoryFile& f = Of(h);
  const auto delta = static_cast<std::int64_t>(off);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(f.pos);
  if (whence == SEEK_END) base = static_cast<std::int64_t>(f.data.size());
  const std::int64_t to = base + delta;
  if (to < 0) return static_cast<toff_t>(-1);
  f.pos = static_cast<std::size_t>(to);
  return static_cast<toff_t>(to);
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return Of(h).data.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorProc(TIFF*, void* user, const char* module, const char* fmt, va_list args) {
  auto& f = *static_cast<MemoryFile*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  try {
    if (f.error.empty()) f.error = std::string(module ? module : "TIFF") + ": " + text;
  } catch (const std::bad_alloc&) {
    f.outOfMemory = true;
  }
  return 1;
}

int WarningProc(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

int LibtiffCompression(int gdiValue) {
  switch (gdiValue) {
    case 2: return COMPRESSION_LZW;
    case 3: return COMPRESSION_CCITTFAX3;
    case 4: return COMPRESSION_CCITTFAX4;
    case 5: return COMPRESSION_CCITTRLE;
    case 6: return COMPRESSION_NONE;
    default: return -1;
  }
}

unsigned Luma(const std::uint8_t* p, std::size_t c) {
  if (c == 1) return p[0];
  return (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
}

}  // namespace

Result<Bytes> EncodeTiff(const Picture& pict, int colorDepth, int compression) {
  if (!WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  const int scheme = LibtiffCompression(compression);
  if (scheme < 0) return Failure(FailureKind::kTiffCompressionUnsupported, std::to_string(compression));
  if (colorDepth != 1 && colorDepth != 4 && colorDepth != 8 && colorDepth != 24 && colorDepth != 32) {
    return Failure(FailureKind::kTiffDepthUnsupported, std::to_string(colorDepth));
  }
  const bool bilevelOnly = scheme == COMPRESSION_CCITTFAX3 || scheme == COMPRESSION_CCITTFAX4 || scheme == COMPRESSION_CCITTRLE;
  const int depth = bilevelOnly ? 1 : colorDepth;

  Paletted palette;
  if (depth == 4 || depth == 8) {
    auto q = Quantize(pict, 1 << depth);
    if (!q) return q.failure();
    palette = std::move(q.value());
  }

  MemoryFile file;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return Failure(FailureKind::kEncodeOutOfMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorProc, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningProc, &file);
  std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("memory", "w", &file, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
  auto fail = [&]() {
    if (file.outOfMemory) return Failure(FailureKind::kEncodeOutOfMemory);
    return Failure(FailureKind::kEncodeFailed, "TIFF");
  };
  if (!tif) return fail();
  TIFF* t = tif.get();
  const auto w = static_cast<std::uint32_t>(pict.width);
  const auto h = static_cast<std::uint32_t>(pict.height);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, scheme);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 96.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 96.0);
  const std::size_t c = static_cast<std::size_t>(pict.channels);
  std::vector<std::uint16_t> red, green, blue;
  switch (depth) {
    case 1:
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // as fax pictures are stored
      break;
    case 4:
    case 8:
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, depth);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      red.resize(std::size_t{1} << depth);
      green.resize(red.size());
      blue.resize(red.size());
      for (std::size_t i = 0; i < red.size(); ++i) {
        red[i] = static_cast<std::uint16_t>(palette.red[i] * 257);
        green[i] = static_cast<std::uint16_t>(palette.green[i] * 257);
        blue[i] = static_cast<std::uint16_t>(palette.blue[i] * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
      break;
    default: {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, depth / 8);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      if (depth == 32) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
      }
      if (IccFitsChannels(pict.iccProfile, 3)) {
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(pict.iccProfile.size()), pict.iccProfile.data());
      }
      break;
    }
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

  const std::size_t rowBytes = depth >= 8 ? w * static_cast<std::size_t>(depth / 8) : (w * static_cast<std::size_t>(depth) + 7) / 8;
  std::vector<std::uint8_t> row(rowBytes);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* in = pict.pixels.data() + std::size_t{y} * w * c;
    std::fill(row.begin(), row.end(), 0);
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = in + x * c;
      switch (depth) {
        case 1:
          if (Luma(p, c) < 128) row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
          break;
        case 4: {
          const std::uint8_t index = palette.indices[std::size_t{y} * w + x];
          row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
          break;
        }
        case 8:
          row[x] = palette.indices[std::size_t{y} * w + x];
          break;
        default: {
          std::uint8_t* o = &row[x * static_cast<std::size_t>(depth / 8)];
          o[0] = p[0];
          o[1] = p[c == 3 ? 1 : 0];
          o[2] = p[c == 3 ? 2 : 0];
          if (depth == 32) o[3] = 255;
          break;
        }
      }
    }
    if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return fail();
  }
  if (!TIFFWriteDirectory(t)) return fail();
  tif.reset();
  if (file.outOfMemory || !file.error.empty()) return fail();
  return std::move(file.data);
}

}  // namespace picresize::imaging
