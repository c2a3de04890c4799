// The peak memory that loading one picture onto a target size and saving the result takes,
// told from the file's header before anything large is allocated.
//
// It counts what LoadStretched and EncodePicture hold at their worst moment: the file's
// bytes; the decoder's own memory (libjpeg keeps every coefficient of a progressive or
// multi-scan JPEG, 128 bytes a block; the PNG, GIF, BMP, WebP and HEIF readers decode into
// a whole picture of 3 bytes a pixel, an interlaced PNG its passes beside it, libwebp and
// libheif their own planes); the stretch's sums, open rows and weights, and the result; then the result with the encoder's buffers. It errs on the high side: it is what a
// worker reserves from the batch's memory budget. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/target_size.h"
#include "platform/result.h"

namespace picresize::imaging {

class PictureFile;

struct MemoryEstimate {
  std::uint64_t fileBytes = 0;     // the file's content, held until the stretch is done
  std::uint64_t decodeBytes = 0;   // the decoder's working memory and the decoded image(s)
  std::uint64_t stretchBytes = 0;  // the stretch's buffers and its result (with the decoded
                                   // source where the decode is whole before the stretch)
  std::uint64_t encodeBytes = 0;   // the result and the encoder's buffers, the rest freed
  // A JPEG streams into the stretch, so its decoder's memory is held during the stretch; the
  // other readers are done before it starts (their picture, counted in both, is kept).
  bool decodeDuringStretch = false;

  std::uint64_t PeakBytes() const;
};

// The estimate for a picture whose first `headSize` bytes are `head`, of `fileSize` bytes in
// all, stretched to width × height (under `policy`, to FitTarget of that box and the size
// that the header claims) and saved as `saveType` (".jpg", …; any other text counts the
// costliest encoder). Empty when `head` ends before the header does and more of the file
// is to come; with the whole file there is always an estimate (for a file that cannot be
// decoded, what holding it costs).
std::optional<MemoryEstimate> EstimateMemory(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                                             int width, int height, const std::string& saveType = {},
                                             TargetPolicy policy = {});

// Reads as much of `file`'s start as the header needs (a few kilobytes as a rule; more when
// it carries large metadata) and estimates from it. Fails only when the file cannot be read.
Result<MemoryEstimate> EstimateFileMemory(PictureFile& file, int width, int height, const std::string& saveType = {},
                                          TargetPolicy policy = {});

// What the stretch from srcWidth × srcHeight to dstWidth × dstHeight with `channels`
// interleaved samples allocates (AreaStretcher), its rounded result excluded: its averages
// are kept for the target rows that `rowsAtOnce` (>= 1) source rows can close (1: each row
// is rounded as it closes).
std::uint64_t StretchWorkingBytes(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels,
                                  int rowsAtOnce);

}  // namespace picresize::imaging
