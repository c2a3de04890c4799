// Loading of GIF (its first frame) and BMP through Qt's image readers.
//
// The format is the one named (found from the content by the caller, never from the
// file name). The header's size is checked against the limits before the pixels are
// read, and Qt's own allocation limit (set at start-up, image_readers.h) is kept. Every
// allocation is checked: a picture that cannot be held fails with "内存不足". Transparent
// pixels are flattened onto white; the ICC profile travels with the picture. A stop
// (LoadOptions::abandon) makes the reader's next read of the bytes fail, and the load fails
// with number 18. A GIF or BMP cut short fails, unless failOnWarning is false: it then loads
// as the reader shows it and says so in Picture::warning. Any thread; no QGuiApplication
// needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture.h"
#include "imaging/picture_io.h"
#include "platform/result.h"

namespace picresize::imaging {

Result<Picture> DecodeWithQt(const std::uint8_t* data, std::size_t size, const char* format,
                             const LoadOptions& options = {});

}  // namespace picresize::imaging
