#include "imaging/format/jpeg/jpeg_decompressor.h"

#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "imaging/limits.h"
#include "imaging/decode/orientation.h"
#include "imaging/format/jpeg/jpeg_segments.h"
#include "imaging/stop_asked.h"

namespace picresize::imaging {

namespace {

// Whether the scan being read is the file's last: a sequential file's single scan of every
// component, or a progressive scan after which every coefficient has its final bit.
bool InLastScan(j_decompress_ptr cinfo) {
  if (!cinfo->progressive_mode) return cinfo->comps_in_scan == cinfo->num_components;
  if (cinfo->coef_bits == nullptr) return false;
  for (int c = 0; c < cinfo->num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo->coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

}  // namespace

JpegDecompressor::JpegDecompressor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
  info_.err = ThrowingJpegErrors(error_);
  // Armed before the creation, which can throw once it has allocated; destroying the
  // zeroed structure is harmless.
  destroyer_.info = &info_;
  jpeg_create_decompress(&info_);
  info_.mem->max_memory_to_use = kMaxJpegWorkingBytes;
  progress_.progress_monitor = Monitor;
  info_.progress = &progress_;
  jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
  memFill_ = info_.src->fill_input_buffer;
  info_.src->fill_input_buffer = FillPastEnd;
  info_.client_data = this;
}

boolean JpegDecompressor::FillPastEnd(j_decompress_ptr cinfo) {
  auto* self = static_cast<JpegDecompressor*>(cinfo->client_data);
  if (self->nextShown_ < self->shown_.size()) {
    const auto [from, to] = self->shown_[self->nextShown_++];
    cinfo->src->next_input_byte = self->data_ + from;
    cinfo->src->bytes_in_buffer = static_cast<std::size_t>(to - from);
    return TRUE;
  }
  // Inside the Huffman-coded data of the last scan (no marker segment being read), an end
  // marker in place of the missing one is all that a file lacking it needs; should the scan
  // still want bits, the decoder warns that it hit a marker, and the load fails. Anywhere
  // else the memory source's end-of-file warning stands, and fails the load: the arithmetic
  // decoder reads zeros past a marker without a warning, a marker segment cut short is lost
  // data, and so are scans still to come.
  // A progressive file is told as cut all the same (djpeg says it ends early): its last scan
  // refines bits that are already there, so what a cut in it lost need not make the decoder
  // ask for more, and a picture that lacks part of it would pass as whole.
  if (!self->suppliedEnd_ && !cinfo->arith_code && cinfo->unread_marker == 0 && InLastScan(cinfo)) {
    self->suppliedEnd_ = true;
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    cinfo->src->next_input_byte = kEnd;
    cinfo->src->bytes_in_buffer = sizeof kEnd;
    if (cinfo->progressive_mode) WARNMS(cinfo, JWRN_JPEG_EOF);
    return TRUE;
  }
  return self->memFill_(cinfo);
}

void JpegDecompressor::Monitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* self = static_cast<JpegDecompressor*>(d->client_data);
  if (self->options_ != nullptr && StopAsked(*self->options_)) throw JpegInterrupted();
  if (d->input_scan_number > kMaxJpegScans) throw JpegError(FailureKind::kJpegTooManyScans);
  if (d->input_scan_number != self->chargedScan_) self->ChargeScan();
}

// A scan is charged in full when it begins, so a file whose scans would cost too much fails
// before the scan that goes over is decoded. A scan costs the blocks of its components.
void JpegDecompressor::ChargeScan() {
  chargedScan_ = info_.input_scan_number;
  std::int64_t all = 0;
  for (int c = 0; c < info_.num_components; ++c) {
    all += std::int64_t{info_.comp_info[c].width_in_blocks} * info_.comp_info[c].height_in_blocks;
  }
  for (int i = 0; i < info_.comps_in_scan; ++i) {
    const jpeg_component_info* comp = info_.cur_comp_info[i];
    scanBlocks_ += std::int64_t{comp->width_in_blocks} * comp->height_in_blocks;
  }
  if (scanBlocks_ > std::max(kMaxJpegScanPasses * all, kJpegScanBlocksFloor)) {
    throw JpegError(FailureKind::kJpegTooManyScans);
  }
}

void JpegDecompressor::Skip(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& skipped) {
  if (skipped.empty()) return;
  jpeg_source_mgr& src = *info_.src;
  std::uint64_t at = static_cast<std::uint64_t>(src.next_input_byte - data_);
  const std::uint64_t end = at + src.bytes_in_buffer;
  shown_.clear();
  nextShown_ = 0;
  for (const auto& [from, to] : skipped) {
    if (from < at || to < from || to > end) throw JpegError(FailureKind::kJpegDecoderFault);
    if (from > at) shown_.emplace_back(at, from);
    at = to;
  }
  if (at < end) shown_.emplace_back(at, end);
  // What libjpeg reads now is the first stretch; the rest follow through FillPastEnd.
  if (shown_.empty()) throw JpegError(FailureKind::kJpegDecoderFault);
  src.next_input_byte = data_ + shown_[0].first;
  src.bytes_in_buffer = static_cast<std::size_t>(shown_[0].second - shown_[0].first);
  nextShown_ = 1;
}

void JpegDecompressor::Watch(const LoadOptions& options) {
  options_ = &options;
  error_.keepDamaged = !options.failOnWarning;
}

void JpegDecompressor::ReadHeader() {
  jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) throw JpegError(FailureKind::kJpegNoPicture);
  const std::int64_t w = info_.image_width;
  const std::int64_t h = info_.image_height;
  if (w < 1 || h < 1) throw JpegError(FailureKind::kJpegBadSize);
  if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) throw JpegError(FailureKind::kOverPixelLimit);
  switch (info_.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
    case JCS_CMYK:
    case JCS_YCCK:
      break;
    default:
      throw JpegError(FailureKind::kJpegUnsupportedColourSpace);
  }
}

int JpegDecompressor::Orientation() const {
  // The EXIF segment that the metadata kept on request is read from, found the same way.
  const std::span<const std::uint8_t> exif = jpeg::FirstExifPayload({data_, size_});
  return ExifOrientation(exif.data(), exif.size());
}

std::vector<std::uint8_t> JpegDecompressor::IccProfile() {
  JOCTET* data = nullptr;
  unsigned int length = 0;
  std::vector<std::uint8_t> icc;
  if (jpeg_read_icc_profile(&info_, &data, &length) && data != nullptr) {
    icc.assign(data, data + length);
  }
  std::free(data);
  return icc;
}

}  // namespace picresize::imaging
