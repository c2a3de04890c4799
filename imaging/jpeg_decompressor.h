// JpegDecompressor: a libjpeg decompressor over bytes in memory that cannot end the process
// and cannot be made to run or allocate without bound.
//
// libjpeg's fatal errors, and the warnings that mean the picture cannot be shown in full
// (data that ends early, a corrupt entropy segment), are thrown as JpegError; they never
// leave imaging/ (every entry point catches them). A progressive file is stopped after
// kMaxJpegScans scans and libjpeg's working memory is capped. A file that lacks only its
// end marker loads in full. The header's dimensions are
// checked against the limits before any pixel buffer exists. One instance per picture and
// thread; not movable (libjpeg keeps pointers into it).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/jpeg_errors.h"

namespace picresize::imaging {

class JpegDecompressor {
 public:
  JpegDecompressor(const std::uint8_t* data, std::size_t size);
  ~JpegDecompressor() = default;
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  // Reads the header (keeping the EXIF and ICC segments) and checks its dimensions and
  // colour space. Throws JpegError.
  void ReadHeader();

  jpeg_decompress_struct& info() { return info_; }
  // After ReadHeader: the EXIF orientation (1 when none) and the ICC profile (may be empty).
  int Orientation() const;
  std::vector<std::uint8_t> IccProfile();
  // Whether the stored CMYK values are Adobe's inverted ones (0 = full ink).
  bool InvertedCmyk() const { return info_.saw_Adobe_marker != 0; }

 private:
  // The source's refill when the data has run out (see the .cpp).
  static boolean FillPastEnd(j_decompress_ptr cinfo);

  jpeg_error_mgr error_{};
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
};

}  // namespace picresize::imaging
