// JpegDecompressor: a libjpeg decompressor over bytes in memory that cannot end the process
// and cannot be made to run or allocate without bound.
//
// libjpeg's fatal errors, and the warnings that mean the picture cannot be shown in full
// (data that ends early, a corrupt entropy segment), are thrown as JpegError; they never
// leave imaging/ (every entry point catches them). A progressive file is stopped after
// kMaxJpegScans scans, or once its scans would cost more than kMaxJpegScanPasses decodes of
// the whole picture, and libjpeg's working memory is capped. A file that lacks only its
// end marker loads in full. The header's dimensions are checked against the limits before
// any pixel buffer exists. With Watch(), a stop asked through LoadOptions::abandon throws
// JpegInterrupted at libjpeg's next progress point (every few rows, every scan), and the
// warnings of lost data may pass. One instance per picture and thread; not movable
// (libjpeg keeps pointers into it).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/format/jpeg/jpeg_errors.h"
#include "imaging/picture_io.h"

namespace picresize::imaging {

class JpegDecompressor {
 public:
  JpegDecompressor(const std::uint8_t* data, std::size_t size);
  ~JpegDecompressor() = default;
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  // Follows `options` from here on; they must outlive the decompression.
  void Watch(const LoadOptions& options);

  // Reads the header (keeping the ICC segments) and checks its dimensions and
  // colour space. Throws JpegError.
  void ReadHeader();

  jpeg_decompress_struct& info() { return info_; }
  // After ReadHeader: the EXIF orientation (1 when none) and the ICC profile (may be empty).
  int Orientation() const;
  std::vector<std::uint8_t> IccProfile();
  // Whether the stored CMYK values are Adobe's inverted ones (0 = full ink).
  bool InvertedCmyk() const { return info_.saw_Adobe_marker != 0; }
  // After ReadHeader, before the decode starts: the byte ranges [first, second) of
  // `skipped` (ascending, apart, past the first scan's header) are never shown to libjpeg,
  // which reads the file as if they were not there. What leaves out whole scans.
  void Skip(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& skipped);

  // The first warning of lost data that the options let pass, with the words it would fail
  // with; none when none passed.
  Failure DamageWarning() const { return JpegCodeFailure(error_.damageCode); }

 private:
  // The source's refill when the data has run out (see the .cpp).
  static boolean FillPastEnd(j_decompress_ptr cinfo);
  // libjpeg's progress point: the stop, the scan limits.
  static void Monitor(j_common_ptr cinfo);
  void ChargeScan();

  const std::uint8_t* data_;
  std::size_t size_;
  // The stretches of the bytes still to be shown after the one libjpeg is reading (Skip).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> shown_;
  std::size_t nextShown_ = 0;
  JpegErrorManager error_{};
  jpeg_progress_mgr progress_{};
  jpeg_decompress_struct info_{};
  // Destroys info_ also when the constructor throws after creating it (the destructor
  // does not run then). Declared after info_, so it goes first.
  struct Destroyer {
    jpeg_decompress_struct* info = nullptr;
    ~Destroyer() {
      if (info != nullptr) jpeg_destroy_decompress(info);
    }
  } destroyer_;
  boolean (*memFill_)(j_decompress_ptr) = nullptr;  // the memory source's own refill
  bool suppliedEnd_ = false;
  const LoadOptions* options_ = nullptr;
  int chargedScan_ = 0;          // the last scan whose blocks are counted
  std::int64_t scanBlocks_ = 0;  // blocks of all scans so far
};

}  // namespace picresize::imaging
