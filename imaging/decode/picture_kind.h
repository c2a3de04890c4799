// The format of a picture file, told by its first bytes, never by its name. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/format/heif/heif_boxes.h"
#include "imaging/format/webp/webp_chunks.h"

namespace picresize::imaging {

enum class PictureKind { kJpeg, kPng, kGif, kBmp, kWebp, kHeif, kUnknown };

inline PictureKind SniffPicture(const std::uint8_t* d, std::size_t n) {
  auto starts = [&](const char* magic, std::size_t k) { return n >= k && std::memcmp(d, magic, k) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return PictureKind::kJpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return PictureKind::kPng;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureKind::kGif;
  if (IsWebp(d, n)) return PictureKind::kWebp;
  if (IsHeif(d, n)) return PictureKind::kHeif;
  if (starts("BM", 2)) return PictureKind::kBmp;
  return PictureKind::kUnknown;
}

}  // namespace picresize::imaging
