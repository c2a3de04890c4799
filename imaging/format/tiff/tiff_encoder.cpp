#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <optional>
#include <string>

#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/format/byte_source.h"
#include "imaging/format/tiff/ifd_walker.h"
#include "imaging/icc.h"
#include "imaging/encode/palette.h"
#include "imaging/metadata/metadata_blocks.h"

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


// The kept EXIF (its TIFF structure, already rewritten for this picture) as libtiff writes
// it: the descriptive tags of its IFD0, and its Exif and GPS IFDs as custom directories.
// libtiff writes a tag only as its own field table describes it, so a tag that table does
// not know, or whose type or count disagree with it, is left out.

// IFD0's descriptive tags; the ones that describe the image's structure (sizes, strips,
// compression, orientation, resolution) stay as this encoder sets them.
constexpr std::uint16_t kDescriptiveTags[] = {
    0x010E,  // ImageDescription
    0x010F,  // Make
    0x0110,  // Model
    0x0131,  // Software
    0x0132,  // DateTime
    0x013B,  // Artist
    0x8298,  // Copyright
};

// Exif IFD tags that describe a JPEG's compression, not this file: left out.
constexpr std::uint16_t kTagComponentsConfiguration = 0x9101;
constexpr std::uint16_t kTagCompressedBitsPerPixel = 0x9102;
// The picture's size in pixels is the TIFF's own ImageWidth and ImageLength; the Exif IFD's
// copy is for compressed files only, and readers that check a TIFF refuse it there.
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;
// A maker note's own offsets count from the start of the EXIF block it came in; libtiff
// writes it elsewhere, where they would point to the wrong bytes. Left out, with a note.
constexpr std::uint16_t kTagMakerNote = 0x927C;

constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::uint16_t kTypeSRational = 10;
constexpr std::uint16_t kTypeFloat = 11;
constexpr std::uint16_t kTypeDouble = 12;

// One value of `e` as a number; rationals as their quotient.
double NumberAt(tiff::IfdWalker& w, const tiff::IfdEntry& e, std::uint64_t i) {
  ByteSource& b = w.bytes();
  const bool be = w.bigEndian();
  const std::uint64_t at = e.valueAt + i * tiff::TypeSize(e.type);
  switch (e.type) {
    case 1: case 7: return b.U8(at).value_or(0);
    case 6: return static_cast<std::int8_t>(b.U8(at).value_or(0));
    case tiff::kTypeShort: return b.U16(at, be).value_or(0);
    case 8: return static_cast<std::int16_t>(b.U16(at, be).value_or(0));
    case tiff::kTypeLong: case tiff::kTypeIfd: return b.U32(at, be).value_or(0);
    case 9: return static_cast<std::int32_t>(b.U32(at, be).value_or(0));
    case kTypeRational: case kTypeSRational: {
      const std::uint32_t n = b.U32(at, be).value_or(0), d = b.U32(at + 4, be).value_or(0);
      if (d == 0) return 0;
      if (e.type == kTypeRational) return static_cast<double>(n) / d;
      return static_cast<double>(static_cast<std::int32_t>(n)) / static_cast<std::int32_t>(d);
    }
    case kTypeFloat: {
      const std::uint32_t v = b.U32(at, be).value_or(0);
      float f;
      std::memcpy(&f, &v, 4);
      return f;
    }
    case kTypeDouble: {
      const std::uint64_t v = (std::uint64_t{b.U32(at, be).value_or(0)} << (be ? 32 : 0)) |
                              (std::uint64_t{b.U32(at + 4, be).value_or(0)} << (be ? 0 : 32));
      double d;
      std::memcpy(&d, &v, 8);
      return d;
    }
    default: return 0;
  }
}

// The values of `e` as libtiff keeps them in memory: `size` bytes each, integers as they
// are, rationals and floats as float (4) or double (8).
std::vector<std::uint8_t> Packed(tiff::IfdWalker& w, const tiff::IfdEntry& e, int size) {
  const bool real = e.type == kTypeRational || e.type == kTypeSRational || e.type == kTypeFloat || e.type == kTypeDouble;
  std::vector<std::uint8_t> out(std::size_t{e.count} * static_cast<std::size_t>(size));
  for (std::uint64_t i = 0; i < e.count; ++i) {
    std::uint8_t* to = out.data() + i * static_cast<std::uint64_t>(size);
    const double v = NumberAt(w, e, i);
    if (real && size == 4) {
      const float f = static_cast<float>(v);
      std::memcpy(to, &f, 4);
    } else if (real && size == 8) {
      std::memcpy(to, &v, 8);
    } else if (size == 1) {
      to[0] = static_cast<std::uint8_t>(static_cast<std::int64_t>(v));
    } else if (size == 2) {
      const auto x = static_cast<std::uint16_t>(static_cast<std::int64_t>(v));
      std::memcpy(to, &x, 2);
    } else if (size == 4) {
      const auto x = static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
      std::memcpy(to, &x, 4);
    } else {
      const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
      std::memcpy(to, &x, 8);
    }
  }
  return out;
}

// Text tags whose UNDEFINED value opens with an 8-byte character code: UserComment in the
// Exif IFD, GPSProcessingMethod and GPSAreaInformation in the GPS IFD. "UNICODE" text is
// UTF-16 in the file's byte order, which libtiff's may differ from.
constexpr std::uint16_t kTagUserComment = 0x9286;
constexpr std::uint16_t kTagGpsProcessingMethod = 0x001B;
constexpr std::uint16_t kTagGpsAreaInformation = 0x001C;

void SwapUnicodeText(std::vector<std::uint8_t>& value) {
  static constexpr char kUnicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', '\0'};
  if (value.size() < 8 || std::memcmp(value.data(), kUnicode, 8) != 0) return;
  for (std::size_t i = 8; i + 1 < value.size(); i += 2) std::swap(value[i], value[i + 1]);
}

// Sets entry `e` in the current directory when libtiff's table knows its tag with the same
// type (a SHORT given for a LONG field is widened, as readers take either) and a count the
// table allows. Whether it was set.
bool SetEntry(TIFF* t, tiff::IfdWalker& w, const tiff::IfdEntry& e, bool characterCoded = false) {
  if (!e.knownType() || !e.valuesWithin || e.count == 0) return false;
  const TIFFField* f = TIFFFindField(t, e.tag, TIFF_ANY);
  if (f == nullptr || TIFFFieldIsAnonymous(f)) return false;
  const auto type = static_cast<std::uint16_t>(TIFFFieldDataType(f));
  const bool widened = type == tiff::kTypeLong && e.type == tiff::kTypeShort;
  if (type != e.type && !widened) return false;
  const int countSize = TIFFFieldSetGetCountSize(f);
  const int readCount = TIFFFieldReadCount(f);
  const int size = TIFFFieldSetGetSize(f);
  if (type == kTypeAscii) {
    if (countSize != 0) return false;
    std::string text(e.count, '\0');
    if (!w.bytes().Read(e.valueAt, e.count, reinterpret_cast<std::uint8_t*>(text.data()))) return false;
    text.resize(std::strlen(text.c_str()));
    return TIFFSetField(t, e.tag, text.c_str()) == 1;
  }
  if (countSize == 2 || countSize == 4) {
    if (countSize == 2 && e.count > 0xFFFF) return false;
    if (readCount > 0 && static_cast<std::uint32_t>(readCount) != e.count) return false;
    std::vector<std::uint8_t> values = Packed(w, e, size);
    if (characterCoded && size == 1 && w.bigEndian() != (TIFFIsBigEndian(t) != 0)) SwapUnicodeText(values);
    if (countSize == 2) return TIFFSetField(t, e.tag, static_cast<int>(e.count), values.data()) == 1;
    return TIFFSetField(t, e.tag, e.count, values.data()) == 1;
  }
  if (readCount <= 0 || static_cast<std::uint32_t>(readCount) != e.count) return false;
  if (readCount > 1) {
    std::vector<std::uint8_t> values = Packed(w, e, size);
    return TIFFSetField(t, e.tag, values.data()) == 1;
  }
  const double v = NumberAt(w, e, 0);
  const bool real = type == kTypeRational || type == kTypeSRational || type == kTypeFloat || type == kTypeDouble;
  if (real) return TIFFSetField(t, e.tag, v) == 1;
  if (size == 8) return TIFFSetField(t, e.tag, static_cast<std::uint64_t>(static_cast<std::int64_t>(v))) == 1;
  if (size == 4) return TIFFSetField(t, e.tag, static_cast<std::uint32_t>(static_cast<std::int64_t>(v))) == 1;
  return TIFFSetField(t, e.tag, static_cast<int>(v)) == 1;
}

// Microsoft's Padding (0xEA1C): room kept for editing in place, nothing to keep.
constexpr std::uint16_t kTagPadding = 0xEA1C;

struct SubIfdWritten {
  bool created = false;    // a custom directory was made current: the image's must be made again
  std::uint64_t at = 0;    // its offset in the file, 0 when nothing of it was written
  bool lostWhole = false;  // it held values, none of which could be written
};

// Writes the sub-IFD that `pointer` of IFD0 points to as a custom directory of libtiff's
// `create` kind, with every entry its table takes (pointers to further IFDs, the JPEG's
// compression and the maker note left out).
SubIfdWritten WriteSubIfd(TIFF* t, tiff::IfdWalker& w, const tiff::IfdEntry& pointer, int (*create)(TIFF*),
                          std::vector<FailureNote>* notKept) {
  SubIfdWritten written;
  const std::optional<tiff::Ifd> sub = w.Sub(pointer);
  if (!sub) {
    written.lostWhole = true;
    return written;
  }
  // libtiff 4.5 makes a custom directory current without freeing the values of the one
  // before: freed here, or a second sub-IFD (GPS after Exif) leaks the first one's.
  TIFFFreeDirectory(t);
  if (create(t) != 0) return written;
  written.created = true;
  int set = 0, values = 0;
  for (const tiff::IfdEntry& e : sub->entries) {
    if (e.type == tiff::kTypeIfd || e.tag == tiff::kTagGpsIfd || e.tag == tiff::kTagInteropIfd) continue;
    if (e.tag == kTagComponentsConfiguration || e.tag == kTagCompressedBitsPerPixel || e.tag == kTagPadding ||
        e.tag == kTagPixelXDimension || e.tag == kTagPixelYDimension)
      continue;
    if (e.tag == kTagMakerNote) {
      if (notKept) notKept->push_back(FailureKind::kMakerNoteNotKept);
      continue;
    }
    ++values;
    const bool characterCoded = create == TIFFCreateGPSDirectory
                                    ? e.tag == kTagGpsProcessingMethod || e.tag == kTagGpsAreaInformation
                                    : e.tag == kTagUserComment;
    if (SetEntry(t, w, e, characterCoded)) ++set;
  }
  written.lostWhole = values > 0 && set == 0;
  if (set > 0 && !TIFFWriteCustomDirectory(t, &written.at)) written.at = 0;
  return written;
}

struct KeptExif {
  bool customDirectory = false;  // one was made current
  std::uint64_t exifAt = 0;      // the Exif IFD written, 0 for none
  std::uint64_t gpsAt = 0;       // the GPS IFD written, 0 for none
};

// Writes the EXIF's sub-IFDs before the image's own directory (libtiff's custom directories
// are written on their own; the image's directory then points to them). Notes a sub-IFD
// that held values of which none could be written.
KeptExif WriteExifIfds(TIFF* t, tiff::IfdWalker& w, const tiff::Ifd& ifd0, std::vector<FailureNote>* notKept) {
  KeptExif kept;
  const auto write = [&](std::uint16_t tag, int (*create)(TIFF*)) -> std::uint64_t {
    const tiff::IfdEntry* e = ifd0.Find(tag);
    if (e == nullptr) return 0;
    const SubIfdWritten written = WriteSubIfd(t, w, *e, create, notKept);
    kept.customDirectory = kept.customDirectory || written.created;
    if (written.lostWhole && notKept) notKept->push_back(FailureKind::kExifNotKept);
    return written.at;
  };
  kept.exifAt = write(tiff::kTagExifIfd, TIFFCreateEXIFDirectory);
  kept.gpsAt = write(tiff::kTagGpsIfd, TIFFCreateGPSDirectory);
  return kept;
}

}  // namespace

Result<Bytes> EncodeTiff(const Picture& pict, int colorDepth, int compression, std::vector<FailureNote>* notKept) {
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

  // Kept metadata: the EXIF's sub-IFDs first, as directories of their own.
  const MetadataBlocks blocks = BlocksOf(pict.metadata);
  SpanSource exifBytes(blocks.exif);
  std::optional<tiff::IfdWalker> exif = tiff::IfdWalker::Open(exifBytes);
  std::optional<tiff::Ifd> ifd0;
  if (exif) ifd0 = exif->First();
  if (!blocks.exif.empty() && !ifd0 && notKept) notKept->push_back(FailureKind::kExifNotKept);
  KeptExif kept;
  if (ifd0) {
    kept = WriteExifIfds(t, *exif, *ifd0, notKept);
    if (!file.error.empty() || file.outOfMemory) return fail();
    if (kept.customDirectory) {
      // As for a custom directory, TIFFCreateDirectory does not free the values before it.
      TIFFFreeDirectory(t);
      if (TIFFCreateDirectory(t) != 0) return fail();
    }
  }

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
  if (ifd0) {
    for (const std::uint16_t tag : kDescriptiveTags) {
      if (const tiff::IfdEntry* e = ifd0->Find(tag)) SetEntry(t, *exif, *e);
    }
  }
  if (kept.exifAt != 0) TIFFSetField(t, TIFFTAG_EXIFIFD, kept.exifAt);
  if (kept.gpsAt != 0) TIFFSetField(t, TIFFTAG_GPSIFD, kept.gpsAt);
  if (!blocks.xmp.empty()) {
    TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(blocks.xmp.size()), blocks.xmp.data());
  }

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
