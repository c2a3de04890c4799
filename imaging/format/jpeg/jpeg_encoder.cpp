#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "imaging/encode/encoders.h"
#include "imaging/failures.h"
#include "imaging/icc.h"
#include "imaging/format/jpeg/jpeg_errors.h"
#include "imaging/limits.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

constexpr std::uint8_t kApp1 = JPEG_APP0 + 1;

// Writes the kept metadata segments that `which` picks, in their order.
template <typename Pick>
void WriteSegments(jpeg_compress_struct& ci, const std::vector<MetadataSegment>& segments, Pick which) {
  for (const MetadataSegment& s : segments) {
    if (!which(s.marker) || s.payload.size() > 0xFFFF - 2) continue;
    jpeg_write_marker(&ci, s.marker, s.payload.data(), static_cast<unsigned>(s.payload.size()));
  }
}

// Owns a libjpeg compressor and the bytes it writes, kept in a vector that grows as libjpeg
// fills it. libjpeg's own memory destination frees and replaces its buffer as it grows and
// tells the caller of the new one only at the end, so a compression given up half way (a
// stop between rows, an error) would leave the caller a freed pointer; here nothing is
// owned outside the vector.
class JpegCompressor {
 public:
  JpegCompressor() {
    info_.err = ThrowingJpegErrors(error_);
    jpeg_create_compress(&info_);
    destination_.owner = this;
    destination_.mgr.init_destination = &Start;
    destination_.mgr.empty_output_buffer = &Grow;
    destination_.mgr.term_destination = &Finish;
    info_.dest = &destination_.mgr;
  }
  ~JpegCompressor() { jpeg_destroy_compress(&info_); }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;

  jpeg_compress_struct& info() { return info_; }
  // Once the compression is finished.
  Bytes TakeBytes() { return std::move(bytes_); }

 private:
  // libjpeg's part first: libjpeg sees only that part.
  struct Destination {
    jpeg_destination_mgr mgr{};
    JpegCompressor* owner = nullptr;
  };
  static JpegCompressor& Of(j_compress_ptr ci) { return *reinterpret_cast<Destination*>(ci->dest)->owner; }
  static void Start(j_compress_ptr ci) {
    JpegCompressor& c = Of(ci);
    c.bytes_.resize(std::size_t{1} << 16);
    ci->dest->next_output_byte = c.bytes_.data();
    ci->dest->free_in_buffer = c.bytes_.size();
  }
  // Called with the buffer full. A failed allocation is thrown as std::bad_alloc, as
  // libjpeg's own are (jpeg_errors.h).
  static boolean Grow(j_compress_ptr ci) {
    JpegCompressor& c = Of(ci);
    const std::size_t used = c.bytes_.size();
    c.bytes_.resize(2 * used);
    ci->dest->next_output_byte = c.bytes_.data() + used;
    ci->dest->free_in_buffer = c.bytes_.size() - used;
    return TRUE;
  }
  static void Finish(j_compress_ptr ci) {
    JpegCompressor& c = Of(ci);
    c.bytes_.resize(c.bytes_.size() - ci->dest->free_in_buffer);
  }

  jpeg_error_mgr error_{};
  jpeg_compress_struct info_{};
  Destination destination_;
  Bytes bytes_;
};

// Writes YCbCr 4:2:0 planes (PixelLayout::kYCbCr420) as they are, an iMCU row at a time:
// 16 luma rows and 8 of each chroma plane, padded to whole blocks as libjpeg pads its own
// input, by repeating each row's last sample and the last row.
Status WritePlanes(jpeg_compress_struct& ci, const Picture& pict, const std::atomic<bool>* abandon) {
  const std::size_t w[3] = {static_cast<std::size_t>(pict.width), static_cast<std::size_t>((pict.width + 1) / 2),
                            static_cast<std::size_t>((pict.width + 1) / 2)};
  const std::size_t h[3] = {static_cast<std::size_t>(pict.height), static_cast<std::size_t>((pict.height + 1) / 2),
                            static_cast<std::size_t>((pict.height + 1) / 2)};
  const std::uint8_t* plane[3] = {pict.pixels.data(), pict.pixels.data() + w[0] * h[0],
                                  pict.pixels.data() + w[0] * h[0] + w[1] * h[1]};
  std::vector<std::uint8_t> rows[3];
  std::vector<JSAMPROW> pointers[3];
  JSAMPARRAY arrays[3];
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    const std::size_t padded = static_cast<std::size_t>(comp.width_in_blocks) * DCTSIZE;
    const std::size_t n = static_cast<std::size_t>(comp.v_samp_factor) * DCTSIZE;
    rows[c].resize(padded * n);
    for (std::size_t r = 0; r < n; ++r) pointers[c].push_back(rows[c].data() + r * padded);
    arrays[c] = pointers[c].data();
  }
  const auto lines = static_cast<JDIMENSION>(ci.max_v_samp_factor * DCTSIZE);
  for (std::size_t group = 0; ci.next_scanline < ci.image_height; ++group) {
    if (StopAsked(abandon)) return Failure(FailureKind::kStoppedSaving);
    for (int c = 0; c < 3; ++c) {
      const std::size_t n = pointers[c].size();
      const std::size_t padded = rows[c].size() / n;
      for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* from = plane[c] + std::min(group * n + r, h[c] - 1) * w[c];
        std::uint8_t* to = pointers[c][r];
        std::copy(from, from + w[c], to);
        std::fill(to + w[c], to + padded, from[w[c] - 1]);
      }
    }
    jpeg_write_raw_data(&ci, arrays, lines);
  }
  return {};
}

}  // namespace

Result<Bytes> EncodeJpeg(const Picture& pict, int quality, const std::atomic<bool>* abandon) {
  const bool planes = WellFormedPlanes(pict);
  if (!planes && !WellFormed(pict)) return Failure(FailureKind::kEmptyPicture);
  if (pict.width > kMaxJpegSide || pict.height > kMaxJpegSide) return Failure(FailureKind::kOverJpegSizeLimit);
  try {
    JpegCompressor c;
    jpeg_compress_struct& ci = c.info();
    ci.image_width = static_cast<JDIMENSION>(pict.width);
    ci.image_height = static_cast<JDIMENSION>(pict.height);
    const bool grey = pict.channels == 1;
    ci.input_components = grey ? 1 : 3;
    ci.in_color_space = grey ? JCS_GRAYSCALE : planes ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, std::clamp(quality, 0, 100), TRUE);
    ci.optimize_coding = std::int64_t{pict.width} * pict.height <= kFittedTablesMaxPixels ? TRUE : FALSE;
    if (!grey) {
      // 4:2:0: the luma at full resolution, both chroma planes at half in each direction.
      ci.comp_info[0].h_samp_factor = 2;
      ci.comp_info[0].v_samp_factor = 2;
      for (int k = 1; k < 3; ++k) ci.comp_info[k].h_samp_factor = ci.comp_info[k].v_samp_factor = 1;
    }
    ci.raw_data_in = planes ? TRUE : FALSE;
    jpeg_start_compress(&ci, TRUE);
    // EXIF and XMP (APP1) right after the JFIF header, then the profile, then the rest.
    WriteSegments(ci, pict.metadata, [](std::uint8_t m) { return m == kApp1; });
    if (IccFitsChannels(pict.iccProfile, pict.channels)) {
      jpeg_write_icc_profile(&ci, pict.iccProfile.data(), static_cast<unsigned>(pict.iccProfile.size()));
    }
    WriteSegments(ci, pict.metadata, [](std::uint8_t m) { return m != kApp1; });
    if (planes) {
      if (const Status written = WritePlanes(ci, pict, abandon); !written) return written.failure();
      jpeg_finish_compress(&ci);
      return c.TakeBytes();
    }
    const std::size_t stride = static_cast<std::size_t>(pict.width) * static_cast<std::size_t>(pict.channels);
    constexpr JDIMENSION kBatch = 16;
    std::array<JSAMPROW, kBatch> rows{};
    while (ci.next_scanline < ci.image_height) {
      if (StopAsked(abandon)) return Failure(FailureKind::kStoppedSaving);
      const JDIMENSION n = std::min(kBatch, ci.image_height - ci.next_scanline);
      for (JDIMENSION r = 0; r < n; ++r) {
        // libjpeg's row type is not const, but it only reads the rows it is given.
        rows[r] = const_cast<JSAMPROW>(pict.pixels.data() + (ci.next_scanline + r) * stride);
      }
      jpeg_write_scanlines(&ci, rows.data(), n);
    }
    jpeg_finish_compress(&ci);
    return c.TakeBytes();
  } catch (const JpegError&) {
    return Failure(FailureKind::kEncodeFailed, "JPEG");
  } catch (const std::bad_alloc&) {
    return Failure(FailureKind::kEncodeOutOfMemory);
  }
}

}  // namespace picresize::imaging
